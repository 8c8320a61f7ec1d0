/*
 * Adds, subtracts, scales and normalises three-float vectors in rdram, turns horizontal directions
 * into angles, and fills the probe box and collision plane records. Vector operands arrive as
 * addresses in the context's registers and results go to an output address, while the angle
 * routines return in f0 or r2 and the two record routines write to fixed addresses. The angle
 * routines ignore y and rely on the arcsine routines of the trig code.
 */
#include "game/hud/vectors.h"

#include <cmath>

#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"

namespace game {

namespace {

// out[i] = f(a[i], b[i]) for x, y and z in turn.
template <typename F>
void componentwise(uint8_t* rdram, vaddr a, vaddr b, vaddr out, F f) {
    // Each component is read before the same one is written, so out may be a or b itself. An out
    // overlapping them at another offset would overwrite components still to be read.
    for (uint32_t i = 0; i < 12; i += 4) write_f32(rdram, out + i, f(read_f32(rdram, a + i), read_f32(rdram, b + i)));
}

void scale_into(uint8_t* rdram, vaddr v, float s, vaddr out) {
    for (uint32_t i = 0; i < 12; i += 4) write_f32(rdram, out + i, read_f32(rdram, v + i) * s);
}

// Length of the horizontal part (x, z).
float xz_length(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

} // namespace

RECOMP_FUNC void vec3_add(uint8_t* rdram, recomp_context* ctx) {
    componentwise(rdram, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), [](float a, float b) { return a + b; });
}

RECOMP_FUNC void vec3_sub(uint8_t* rdram, recomp_context* ctx) {
    componentwise(rdram, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), [](float a, float b) { return a - b; });
}

RECOMP_FUNC void vec3_delta(uint8_t* rdram, recomp_context* ctx) {
    componentwise(rdram, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), [](float a, float b) { return b - a; });
}

RECOMP_FUNC void vec3_scale(uint8_t* rdram, recomp_context* ctx) {
    // The factor arrives as raw float bits in an integer register, not as an integer to convert.
    scale_into(rdram, U32(ctx->r4), bits_float(ctx->r5), U32(ctx->r6));
}

RECOMP_FUNC void vec3_normalize_to(uint8_t* rdram, recomp_context* ctx) {
    const vaddr v = U32(ctx->r4), out = U32(ctx->r5);
    const float length = fn::fast_vec3_length(rdram, ctx, ptr(v));
    // A zero length scales by 0, so the output is a zero vector and no division by zero takes
    // place.
    scale_into(rdram, v, length == 0.0f ? 0.0f : 1.0f / length, out);
}

RECOMP_FUNC void vec3_direction(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5), out = U32(ctx->r6);
    // out holds the unnormalised b - a between the two calls and is then normalised in place,
    // which works because the length is taken before anything is written.
    fn::vec3_delta(rdram, ctx, ptr(a), ptr(b), into(out));
    fn::vec3_normalize_to(rdram, ctx, ptr(out), into(out));
}

RECOMP_FUNC void yaw_deg_of_vec(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 v = read_vec3(rdram, U32(ctx->r4));
    const float length = xz_length(v);
    if (length == 0.0f) {
        ctx->f0.fl = 0.0f;
        return;
    }
    const float a = fn::asinf(rdram, ctx, -v.x / length);
    // Once 90 is taken off again, the yaw is a for z <= 0 and 180 - a for z > 0, with a in
    // degrees. So -z is 0, -x is 90, +z is 180, and +x comes out as -90 and wraps to 270.
    float yaw = v.z > 0.0f ? 270.0f - a * read_f32(rdram, yaw_degrees_far) : a * read_f32(rdram, yaw_degrees_near) + 90.0f;
    yaw = yaw - 90.0f;
    if (yaw < 0.0f) yaw = yaw + 360.0f;
    ctx->f0.fl = yaw;
}

RECOMP_FUNC void byte_angle_of_xz(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 v = read_vec3(rdram, U32(ctx->r4));
    const float length = fn::sqrtf(rdram, ctx, v.x * v.x + v.z * v.z);
    int32_t angle = 0;
    if (length != 0.0f) {
        const int32_t a = trunc_w_s(fn::asin_byte_angle(rdram, ctx, v.x / length));
        // The arcsine covers only half the circle, so z > 0 reflects it about the quarter turn: 0
        // becomes 128, and 223 becomes 384 - 223 = 161. Positive x gives the low angles here, the
        // opposite sense to yaw_deg_of_vec.
        angle = v.z > 0.0f ? (a < 64 ? 128 - a : 384 - a) : a;
    }
    ctx->r2 = (gpr)(int64_t)angle;
}

RECOMP_FUNC void probe_box_set(uint8_t* rdram, recomp_context* ctx) {
    const float w = ctx->f12.fl, h = ctx->f14.fl, d = bits_float(ctx->r6);
    // The substitute serves only the two ratios; a zero width is still stored as zero.
    const float divisor = w == 0.0f ? read_f32(rdram, probe_zero_width) : w;
    const float fields[8] = {w, h, d, w / 2.0f, h / 2.0f, d / 2.0f, h / divisor, d / divisor};
    for (uint32_t i = 0; i < 8; i++) write_f32(rdram, probe_box + 4 * i, fields[i]);
}

RECOMP_FUNC void plane_from_points(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 a{ctx->f12.fl, ctx->f14.fl, arg_float(rdram, ctx, 2)};
    const Vec3 b{arg_float(rdram, ctx, 3), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const Vec3 c{arg_float(rdram, ctx, 6), arg_float(rdram, ctx, 7), arg_float(rdram, ctx, 8)};
    const Vec3 u{a.x - b.x, a.y - b.y, a.z - b.z};
    const Vec3 v{a.x - c.x, a.y - c.y, a.z - c.z};
    // The normal is (a - b) × (a - c) and is not made unit length. Swapping b and c reverses it,
    // and three points on one line give zero.
    const Vec3 n{u.y * v.z - u.z * v.y, -(u.x * v.z) + u.z * v.x, u.x * v.y - u.y * v.x};
    write_vec3(rdram, col_plane, n);
    // The fourth float is n · a, so a point p lies on the plane when n · p equals it. For a = (0,
    // 2, 0), b = (1, 2, 0) and c = (0, 2, 1), n is (0, -1, 0) and this is -2.
    write_f32(rdram, col_plane + 12, (n.x * a.x + n.y * a.y) + n.z * a.z);
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(vec3_add, 0x15048F20, 0x38),
    GAME_FUNC(vec3_sub, 0x15048F58, 0x38),
    GAME_FUNC(vec3_delta, 0x15048F90, 0x38),
    GAME_FUNC(yaw_deg_of_vec, 0x15048FC8, 0xE0),
    GAME_FUNC(byte_angle_of_xz, 0x150490A8, 0xA0),
    GAME_FUNC(vec3_scale, 0x15049148, 0x34),
    GAME_FUNC(vec3_normalize_to, 0x1504917C, 0x70),
    GAME_FUNC(vec3_direction, 0x150491EC, 0x74),
    GAME_FUNC(probe_box_set, 0x150492CC, 0x84),
    GAME_FUNC(plane_from_points, 0x15049350, 0xF0),
};
} // namespace

extern const FunctionTable hud_vector_functions = functions;

} // namespace game
