/*
 * Does three-component vector arithmetic on console memory: lengths, products, normalising,
 * closest points on a line or segment, and a camera distance test. The registered routines take
 * addresses in r4 to r7 and answer in f0, in r2 or through an output address. The two `_of`
 * helpers serve host code that holds Vec3 values, by spilling them to a stack frame and calling
 * the registered routine on it.
 */
#include "game/behaviours/common/vectors.h"

#include <cmath>

#include "game/behaviours/common/angles.h"
#include "game/frame.h"
#include "game/kit.h"

namespace game {

RECOMP_FUNC void vec3_length(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 v = read_vec3(rdram, U32(ctx->r4));
    ctx->f0.fl = std::sqrt(dot3(v, v));
}

float vec3_length_of(uint8_t* rdram, recomp_context* ctx, const Vec3& v) {
    StackFrame frame(rdram, ctx, 16);
    write_vec3(rdram, frame.at(0), v);
    return fn::vec3_length(rdram, ctx, ptr(frame.at(0)));
}

Vec3 vec3_cross_of(uint8_t* rdram, recomp_context* ctx, const Vec3& a, const Vec3& b) {
    // Three 12-byte vectors share the frame: a at 0, b at 12 and the result at 24, ending at byte
    // 36 of the 40.
    StackFrame frame(rdram, ctx, 40);
    write_vec3(rdram, frame.at(0), a);
    write_vec3(rdram, frame.at(12), b);
    fn::vec3_cross(rdram, ctx, ptr(frame.at(0)), ptr(frame.at(12)), into(frame.at(24)));
    return read_vec3(rdram, frame.at(24));
}

RECOMP_FUNC void vec3_dot(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.fl = dot3(read_vec3(rdram, U32(ctx->r4)), read_vec3(rdram, U32(ctx->r5)));
}

RECOMP_FUNC void vec3_normalize(uint8_t* rdram, recomp_context* ctx) {
    const vaddr in = U32(ctx->r4), out = U32(ctx->r5), length_out = U32(ctx->r6), inverse_out = U32(ctx->r7);
    const Vec3 v = read_vec3(rdram, in);
    const float s = dot3(v, v);
    // A zero vector has no direction, so nothing at all is written, neither the vector nor the
    // lengths, and r2 = 0 is the caller's only sign of it.
    if (s == 0.0f) {
        ctx->r2 = 0;
        return;
    }
    const float length = std::sqrt(s);
    const float inverse = 1.0f / length;
    if (length_out != 0) write_f32(rdram, length_out, length);
    if (inverse_out != 0) write_f32(rdram, inverse_out, inverse);
    // Each component is read just before its own write: out may be in, or
    // overlap the length outputs.
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, out + 4 * i, inverse * read_f32(rdram, in + 4 * i));
    ctx->r2 = 1;
}

// Each component is stored before the next is computed, so out must not overlap a or b: with out
// equal to a, the new x would feed the y and z lines.
RECOMP_FUNC void vec3_cross(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5), out = U32(ctx->r6);
    auto c = [&](vaddr v, uint32_t i) { return read_f32(rdram, v + 4 * i); };
    write_f32(rdram, out, c(a, 1) * c(b, 2) - c(a, 2) * c(b, 1));
    write_f32(rdram, out + 4, c(a, 2) * c(b, 0) - c(a, 0) * c(b, 2));
    write_f32(rdram, out + 8, c(a, 0) * c(b, 1) - c(a, 1) * c(b, 0));
}

RECOMP_FUNC void line_closest_point(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 origin = read_vec3(rdram, U32(ctx->r4)), dir = read_vec3(rdram, U32(ctx->r5));
    const Vec3 point = read_vec3(rdram, U32(ctx->r6));
    const vaddr out = U32(ctx->r7), t_out = arg_word(rdram, ctx, 4);
    const float d2 = dot3(dir, dir);
    if (d2 == 0.0f) {
        ctx->r2 = 0;
        return;
    }
    // t counts in lengths of dir, not in units: from origin (0,0,0) along (2,0,0), the point
    // (3,5,0) gives t = 6 / 4 = 1.5 and the closest point (3,0,0).
    const float t = (dot3(dir, point) - dot3(dir, origin)) / d2;
    if (t_out != 0) write_f32(rdram, t_out, t);
    write_vec3(rdram, out, {origin.x + t * dir.x, origin.y + t * dir.y, origin.z + t * dir.z});
    ctx->r2 = 1;
}

RECOMP_FUNC void segment_closest_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr origin = U32(ctx->r4), dir = U32(ctx->r5), point = U32(ctx->r6), out = U32(ctx->r7);
    const vaddr caller_t = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0x20);
    // The clamp below needs t even when the caller asks for none, so a slot in the frame stands
    // in.
    const vaddr t_at = caller_t != 0 ? caller_t : frame.at(0x18);
    const gpr found = fn::line_closest_point(rdram, ctx, ptr(origin), ptr(dir), ptr(point), into(out), into(t_at));
    const Vec3 o = read_vec3(rdram, origin);
    if (found == 0) {
        write_vec3(rdram, out, o);
    } else {
        const float t = read_f32(rdram, t_at);
        // Only the point is clamped to the segment's ends, never t: for dir (2,0,0) and t = 1.5
        // the point becomes origin + (2,0,0), while the caller still receives 1.5.
        if (t < 0.0f) {
            write_vec3(rdram, out, o);
        } else if (t > 1.0f) {
            const Vec3 d = read_vec3(rdram, dir);
            write_vec3(rdram, out, {o.x + d.x, o.y + d.y, o.z + d.z});
        }
    }
    ctx->r2 = found;
}

RECOMP_FUNC void point_near_camera(uint8_t* rdram, recomp_context* ctx) {
    const float radius = bits_float(ctx->r5);
    const Vec3 point = read_vec3(rdram, U32(ctx->r6));
    const vaddr eye = U32(fn::camera_eye_position(rdram, ctx, U32(ctx->r4) & 0xFF));
    const Vec3 d = sub3(point, read_vec3(rdram, eye));
    // Comparing squares avoids the root; a point exactly at the radius counts as near.
    ctx->r2 = radius * radius < dot3(d, d) ? 0 : 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(vec3_length, 0x15143E64, 48),
    GAME_FUNC(vec3_dot, 0x15144A74, 52),
    GAME_FUNC(vec3_cross, 0x151450B4, 0),
    GAME_FUNC(vec3_normalize, 0x15145128, 200),
    GAME_FUNC(point_near_camera, 0x151454BC, 0),
    GAME_FUNC(segment_closest_point, 0x15145548, 0),
    GAME_FUNC(line_closest_point, 0x1514563C, 0),
};
} // namespace

extern const FunctionTable behaviour_vector_functions = functions;

} // namespace game
