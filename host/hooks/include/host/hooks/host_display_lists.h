#pragma once
// Display-list commands as the wide-screen hooks read and write them: the
// console commands they recognise in the game's lists, the renderer's
// extended commands they write, and the areas of console memory above the
// game's 8 MiB where the host keeps display lists of its own.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "prism/extended_gbi.h"

namespace fennik {

struct GbiCommand {
    uint32_t w0 = 0;
    uint32_t w1 = 0;
    uint32_t opcode() const { return w0 >> 24; }
    bool operator==(const GbiCommand&) const = default;
};

// Console opcodes (first byte of w0).
namespace gbi {
inline constexpr uint32_t geometry_mode = 0xD9;
inline constexpr uint32_t display_list = 0xDE;
inline constexpr uint32_t texture_rect_origin = 0xE1;
inline constexpr uint32_t texture_rect = 0xE4;
inline constexpr uint32_t other_mode = 0xEF;
inline constexpr uint32_t texture_rect_steps = 0xF1;
inline constexpr uint32_t set_tile_size = 0xF2;
inline constexpr uint32_t load_tile = 0xF4;
inline constexpr uint32_t set_tile = 0xF5;
inline constexpr uint32_t fill_rect = 0xF6;
inline constexpr uint32_t set_texture_image = 0xFD;
inline constexpr uint32_t set_color_image = 0xFF;
inline constexpr GbiCommand pipe_sync{0xE7000000, 0};
inline constexpr GbiCommand load_sync{0xE6000000, 0};
} // namespace gbi

inline constexpr GbiCommand extended_enable{Prism::extended_gbi::enable_w0, Prism::extended_gbi::enable_w1};

inline GbiCommand screen_pass_mode(uint32_t mode) { return {Prism::extended_gbi::screen_pass_mode, mode}; }
// The console's branch without return to a console address.
inline GbiCommand branch_to(uint32_t address) { return {Prism::extended_gbi::branch_w0, address & 0x00FFFFFF}; }

GbiCommand read_gbi(uint8_t* rdram, uint32_t address);
void write_gbi(uint8_t* rdram, uint32_t* cursor, GbiCommand command);
void write_gbi(uint8_t* rdram, uint32_t* cursor, std::span<const GbiCommand> commands);

// A pipe, load or tile synchronisation with w1 = 0: a slot the hooks may
// overwrite without moving anything.
bool is_free_sync(GbiCommand command);

// Copies the commands of the game's list from `from` up to `to` into `out`;
// the count, or nothing when the range is not whole commands in console RAM
// or does not fit `out`.
std::optional<size_t> copy_game_commands(uint8_t* rdram, uint32_t from, uint32_t to, std::span<GbiCommand> out);

// A console texture rectangle followed by its two halves, with its corners
// (12-bit, quarter pixels) and texture words (signed 16-bit).
struct TextureRect {
    uint32_t tile;
    int32_t ulx, uly, lrx, lry;
    int32_t s, t, dsdx, dtdy;
};
std::optional<TextureRect> texture_rect_at(std::span<const GbiCommand> three);

// The extended texture rectangle (3 commands, corners in quarter pixels,
// each value masked to 16 bits) and fill rectangle (2 commands, corners in
// pixels).
std::array<GbiCommand, 3> extended_texture_rect(const TextureRect& rect);
std::array<GbiCommand, 2> extended_fill_rect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
// Writes the extended fill rectangle only when it is not empty.
void write_ex_fill_rect(uint8_t* rdram, uint32_t* cursor, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);

// A ring of host display lists in console memory. A block is taken at the
// offset unless it would pass the end, in which case the ring starts again at
// its base; the offset then advances by the block rounded up to 16 bytes.
class HostListRing {
public:
    constexpr HostListRing(uint32_t base, uint32_t size) : base_(base), size_(size) {}
    // The console address of a block of `bytes` (at most the ring's size).
    uint32_t take(uint32_t bytes);
    uint32_t base() const { return base_; }
    uint32_t size() const { return size_; }
    void reset() { offset_ = 0; }

private:
    uint32_t base_;
    uint32_t size_;
    uint32_t offset_ = 0;
};

// The ring of the wide-screen rewrites (0x80F00000, 64 KiB). Game thread only.
HostListRing& widescreen_ring();

} // namespace fennik
