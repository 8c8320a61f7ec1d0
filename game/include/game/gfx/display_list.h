#pragma once
// Display-list commands as the game writes them by hand: two big-endian
// words per command, the opcode in the top byte of the first. Drawing
// routines take the write position in a0 and return the position after
// their last command in v0.
#include "game/kit.h"

namespace game {

struct DlCommand {
    uint32_t w0;
    uint32_t w1;
    friend bool operator==(const DlCommand&, const DlCommand&) = default;
};

// Appends commands at a console address, 8 bytes each.
class DisplayListWriter {
public:
    DisplayListWriter(uint8_t* rdram, vaddr at) : rdram_(rdram), at_(at) {}

    void put(uint32_t w0, uint32_t w1) {
        write_u32(rdram_, at_, w0);
        write_u32(rdram_, at_ + 4, w1);
        at_ += 8;
    }
    void put(DlCommand c) { put(c.w0, c.w1); }

    vaddr position() const { return at_; }

private:
    uint8_t* rdram_;
    vaddr at_;
};

namespace dl {

// Bits of the matrix command's parameter byte.
enum MatrixFlags : uint32_t {
    mtx_modelview_multiply_push = 0,
    mtx_no_push = 1,
    mtx_load = 2,
    mtx_projection = 4,
};

// Move-word indices.
inline constexpr uint32_t mw_clip = 0x04;
inline constexpr uint32_t mw_segment = 0x06;
inline constexpr uint32_t mw_persp_norm = 0x0E;

// Image formats and texel sizes of the colour-image and texture commands.
inline constexpr uint32_t fmt_rgba = 0;
inline constexpr uint32_t size_16b = 2;

constexpr uint32_t field(uint32_t value, unsigned shift, unsigned width) {
    return (value & ((1u << width) - 1)) << shift;
}

constexpr DlCommand pipe_sync() { return {0xE7000000, 0}; }
constexpr DlCommand full_sync() { return {0xE9000000, 0}; }
constexpr DlCommand end_display_list() { return {0xDF000000, 0}; }

// Screen coordinates in 10.2 fixed point, 12 bits each.
constexpr DlCommand scissor(uint32_t mode, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    return {0xED000000 | field(ulx, 12, 12) | field(uly, 0, 12),
            field(mode, 24, 2) | field(lrx, 12, 12) | field(lry, 0, 12)};
}
constexpr DlCommand fill_rect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    return {0xF6000000 | field(lrx, 12, 12) | field(lry, 0, 12), field(ulx, 12, 12) | field(uly, 0, 12)};
}

constexpr DlCommand color_image(uint32_t format, uint32_t size, uint32_t width, uint32_t address) {
    return {0xFF000000 | field(format, 21, 3) | field(size, 19, 2) | field(width - 1, 0, 12), address};
}

// Loads or multiplies a 64-byte fixed-point matrix.
constexpr DlCommand matrix(uint32_t flags, uint32_t address) {
    return {0xDA380000 | field(flags, 0, 8), address};
}
constexpr DlCommand move_word(uint32_t index, uint32_t offset, uint32_t value) {
    return {0xDB000000 | field(index, 16, 8) | field(offset, 0, 16), value};
}
// keep: the mode bits that stay; set: the bits turned on.
constexpr DlCommand geometry_mode(uint32_t keep, uint32_t set) { return {0xD9000000 | field(keep, 0, 24), set}; }
constexpr DlCommand other_mode(uint32_t high, uint32_t low) { return {0xEF000000 | field(high, 0, 24), low}; }
constexpr DlCommand blend_color(uint32_t rgba) { return {0xF9000000, rgba}; }

} // namespace dl

} // namespace game
