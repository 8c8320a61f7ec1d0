// Quaternions (w, x, y, z) of joint rotations: to and from matrices, and
// the blend between two poses.
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/matrices.h"
#include "game/hud/trig.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"

namespace game {

using namespace matrix_data;

namespace {

struct Quat {
    // The order is w, x, y, z, so the component of matrix axis i is c[1 + i].
    float c[4];
};

Quat read_quat(uint8_t* rdram, vaddr at) {
    return {{read_f32(rdram, at), read_f32(rdram, at + 4), read_f32(rdram, at + 8), read_f32(rdram, at + 12)}};
}
void write_quat(uint8_t* rdram, vaddr at, const Quat& q) {
    for (uint32_t i = 0; i < 4; i++) write_f32(rdram, at + 4 * i, q.c[i]);
}
float dot(const Quat& a, const Quat& b) {
    return ((a.c[0] * b.c[0] + a.c[1] * b.c[1]) + a.c[2] * b.c[2]) + a.c[3] * b.c[3];
}

} // namespace

// Inverse of quat_to_mtx for a rotation matrix: there m(1, 2) - m(2, 1) is 2wx, hence the order of
// the subtractions here. Changing the sign convention in one routine requires the same change in
// the other.
RECOMP_FUNC void mtx_to_quat(uint8_t* rdram, recomp_context* ctx) {
    const FloatMatrix m = read_float_matrix(rdram, U32(ctx->r4));
    const vaddr out = U32(ctx->r5);
    Quat q{};
    // For a rotation matrix this sum equals 4w². The identity gives 4, so s = 2 and the result is
    // (1, 0, 0, 0).
    const float tr = ((m.at(0, 0) + m.at(1, 1)) + m.at(2, 2)) + 1.0f;
    if (tr > read_f32(rdram, quat_trace_threshold)) {
        const float s = fn::sqrtf(rdram, ctx, tr);
        const float f = 0.5f / s;
        q.c[0] = 0.5f * s;
        q.c[1] = (m.at(1, 2) - m.at(2, 1)) * f;
        q.c[2] = (m.at(2, 0) - m.at(0, 2)) * f;
        q.c[3] = (m.at(0, 1) - m.at(1, 0)) * f;
    } else {
        // With w too small to divide by, the largest diagonal entry picks the component to solve
        // first, which keeps s well away from zero. Diagonal (-1, -1, 1) picks i = 2, s = sqrt(4)
        // = 2 and z = 1.
        int i = 0;
        if (m.at(0, 0) < m.at(1, 1)) i = 1;
        if (m.at(i, i) < m.at(2, 2)) i = 2;
        // The successor table (game data) is read from a copy on the stack,
        // above the callee's argument area; the axes stay within 0-2.
        const StackFrame frame(rdram, ctx, 0x20);
        const vaddr successors = frame.at(0x10);
        fn::memcpy(rdram, ctx, into(successors), ptr(quat_next_axis), 12u);
        auto next = [&](int axis) { return static_cast<int>(read_u32(rdram, successors + 4 * U32(axis)) % 3); };
        const int j = next(i), k = next(j);
        const float s = fn::sqrtf(rdram, ctx, ((m.at(i, i) - m.at(j, j)) - m.at(k, k)) + 1.0f);
        const float f = 0.5f / s;
        q.c[1 + i] = 0.5f * s;
        q.c[0] = (m.at(j, k) - m.at(k, j)) * f;
        q.c[1 + j] = (m.at(i, j) + m.at(j, i)) * f;
        q.c[1 + k] = (m.at(i, k) + m.at(k, i)) * f;
    }
    write_quat(rdram, out, q);
}

RECOMP_FUNC void quat_to_mtx(uint8_t* rdram, recomp_context* ctx) {
    const Quat q = read_quat(rdram, U32(ctx->r4));
    const vaddr out = U32(ctx->r5);
    const float w = q.c[0], x = q.c[1], y = q.c[2], z = q.c[3];
    // Dividing by the squared length makes the matrix a pure rotation even when the quaternion is
    // not of unit length, as after a linear blend in quat_slerp. The quaternion must not be all
    // zero.
    const float s = 2.0f / (z * z + ((w * w + x * x) + y * y));
    const float xs = x * s, ys = y * s, zs = z * s;
    const float wx = w * xs, wy = w * ys, wz = w * zs;
    const float xx = x * xs, xy = x * ys, xz = x * zs;
    const float yy = y * ys, yz = y * zs, zz = z * zs;
    const float rows[3][4] = {
        {1.0f - (yy + zz), xy + wz, xz - wy, 0.0f},
        {xy - wz, 1.0f - (xx + zz), yz + wx, 0.0f},
        {xz + wy, yz - wx, 1.0f - (xx + yy), 0.0f},
    };
    for (uint32_t r = 0; r < 3; r++) {
        for (uint32_t c = 0; c < 4; c++) write_f32(rdram, out + 16 * r + 4 * c, rows[r][c]);
    }
    // The three words at +48 to +56 are not written, so a translation already in the matrix
    // survives.
    write_f32(rdram, out + 60, 1.0f);
}

// q and -q are the same rotation. Negating b in place when the dot product is negative lets a
// later blend take the shorter way round.
RECOMP_FUNC void quat_align_sign(uint8_t* rdram, recomp_context* ctx) {
    const Quat a = read_quat(rdram, U32(ctx->r4));
    const vaddr at_b = U32(ctx->r5);
    Quat b = read_quat(rdram, at_b);
    if (dot(a, b) < 0.0f) {
        for (float& c : b.c) c = -c;
        write_quat(rdram, at_b, b);
    }
}

// Both inputs are read before the output is written, so out may be the address of either one.
RECOMP_FUNC void quat_slerp(uint8_t* rdram, recomp_context* ctx) {
    const Quat a = read_quat(rdram, U32(ctx->r4));
    const Quat b = read_quat(rdram, U32(ctx->r5));
    const float t = bits_float(ctx->r6);
    const vaddr out = U32(ctx->r7);
    const float d = dot(a, b);
    float ka = 1.0f - t, kb = t;
    // Near-opposite inputs are blended linearly with b negated, and near-equal ones keep the
    // linear weights set above. In both cases sin(theta) would be close to zero as a divisor. In
    // the remaining case, d = 0 and t = 0.5 give both weights as about 0.707.
    if (d < read_f32(rdram, slerp_opposite_bound)) {
        kb = -t;
    } else if (d <= read_f32(rdram, slerp_equal_bound)) {
        const float theta = fn::acos_table_f(rdram, ctx, d);
        const float s = fn::sinf(rdram, ctx, theta);
        ka = fn::sinf(rdram, ctx, (1.0f - t) * theta) / s;
        kb = fn::sinf(rdram, ctx, t * theta) / s;
    }
    Quat q;
    for (int i = 0; i < 4; i++) q.c[i] = ka * a.c[i] + kb * b.c[i];
    write_quat(rdram, out, q);
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(quat_align_sign, 0x15049C40, 0x78),
    GAME_FUNC(mtx_to_quat, 0x15049CB8, 0x224),
    GAME_FUNC(quat_slerp, 0x15049EDC, 0x264),
    GAME_FUNC(quat_to_mtx, 0x1504A140, 0x170),
};
} // namespace

extern const FunctionTable hud_quaternion_functions = functions;

} // namespace game
