/*
 * Reads, decodes and writes 8-byte display-list commands in game memory, and hands out space for
 * lists the host builds. Texture rectangles are decoded from the game's three-command form and
 * encoded again in an extended one, whose corners are signed 16-bit values and so can lie left of
 * zero. Blocks for such lists come from one ring, shared through widescreen_ring.
 */
#include "host/hooks/host_display_lists.h"

#include <algorithm>

#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/game_ram.h"

namespace fennik {

GbiCommand read_gbi(uint8_t* rdram, uint32_t address) {
    return {game::read_u32(rdram, address), game::read_u32(rdram, address + 4)};
}

void write_gbi(uint8_t* rdram, uint32_t* cursor, GbiCommand command) {
    write_gbi_command(rdram, cursor, command.w0, command.w1);
}

void write_gbi(uint8_t* rdram, uint32_t* cursor, std::span<const GbiCommand> commands) {
    for (const GbiCommand& command : commands) write_gbi(rdram, cursor, command);
}

bool is_free_sync(GbiCommand command) {
    return command.w1 == 0 &&
           (command.w0 == 0xE6000000 || command.w0 == 0xE7000000 || command.w0 == 0xE8000000);
}

std::optional<size_t> copy_game_commands(uint8_t* rdram, uint32_t from, uint32_t to, std::span<GbiCommand> out) {
    // The order test comes first because the subtraction is unsigned: with `to` below `from` it
    // would wrap to a huge length. An empty range passes and gives 0, not nullopt.
    if (to < from || (to - from) % 8 != 0 || !game::in_ram(from, to - from)) return std::nullopt;
    const size_t count = (to - from) / 8;
    if (count > out.size()) return std::nullopt;
    for (size_t i = 0; i < count; i++) out[i] = read_gbi(rdram, from + static_cast<uint32_t>(8 * i));
    return count;
}

std::optional<TextureRect> texture_rect_at(std::span<const GbiCommand> three) {
    if (three.size() < 3 || three[0].opcode() != gbi::texture_rect || three[1].opcode() != gbi::texture_rect_origin ||
        three[2].opcode() != gbi::texture_rect_steps) {
        return std::nullopt;
    }
    const auto low = [](uint32_t word) { return static_cast<int32_t>(static_cast<int16_t>(word & 0xFFFF)); };
    const auto high = [](uint32_t word) { return static_cast<int32_t>(static_cast<int16_t>(word >> 16)); };
    return TextureRect{
        .tile = (three[0].w1 >> 24) & 7,
        .ulx = static_cast<int32_t>((three[0].w1 >> 12) & 0xFFF),
        .uly = static_cast<int32_t>(three[0].w1 & 0xFFF),
        .lrx = static_cast<int32_t>((three[0].w0 >> 12) & 0xFFF),
        .lry = static_cast<int32_t>(three[0].w0 & 0xFFF),
        .s = high(three[1].w1),
        .t = low(three[1].w1),
        .dsdx = high(three[2].w1),
        .dtdy = low(three[2].w1),
    };
}

namespace {
// Masking the low half keeps a negative value's sign bits out of the high half: pair(1, -1) gives
// 0x0001FFFF.
uint32_t pair(int32_t high, int32_t low) {
    return static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xFFFF);
}
} // namespace

std::array<GbiCommand, 3> extended_texture_rect(const TextureRect& r) {
    return {{
        {Prism::extended_gbi::texture_rect_w0, Prism::extended_gbi::texture_rect_w1 | (r.tile & 7)},
        {pair(r.ulx, r.uly), pair(r.lrx, r.lry)},
        {pair(r.s, r.t), pair(r.dsdx, r.dtdy)},
    }};
}

// Takes whole pixels and scales them to quarter pixels, so 10 becomes 40; extended_texture_rect
// expects corners already in quarter pixels.
std::array<GbiCommand, 2> extended_fill_rect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    return {{
        {Prism::extended_gbi::fill_rect_w0, Prism::extended_gbi::fill_rect_w1},
        {pair(ulx * 4, uly * 4), pair(lrx * 4, lry * 4)},
    }};
}

void write_ex_fill_rect(uint8_t* rdram, uint32_t* cursor, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    if (ulx < lrx && uly < lry) write_gbi(rdram, cursor, extended_fill_rect(ulx, uly, lrx, lry));
}

uint32_t HostListRing::take(uint32_t bytes) {
    // A block is not split across the end: when the rest is too short it starts again at the base,
    // over older blocks.
    if (bytes > size_ - offset_) offset_ = 0;
    const uint32_t at = base_ + offset_;
    // Sizes round up to 16, so 20 bytes advance the offset by 32. The min keeps the offset within
    // size_, or the unsigned size_ - offset_ above would wrap.
    offset_ = std::min(size_, offset_ + ((bytes + 15) & ~15u));
    return at;
}

HostListRing& widescreen_ring() {
    static HostListRing ring{game_ram::host_display_lists, game_ram::host_display_lists_size};
    return ring;
}

} // namespace fennik
