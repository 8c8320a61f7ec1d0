// Placing a decal's four corners once: flat at a height and turned by an
// angle, or fitted to the collision triangle under the mark.
#include "game/effects/decals.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/vectors.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/gfx/shadows.h"
#include "effect_kit.h"

namespace game {

namespace {

using effect_kit::V3;

struct Turn {
    float s, c;  // the angle's cosine and sine
};
Turn turn_of(uint8_t* rdram, recomp_context* ctx, uint32_t angle) {
    return {effect_kit::byte_angle_cos(rdram, ctx, angle), effect_kit::byte_angle_cos(rdram, ctx, angle - 64)};
}

// The corners' offsets in the plane, for width along (s, c) and length
// across it.
std::array<std::array<float, 2>, 4> corner_offsets(float w, float h, Turn t) {
    return {{{w * t.s - h * t.c, h * t.s + w * t.c},
             {-w * t.s - h * t.c, h * t.s - w * t.c},
             {-w * t.s + h * t.c, -h * t.s - w * t.c},
             {w * t.s + h * t.c, -h * t.s + w * t.c}}};
}

// Along the triangle's own plane: U across an edge and V along it span it,
// turned by the angle. A vector that normalises to nothing stays zero, so a
// triangle with its corners on a line gives a quad along that line.
bool fit_to_plane(uint8_t* rdram, recomp_context* ctx, vaddr quad, vaddr packed, V3 p, float w, float h,
                  uint32_t angle) {
    const Turn t = turn_of(rdram, ctx, angle);
    StackFrame frame(rdram, ctx, 24);
    const vaddr across = frame.at(0), along = frame.at(12);
    if (U32(fn::triangle_normal(rdram, ctx, ptr(packed), into(across), into(along), nullptr)) == 0) return false;
    for (vaddr v : {across, along}) fn::vec3_normalize(rdram, ctx, ptr(v), into(v), nullptr, nullptr);
    const V3 u = effect_kit::read_v3(rdram, across), v = effect_kit::read_v3(rdram, along);
    const V3 wv = (u * t.s + v * t.c) * w, hv = (u * -t.c + v * t.s) * h;
    effect_kit::put_quad_corners(rdram, quad, {p - wv + hv, p + wv + hv, p + wv - hv, p - wv - hv});
    return true;
}

// Over the triangle's height gradients: each corner follows the plane
// through the mark's centre, lifted by 0.5 before truncation.
bool fit_to_slopes(uint8_t* rdram, recomp_context* ctx, vaddr quad, vaddr pointer, V3 p, float w, float h,
                   uint32_t angle) {
    StackFrame frame(rdram, ctx, 8);
    const vaddr along_x = frame.at(0), along_z = frame.at(4);
    if (U32(fn::tri_plane_gradients(rdram, ctx, ptr(pointer), nullptr, into(along_x), into(along_z))) == 0) {
        return false;
    }
    const float gx = read_f32(rdram, along_x), gz = read_f32(rdram, along_z);
    effect_kit::QuadCorners corners;
    const auto offsets = corner_offsets(w, h, turn_of(rdram, ctx, angle));
    for (uint32_t i = 0; i < 4; i++) {
        const effect_kit::SlopeLeg x = effect_kit::along_slope(offsets[i][0], gx),
                                   z = effect_kit::along_slope(offsets[i][1], gz);
        corners[i] = {x.offset + p.x, x.rise + p.y + z.rise + 0.5f, z.offset + p.z};
    }
    effect_kit::put_quad_corners(rdram, quad, corners);
    return true;
}

} // namespace

RECOMP_FUNC void decal_orient(uint8_t* rdram, recomp_context* ctx) {
    const vaddr quad = U32(ctx->r4) + decal::quad;
    const float x = arg_float(rdram, ctx, 1), y = arg_float(rdram, ctx, 2), z = arg_float(rdram, ctx, 3);
    const float w = arg_float(rdram, ctx, 4), h = arg_float(rdram, ctx, 5);
    const Turn t = turn_of(rdram, ctx, arg_word(rdram, ctx, 6));
    const float ws = w * t.s, hc = h * t.c, hs = h * t.s, wc = w * t.c;
    // Each term goes onto the centre in turn, not summed first.
    effect_kit::put_quad_corners(rdram, quad,
                                 {{{x + ws - hc, y, z + hs + wc},
                                   {x - ws - hc, y, z + hs - wc},
                                   {x - ws + hc, y, z - hs - wc},
                                   {x + ws + hc, y, z - hs + wc}}});
}

RECOMP_FUNC void decal_fit_to_surface(uint8_t* rdram, recomp_context* ctx) {
    const vaddr quad = U32(ctx->r4) + decal::quad, pointer = U32(ctx->r5), packed = U32(ctx->r6);
    const V3 p{arg_float(rdram, ctx, 3), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const float w = arg_float(rdram, ctx, 6), h = arg_float(rdram, ctx, 7);
    const uint32_t angle = arg_word(rdram, ctx, 8);
    // A packed triangle decides the path even when it gives no plane.
    const bool placed = packed != 0 ? fit_to_plane(rdram, ctx, quad, packed, p, w, h, angle)
                                    : fit_to_slopes(rdram, ctx, quad, pointer, p, w, h, angle);
    ctx->r2 = placed ? 1 : 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(decal_orient, 0x1513E13C, 0),
    GAME_FUNC(decal_fit_to_surface, 0x1513E2AC, 0),
};
} // namespace

extern const FunctionTable decal_placement_functions = functions;

} // namespace game
