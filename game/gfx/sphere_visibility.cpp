/*
 * Tests a sphere against a view and returns its depth in r2, or 0 when it is out. Both tests move
 * the centre into view space, where points ahead have negative z, and share one near and far
 * check. sphere_in_view then uses the four side planes of a viewport record, while
 * sphere_view_depth compares x and y with the slopes in view_cone_x and view_cone_y.
 */
#include "game/gfx/sphere_visibility.h"

#include "game/frame.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/kit.h"

namespace game {

namespace {

struct ViewPoint {
    float x, y, z;
};

// Each coordinate summed left to right, then the translation.
ViewPoint to_view(uint8_t* rdram, vaddr m, float X, float Y, float Z) {
    // The point is a row vector: column c starts at m + 4c and rows lie 16 bytes apart, which puts
    // the translation at +48.
    auto row = [&](int c) {
        return ((read_f32(rdram, m + 4 * c) * X + read_f32(rdram, m + 16 + 4 * c) * Y) +
                read_f32(rdram, m + 32 + 4 * c) * Z) + read_f32(rdram, m + 48 + 4 * c);
    };
    return {row(0), row(1), row(2)};
}

// Nearer than the near distance, or wholly beyond far. A NaN is never out.
bool outside_depth(uint8_t* rdram, float z, float r, float far) {
    // With near 10 and z = -5, r = 3 gives -8 > -10 and is out; r = 6 gives -11 and stays, since
    // the sphere reaches past the near plane.
    return z - r > -read_f32(rdram, near_plane) || z + r < -far;
}

// Inside a plane through the eye when n·p reaches -radius; a NaN is out.
bool inside_plane(float a, float na, float z, float nz, float radius) {
    return a * na + z * nz >= -radius;
}

} // namespace

RECOMP_FUNC void sphere_in_view(uint8_t* rdram, recomp_context* ctx) {
    const vaddr rec = U32(ctx->r4);
    const float X = bits_float(ctx->r6), Y = bits_float(ctx->r7), Z = arg_float(rdram, ctx, 4);
    const float r = arg_float(rdram, ctx, 5), rv = arg_float(rdram, ctx, 6), far = arg_float(rdram, ctx, 7);
    const ViewPoint p = to_view(rdram, U32(ctx->r5), X, Y, Z);
    auto f = [&](uint32_t off) { return read_f32(rdram, rec + off); };
    using namespace viewport_record;
    ctx->r2 = 0;
    if (!outside_depth(rdram, p.z, r, far) &&
        inside_plane(p.x, f(plane_left), p.z, f(plane_left + 8), r) &&
        inside_plane(p.x, f(plane_right), p.z, f(plane_right + 8), r) &&
        inside_plane(p.y, f(plane_bottom + 4), p.z, f(plane_bottom + 8), rv) &&
        inside_plane(p.y, f(plane_top + 4), p.z, f(plane_top + 8), rv)) {
        // 0 already means out, so a visible centre whose z converts to 0 returns 1. Otherwise z
        // keeps its sign: 250 ahead returns -250.
        const int32_t depth = CVT_W_S(p.z);
        ctx->r2 = (gpr)(int64_t)(depth == 0 ? 1 : depth);
    }
    fn::sphere_in_view_return(rdram, ctx);
}

RECOMP_FUNC void sphere_in_view_return(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void sphere_view_depth(uint8_t* rdram, recomp_context* ctx) {
    // sphere_view_depth_return restores f20 and f21 from r9 and r10, so both must survive until
    // then.
    ctx->r9 = ctx->f20.u32l;
    ctx->r10 = ctx->f21.u32l;
    const float X = bits_float(ctx->r5), Y = bits_float(ctx->r6), Z = bits_float(ctx->r7);
    const float r = arg_float(rdram, ctx, 4), rv = arg_float(rdram, ctx, 5), far = arg_float(rdram, ctx, 6);
    const ViewPoint p = to_view(rdram, U32(ctx->r4), X, Y, Z);
    const float d = -p.z;
    ctx->r2 = 0;
    if (!outside_depth(rdram, p.z, r, far)) {
        const float k = read_f32(rdram, sphere_cone_margin);
        const float rk = r * k, rvk = rv * k;
        // With k = 1, cx = 1, d = 100 and r = 10, e is 110: x = 115 gives 105 and stays, x = 125
        // gives 115 and is out.
        const float e = d + rk;
        const float cx = read_f32(rdram, view_cone_x), cy = read_f32(rdram, view_cone_y);
        const bool out = (p.x - rk) * cx > e || (p.x + rk) * cx < -e ||
                         (p.y - rvk) * cy > e || (p.y + rvk) * cy < -e;
        if (!out) ctx->r2 = (gpr)(int64_t)CVT_W_S(d);
    }
    fn::sphere_view_depth_return(rdram, ctx);
}

RECOMP_FUNC void sphere_view_depth_return(uint8_t* rdram, recomp_context* ctx) {
    ctx->f20.u32l = U32(ctx->r9);
    ctx->f21.u32l = U32(ctx->r10);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sphere_view_depth, 0x150A6210, 0x144),
    GAME_FUNC(sphere_view_depth_return, 0x150A6354, 0xC),
    GAME_FUNC(sphere_in_view, 0x150A6360, 0x158),
    GAME_FUNC(sphere_in_view_return, 0x150A64B8, 0x10),
};
} // namespace

extern const FunctionTable sphere_visibility_functions = functions;

} // namespace game
