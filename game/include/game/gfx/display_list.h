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

// A vertex as the vertex command loads it: s16 x, y, z, a u16 flag, s16
// s, t, then r, g, b, a (or a normal and alpha) bytes.
namespace dl_vertex {
inline constexpr uint32_t size = 16;
inline constexpr uint32_t t = 0x0A;
} // namespace dl_vertex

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

constexpr DlCommand load_sync() { return {0xE6000000, 0}; }
constexpr DlCommand call_display_list(uint32_t address) { return {0xDE000000, address}; }

// Texture loads: image formats 0 RGBA, 1 YUV, 2 colour-indexed, 3 IA, 4 I;
// texel sizes 0 4-bit, 1 8-bit, 2 16-bit, 3 32-bit.
constexpr DlCommand texture_image(uint32_t format, uint32_t size, uint32_t width, uint32_t address) {
    return {0xFD000000 | field(format, 21, 3) | field(size, 19, 2) | field(width - 1, 0, 12), address};
}
// line in 64-bit words; tmem in 64-bit words; clamp/mirror, mask and shift
// for t and then s.
struct TileParams {
    uint32_t palette = 0;
    uint32_t cm_t = 0, mask_t = 0, shift_t = 0;
    uint32_t cm_s = 0, mask_s = 0, shift_s = 0;
};
constexpr DlCommand set_tile(uint32_t format, uint32_t size, uint32_t line, uint32_t tmem, uint32_t tile,
                             TileParams p = {}) {
    return {0xF5000000 | field(format, 21, 3) | field(size, 19, 2) | field(line, 9, 9) | field(tmem, 0, 9),
            field(tile, 24, 3) | field(p.palette, 20, 4) | field(p.cm_t, 18, 2) | field(p.mask_t, 14, 4) |
                field(p.shift_t, 10, 4) | field(p.cm_s, 8, 2) | field(p.mask_s, 4, 4) | field(p.shift_s, 0, 4)};
}
// Loads count_minus_one + 1 texels from (0, 0) with no line interleave.
constexpr DlCommand load_block(uint32_t tile, uint32_t count_minus_one) {
    return {0xF3000000, field(tile, 24, 3) | field(count_minus_one, 12, 12)};
}
// Corners in 10.2 texel units.
constexpr DlCommand tile_size(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    return {0xF2000000 | field(uls, 12, 12) | field(ult, 0, 12), field(tile, 24, 3) | field(lrs, 12, 12) | field(lrt, 0, 12)};
}
constexpr DlCommand load_palette(uint32_t tile, uint32_t entries) {
    return {0xF0000000, field(tile, 24, 3) | field(entries - 1, 14, 10)};
}
constexpr DlCommand prim_color(uint32_t min_level, uint32_t level_fraction, uint32_t rgba) {
    return {0xFA000000 | field(min_level, 8, 8) | field(level_fraction, 0, 8), rgba};
}
constexpr DlCommand env_color(uint32_t rgba) { return {0xFB000000, rgba}; }
// A colour word from four components: the low 8 bits of each, red on top.
constexpr uint32_t color_word(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return (r << 24) | field(g, 16, 8) | field(b, 8, 8) | field(a, 0, 8);
}
constexpr DlCommand prim_depth(uint32_t z, uint32_t delta) { return {0xEE000000, (z << 16) | (delta & 0xFFFF)}; }
constexpr DlCommand combine(uint32_t high, uint32_t low) { return {0xFC000000 | field(high, 0, 24), low}; }

// The combiner from a mode's 16 input bytes: cycle 0 colour a, b, c, d and
// alpha a, b, c, d, then the same for cycle 1.
constexpr DlCommand combine_inputs(const uint8_t (&e)[16]) {
    return combine(field(e[0], 20, 4) | field(e[2], 15, 5) | field(e[4], 12, 3) | field(e[6], 9, 3) |
                       field(e[8], 5, 4) | field(e[10], 0, 5),
                   field(e[1], 28, 4) | field(e[9], 24, 4) | field(e[12], 21, 3) | field(e[14], 18, 3) |
                       field(e[3], 15, 3) | field(e[5], 12, 3) | field(e[7], 9, 3) | field(e[11], 6, 3) |
                       field(e[13], 3, 3) | field(e[15], 0, 3));
}

// Loads count vertices (dl_vertex::size bytes each) from address into slots
// first ... first + count - 1.
constexpr DlCommand vertex(uint32_t count, uint32_t first, uint32_t address) {
    return {0x01000000 | field(count, 12, 8) | field(first + count, 1, 7), address};
}
// Triangles by vertex slot.
constexpr uint32_t triangle_slots(uint32_t a, uint32_t b, uint32_t c) {
    return field(a * 2, 16, 8) | field(b * 2, 8, 8) | field(c * 2, 0, 8);
}
constexpr DlCommand triangle(uint32_t a, uint32_t b, uint32_t c) { return {0x05000000 | triangle_slots(a, b, c), 0}; }
constexpr DlCommand two_triangles(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f) {
    return {0x06000000 | triangle_slots(a, b, c), triangle_slots(d, e, f)};
}

// A tile's wrap mask for a size in texels: the smallest m of at least 1
// with 2^m >= size.
constexpr uint32_t wrap_mask(uint32_t size) {
    uint32_t m = 1;
    while (m < 16 && (1u << m) < size) m++;
    return m;
}

// A screen corner of a rectangle in 10.2 units: taken as a signed 16-bit
// value, raised to 0 when negative and cut to 12 bits.
constexpr uint32_t screen_corner(int32_t v) {
    const int16_t c = static_cast<int16_t>(v);
    return c < 0 ? 0 : static_cast<uint32_t>(c) & 0xFFF;
}

// A texture rectangle and its two halves: corners as screen_corner takes
// them, texture start (s, t) in 10.5 and steps in 5.10, 16 bits each.
inline void texture_rectangle(DisplayListWriter& out, uint32_t tile, int32_t ulx, int32_t uly, int32_t lrx,
                              int32_t lry, int32_t s, int32_t t, int32_t dsdx, int32_t dtdy) {
    out.put(0xE4000000 | screen_corner(lrx) << 12 | screen_corner(lry),
            field(tile, 24, 3) | screen_corner(ulx) << 12 | screen_corner(uly));
    out.put(0xE1000000, U32(s) << 16 | (U32(t) & 0xFFFF));
    out.put(0xF1000000, U32(dsdx) << 16 | (U32(dtdy) & 0xFFFF));
}

} // namespace dl

} // namespace game
