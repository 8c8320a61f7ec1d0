// Look-at views and perspective projections.
#include <algorithm>

#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/matrices.h"
#include "game/hud/trig.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"

namespace game {

using namespace matrix_data;

namespace {

struct LookAt {
    Vec3 eye, target, up;
};

// The nine floats of a look-at call, from argument word first on.
LookAt look_at_args(uint8_t* rdram, const recomp_context* ctx, unsigned first) {
    float v[9];
    // first is 1 when only the matrix precedes the floats and 2 when a light record does as well.
    for (unsigned i = 0; i < 9; i++) v[i] = arg_float(rdram, ctx, first + i);
    return {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}};
}


Vec3 difference(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scaled(const Vec3& v, float k) { return {v.x * k, v.y * k, v.z * k}; }
Vec3 divided(const Vec3& v, float d) { return {v.x / d, v.y / d, v.z / d}; }
// The order of the operands sets the sign: swapping them would turn the resulting axis round and
// mirror the view.
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float squared(const Vec3& v) { return (v.x * v.x + v.y * v.y) + v.z * v.z; }

float square_root(uint8_t* rdram, recomp_context* ctx, float v) { return fn::sqrtf(rdram, ctx, v); }

// A view matrix: the axes r, u and f in columns 0-2 and the translation row
// t that moves the eye into the view.
FloatMatrix view_matrix(const Vec3& r, const Vec3& u, const Vec3& f, const Vec3& t) {
    return {{
        r.x, u.x, f.x, 0.0f,
        r.y, u.y, f.y, 0.0f,
        r.z, u.z, f.z, 0.0f,
        t.x, t.y, t.z, 1.0f,
    }};
}

// A light direction of the look-at record: only the upper end is clamped.
uint8_t direction_byte(float v) { return static_cast<uint8_t>(trunc_w_s(std::min(v * 128.0f, 127.0f))); }

// Fills the first 11 bytes of a 16-byte entry and leaves the rest alone. The direction is stored
// as signed bytes: 1.0 would be 128 and is held at 127, while -1.0 gives -128, which fits without
// a clamp.
void write_look_at_light(uint8_t* rdram, vaddr entry, uint8_t green, const Vec3& dir) {
    const uint8_t colours[8] = {0, green, 0, 0, 0, green, 0, 0};
    write_bytes(rdram, entry, colours, sizeof colours);
    write_u8(rdram, entry + 8, direction_byte(dir.x));
    write_u8(rdram, entry + 9, direction_byte(dir.y));
    write_u8(rdram, entry + 10, direction_byte(dir.z));
}

// Builds into a float matrix in the frame, then converts it into fixed.
template <typename Build>
void into_fixed(uint8_t* rdram, recomp_context* ctx, vaddr fixed, Build build) {
    // The 64 bytes of the local matrix run from 0x18 to the end of the frame at 0x58. build must
    // fill all of them, since the conversion reads the whole matrix.
    StackFrame frame(rdram, ctx, 0x58);
    const vaddr local = frame.at(0x18);
    build(local);
    fn::mtx_to_fixed(rdram, ctx, ptr(local), into(fixed));
}

} // namespace

RECOMP_FUNC void mtx_look_at(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    const LookAt a = look_at_args(rdram, ctx, 1);
    fn::mtx_identity(rdram, ctx, into(m));
    // A zero length arises when the eye equals the target or when up is parallel to the view. A
    // value from the data then takes its place as the divisor.
    auto length = [&](const Vec3& v, vaddr zero_length) {
        const float l = square_root(rdram, ctx, squared(v));
        return l == 0.0f ? read_f32(rdram, zero_length) : l;
    };
    Vec3 f = difference(a.target, a.eye);
    // The negative factor makes f point from the target back to the eye. Eye (0, 0, 10), target at
    // the origin and up (0, 1, 0) give f (0, 0, 1), r (1, 0, 0), u (0, 1, 0) and the translation
    // (0, 0, -10), which brings the eye to the origin.
    f = scaled(f, -1.0f / length(f, look_at_zero_forward));
    Vec3 r = cross(a.up, f);
    r = divided(r, length(r, look_at_zero_right));
    // The given up need not be at right angles to the view, so the final one is rebuilt from f and
    // r.
    Vec3 u = cross(f, r);
    u = divided(u, length(u, look_at_zero_up));
    write_float_matrix(rdram, m, view_matrix(r, u, f, {-dot(a.eye, r), -dot(a.eye, u), -dot(a.eye, f)}));
}

RECOMP_FUNC void mtx_look_at_fixed(uint8_t* rdram, recomp_context* ctx) {
    const LookAt a = look_at_args(rdram, ctx, 1);
    into_fixed(rdram, ctx, U32(ctx->r4), [&](vaddr local) {
        fn::mtx_look_at(rdram, ctx, into(local), a.eye.x, a.eye.y, a.eye.z, a.target.x, a.target.y, a.target.z, a.up.x,
                        a.up.y, a.up.z);
    });
}

// Places something at the eye, facing along the view line, instead of viewing from there: the axes
// lie in rows and the eye is not negated, which makes this the inverse of mtx_look_at's matrix. No
// length is tested, so the eye must differ from the target and up must not be parallel to the line
// between them.
RECOMP_FUNC void mtx_look_at_unguarded(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    const LookAt a = look_at_args(rdram, ctx, 1);
    Vec3 f = difference(a.target, a.eye);
    f = scaled(f, -1.0f / fast_vec3_length_of(rdram, ctx, f));
    Vec3 r = cross(a.up, f);
    r = divided(r, fast_vec3_length_of(rdram, ctx, r));
    Vec3 u = cross(f, r);
    u = divided(u, fast_vec3_length_of(rdram, ctx, u));
    write_float_matrix(rdram, m, {{
        r.x, r.y, r.z, 0.0f,
        u.x, u.y, u.z, 0.0f,
        f.x, f.y, f.z, 0.0f,
        a.eye.x, a.eye.y, a.eye.z, 1.0f,
    }});
}

RECOMP_FUNC void mtx_look_at_reflect_f(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4), record = U32(ctx->r5);
    const LookAt a = look_at_args(rdram, ctx, 2);
    // The eye and the axes lie in the frame, where the length and dot
    // product routines read them.
    StackFrame frame(rdram, ctx, 0x48);
    const vaddr eye = frame.at(0x18), l_at = frame.at(0x24), r_at = frame.at(0x30), u_at = frame.at(0x3C);
    auto length = [&](vaddr at, const Vec3& v) {
        write_vec3(rdram, at, v);
        return fn::fast_vec3_length(rdram, ctx, ptr(at));
    };
    fn::mtx_identity(rdram, ctx, into(m));
    Vec3 l = difference(a.target, a.eye);
    // With the eye on the target there is no direction to normalise, so a fixed one is used; the
    // negative factor below turns it into (0, 0, -1).
    if (a.target.x == a.eye.x && l.y == 0.0f && l.z == 0.0f) l = {0.0f, 0.0f, 1.0f};
    l = scaled(l, -1.0f / length(l_at, l));
    Vec3 r = cross(a.up, l);
    // The zero test comes before the length call, so a right axis lost to a parallel up is
    // replaced by x and never divided by zero. The up axis gets the same treatment with y.
    r = squared(r) == 0.0f ? Vec3{1.0f, 0.0f, 0.0f} : divided(r, length(r_at, r));
    Vec3 u = cross(l, r);
    u = squared(u) == 0.0f ? Vec3{0.0f, 1.0f, 0.0f} : divided(u, length(u_at, u));
    write_look_at_light(rdram, record, 0x00, r);
    write_look_at_light(rdram, record + 16, 0x80, u);
    // The length calls left vectors here that were not yet normalised, and a replaced axis was not
    // stored at all. The finished axes must therefore be written before the dot products read
    // them.
    write_vec3(rdram, eye, a.eye);
    write_vec3(rdram, l_at, l);
    write_vec3(rdram, r_at, r);
    write_vec3(rdram, u_at, u);
    auto away = [&](vaddr axis) { return -fn::fast_vec3_dot(rdram, ctx, ptr(eye), ptr(axis)); };
    const Vec3 t{away(r_at), away(u_at), away(l_at)};
    write_float_matrix(rdram, m, view_matrix(r, u, l, t));
}

RECOMP_FUNC void mtx_look_at_reflect(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t record = U32(ctx->r5);
    const LookAt a = look_at_args(rdram, ctx, 2);
    // Only the matrix needs converting; the light entries go straight into the caller's record.
    into_fixed(rdram, ctx, U32(ctx->r4), [&](vaddr local) {
        fn::mtx_look_at_reflect_f(rdram, ctx, into(local), into(record), a.eye.x, a.eye.y, a.eye.z, a.target.x,
                                  a.target.y, a.target.z, a.up.x, a.up.y, a.up.z);
    });
}

RECOMP_FUNC void mtx_perspective_f(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4), norm = U32(ctx->r5);
    const float vertical = bits_float(ctx->r6), horizontal = bits_float(ctx->r7);
    const float near = arg_float(rdram, ctx, 4), far = arg_float(rdram, ctx, 5), scale = arg_float(rdram, ctx, 6);
    fn::mtx_identity(rdram, ctx, into(m));
    // Starting from the identity leaves 0 in the entries not set below.
    FloatMatrix p = read_float_matrix(rdram, m);
    auto cotangent = [&](float angle, vaddr factor) {
        // The factor from the data scales the angle before use. The result must not have a sine of
        // 0, which is the divisor.
        const float a = angle * read_f32(rdram, factor);
        const float c = fn::cosf(rdram, ctx, a);
        return c / fn::sinf(rdram, ctx, a);
    };
    p.at(0, 0) = cotangent(horizontal, perspective_factor_h);
    p.at(1, 1) = cotangent(vertical, perspective_factor_v);
    // near and far must differ. With 100 and 300 this entry is -2 and the one at (3, 2) is -300: a
    // point at z = -100 gets depth -100 over w 100, or -1, and one at z = -300 gets 300 over 300,
    // or 1.
    p.at(2, 2) = (near + far) / (near - far);
    p.at(2, 3) = -1.0f;
    p.at(3, 2) = 2.0f * near * far / (near - far);
    p.at(3, 3) = 0.0f;
    // The w column is scaled too, so positions after the divide by w stay the same.
    for (float& e : p.m) e = e * scale;
    write_float_matrix(rdram, m, p);
    if (norm == 0) return;
    uint32_t n = 65535;
    // near 100 and far 300 give 131072 / 400, cut to 327. Sums up to 2 keep 65535, as the quotient
    // would no longer fit in 16 bits, and sums above 131072 would give 0 and are raised to 1.
    if (!(near + far <= 2.0f)) {
        n = truncation_to_unsigned(131072.0f / (near + far)) & 0xFFFF;
        if (n == 0) n = 1;
    }
    write_u16(rdram, norm, static_cast<uint16_t>(n));
}

RECOMP_FUNC void mtx_perspective(uint8_t* rdram, recomp_context* ctx) {
    const vaddr norm = U32(ctx->r5);
    float w[5];
    // Words 2 to 6 are the vertical and horizontal angles, near, far and the scale, in the order
    // the float routine takes them.
    for (unsigned i = 0; i < 5; i++) w[i] = arg_float(rdram, ctx, 2 + i);
    into_fixed(rdram, ctx, U32(ctx->r4), [&](vaddr local) {
        fn::mtx_perspective_f(rdram, ctx, into(local), into(norm), w[0], w[1], w[2], w[3], w[4]);
    });
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(mtx_look_at_unguarded, 0x150440A0, 0x220),
    GAME_FUNC(mtx_look_at, 0x15047390, 0x2F8),
    GAME_FUNC(mtx_look_at_fixed, 0x15047688, 0x78),
    GAME_FUNC(mtx_look_at_reflect_f, 0x15047700, 0x480),
    GAME_FUNC(mtx_look_at_reflect, 0x15047B80, 0x80),
    GAME_FUNC(mtx_perspective_f, 0x15047F00, 0x234),
    GAME_FUNC(mtx_perspective, 0x15048134, 0x5C),
};
} // namespace

extern const FunctionTable hud_look_at_functions = functions;

} // namespace game
