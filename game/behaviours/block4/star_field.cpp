// The starry sky. Each star in view becomes four one-pixel fill rectangles
// whose alphas split its brightness over the 2 x 2 pixels around its exact
// position, so the stars drift smoothly instead of snapping to pixels.
#include "game/behaviours/block4/star_field.h"

#include <cmath>

#include "game/frame.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/viewports.h"
#include "game/modes/frame_lists.h"
#include "game/tables.h"

namespace game {

namespace {

namespace vr = viewport_record;
using backdrop_state::sky_tile_formats;  // the star table while the star backdrop is chosen
using backdrop_state::star_count;
using backdrop_state::star_record_size;

// The last row, plain white, also serves tint numbers above 3.
constexpr uint32_t tints[4][3] = {{255, 205, 205}, {205, 211, 255}, {218, 251, 220}, {255, 255, 255}};

vaddr viewport_of(uint8_t* rdram) {
    return read_u32(rdram, viewports) + read_u32(rdram, current_viewport) * vr::size;
}

// Stars keep just the upper half of each float, so the low 16 mantissa bits come back as 0: 0x3F80
// becomes 1.0.
float rebuilt(uint8_t* rdram, vaddr at) { return std::bit_cast<float>(uint32_t{read_u16(rdram, at)} << 16); }

// Packs whole pixels as coordinates with two fraction bits: x 5, y 3 gives 0x1400C.
uint32_t fill_corner(uint32_t x, uint32_t y) { return (x << 14) | (y << 2); }

// Appends 8-byte display list commands and moves the address on. It doesn't check for room, so the
// caller must.
struct ListWriter {
    uint8_t* rdram;
    vaddr at;
    void put(uint32_t hi, uint32_t lo) {
        write_u32(rdram, at, hi);
        write_u32(rdram, at + 4, lo);
        at += 8;
    }
    // Sets the primitive colour, then fills a rectangle. The colour must arrive with a zero low
    // byte, since the rounded alpha is ORed into it.
    void pixel(uint32_t colour, float alpha, uint32_t x, uint32_t y) {
        put(0xFA000000, colour | (static_cast<uint32_t>(std::lrint(alpha)) & 0xFF));
        put(0xF6000000 | fill_corner(x + 1, y + 1), fill_corner(x, y));
    }
    // One empty command is enough to reach a 16-byte boundary, as the address moves in steps of 8.
    void align() {
        if (at & 15) put(0, 0);
    }
};

} // namespace

// Projects the stars through the rotation matrix and returns the new list end in r2. With a null
// star table it adds no stars but still aligns the list.
RECOMP_FUNC void star_field_draw(uint8_t* rdram, recomp_context* ctx) {
    ListWriter out{rdram, U32(ctx->r4)};
    const vaddr rotation = U32(ctx->r5);
    float m[16];
    for (uint32_t i = 0; i < 16; i++) m[i] = read_f32(rdram, rotation + 4 * i);
    const vaddr vp = viewport_of(rdram);
    const float right = read_f32(rdram, vp + vr::width), bottom = read_f32(rdram, vp + vr::height);
    const float scale_x = read_f32(rdram, vp + vr::half_width), scale_y = read_f32(rdram, vp + vr::half_height);
    const float origin_x = read_f32(rdram, vp + vr::left) + scale_x;
    const float origin_y = read_f32(rdram, vp + vr::top) + scale_y;
    uint32_t colours[4];
    for (uint32_t t = 0; t < 4; t++) colours[t] = tints[t][0] << 24 | tints[t][1] << 16 | tints[t][2] << 8;
    out.align();
    const vaddr stars = read_u32(rdram, sky_tile_formats);
    for (uint32_t i = 0; stars != 0 && i < star_count; i++) {
        const vaddr star = stars + star_record_size * i;
        const float x = rebuilt(rdram, star), y = rebuilt(rdram, star + 2), z = rebuilt(rdram, star + 4);
        // Elements 12 to 15 of the matrix are never used, so moving the camera doesn't shift the
        // stars; turning it does.
        const float w = m[3] * x + m[7] * y + m[11] * z;
        // Rejected before the division, so the reciprocal is taken just for stars far enough in
        // front.
        if (w <= star_field::nearest_w) continue;
        const float inv = 1.0f / w;
        const float sx = (m[0] * x + m[4] * y + m[8] * z) * scale_x * inv + origin_x;
        // Written as a negated range test so a NaN is rejected as well. Passing also means the
        // value isn't negative, so the truncation below rounds down.
        if (!(sx >= 0.0f && sx < right)) continue;
        // Subtracted because screen y grows downwards.
        const float sy = origin_y - (m[1] * x + m[5] * y + m[9] * z) * scale_y * inv;
        if (!(sy >= 0.0f && sy < bottom)) continue;
        // A full list keeps what fits: the star is left out, not half written.
        if (frame_list_beyond_limit(rdram, out.at + star_field::bytes_per_star)) break;
        const uint32_t ix = static_cast<uint32_t>(static_cast<int32_t>(sx));
        const uint32_t iy = static_cast<uint32_t>(static_cast<int32_t>(sy));
        const float fx = sx - static_cast<float>(static_cast<int32_t>(sx));
        const float fy = sy - static_cast<float>(static_cast<int32_t>(sy));
        const float gx = 1.0f - fx, gy = 1.0f - fy;
        const float b = static_cast<float>(read_u8(rdram, star + 7));
        const uint8_t tint = read_u8(rdram, star + 6);
        const uint32_t colour = colours[tint < 3 ? tint : 3];
        // The four weights add up to 1, so total brightness is kept. With b 200, fx 0.25 and fy
        // 0.5, the alphas are 75, 25, 25 and 75.
        out.pixel(colour, b * gy * gx, ix, iy);
        out.pixel(colour, b * gy * fx, ix + 1, iy);
        out.pixel(colour, b * fy * fx, ix + 1, iy + 1);
        out.pixel(colour, b * fy * gx, ix, iy + 1);
    }
    out.align();
    ctx->r2 = reg_of(out.at);
}

// Clears the viewport to black first, then sets the drawing state, then adds the stars; any other
// order would wipe them or draw them in the wrong mode.
RECOMP_FUNC void star_field_pass(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const float a = arg_float(rdram, ctx, 4), b = arg_float(rdram, ctx, 5), c = arg_float(rdram, ctx, 6);
    StackFrame frame(rdram, ctx, 64);
    const vaddr m = frame.at(0);
    const uint32_t view = read_u32(rdram, current_viewport);
    fn::viewport_rotation_matrix(rdram, ctx, view, into(m), a, b, c);
    const vaddr vp = viewport_of(rdram);
    auto edge = [&](uint32_t off, float less = 0.0f) {
        return static_cast<uint32_t>(static_cast<int32_t>(read_f32(rdram, vp + off) - less));
    };
    ListWriter out{rdram, U32(fn::gfx_clear_rect(rdram, ctx, into(list), edge(vr::left), edge(vr::top), edge(vr::right, 1.0f),
                                                 edge(vr::bottom), 0u, 0u, 0u))};
    // The pipe sync lets earlier drawing finish before the next two commands change the render
    // mode and the combiner.
    out.put(0xE7000000, 0);
    out.put(0xEF002C0F, 0x0F0A4004);
    out.put(0xFC357E6A, 0xFFFFFFFF);
    // The matrix sits in this routine's stack frame, so the stars must be drawn before it returns.
    ctx->r2 = reg_of(fn::star_field_draw(rdram, ctx, into(out.at), ptr(m)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(star_field_pass, 0x150F9AB0, 256),
    GAME_FUNC(star_field_draw, 0x150FB4C0, 1024),
};
} // namespace

extern const FunctionTable star_field_functions = functions;

} // namespace game
