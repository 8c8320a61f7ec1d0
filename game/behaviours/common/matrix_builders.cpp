/*
 * Builds rotation, scale and translation matrices from angles or from a direction, and uses
 * matrices to transform points and project them to the screen. Matrices are 4 by 4 floats with the
 * translation in row 3, so a point is multiplied as a row vector. Two builders assemble the matrix
 * in a stack frame and convert it to fixed point for the caller, while rotation_from_angles_wrap
 * leaves floats in the caller's memory. The scale t applies to row 1 and its partner, s or k, to
 * rows 0 and 2.
 */
#include "game/behaviours/common/matrix_builders.h"

#include <cmath>

#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/kit.h"

namespace game {

namespace {

// Touches just the upper 3 by 3 part, so the translation row and the last column keep their
// values.
void scale_rows(FloatMatrix& m, float s, float t) {
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) m.at(row, col) = m.at(row, col) * (row == 1 ? t : s);
    }
}

} // namespace

RECOMP_FUNC void mtx_fixed_scaled_rotation(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const float s = bits_float(ctx->r5), t = bits_float(ctx->r6);
    const float angles[3] = {bits_float(ctx->r7), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const float axis[3] = {arg_float(rdram, ctx, 6), arg_float(rdram, ctx, 7), arg_float(rdram, ctx, 8)};
    const float translation[3] = {arg_float(rdram, ctx, 9), arg_float(rdram, ctx, 10), arg_float(rdram, ctx, 11)};
    StackFrame frame(rdram, ctx, 0x58);
    // The matrix takes 0x40 bytes, so at 0x18 it exactly fills the 0x58-byte frame; a larger local
    // would need a larger frame.
    const vaddr local = frame.at(0x18);
    fn::mtx_from_angles(rdram, ctx, into(local), angles[0], angles[1], angles[2]);
    FloatMatrix m = read_float_matrix(rdram, local);
    for (int row = 0; row < 3; row++) {
        // axis scales by column, after the rotation, while s and t scale by row, before it. In row
        // 1, a value of 0.5 with an axis scale of 2 and t = 3 becomes 3.
        for (int col = 0; col < 3; col++) m.at(row, col) = m.at(row, col) * axis[col] * (row == 1 ? t : s);
    }
    // Written after the scaling, so the translation itself is not scaled.
    for (int col = 0; col < 3; col++) m.at(3, col) = translation[col];
    write_float_matrix(rdram, local, m);
    fn::mtx_to_fixed(rdram, ctx, ptr(local), into(out));
}

// No guard, as in the game: A equal to B or a vertical direction fills the
// matrix with non-numbers, which the fixed-point conversion turns into the
// processor's invalid-conversion value.
RECOMP_FUNC void mtx_fixed_look_along(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const float k = bits_float(ctx->r5), t = bits_float(ctx->r6);
    const Vec3 scale{bits_float(ctx->r7), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const Vec3 a{arg_float(rdram, ctx, 6), arg_float(rdram, ctx, 7), arg_float(rdram, ctx, 8)};
    const Vec3 b{arg_float(rdram, ctx, 9), arg_float(rdram, ctx, 10), arg_float(rdram, ctx, 11)};
    const Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float length = std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z);
    const Vec3 u{d.x / length, d.y / length, d.z / length};
    const float side_length = std::sqrt(u.z * u.z + u.x * u.x);
    // The horizontal vector at right angles to u, the cross product of the vertical axis and u.
    // For A at the origin and B at (0, 0, 5), u is (0, 0, 1) and this is (1, 0, 0).
    const Vec3 s{u.z / side_length, 0.0f, -u.x / side_length};
    // The cross product of u and s, which completes the three axes; in the same example it is (0,
    // 1, 0), so the rotation is the identity.
    const Vec3 c0{u.y * s.z, u.z * s.x - u.x * s.z, -u.y * s.x};
    const float up_length = std::sqrt((c0.x * c0.x + c0.y * c0.y) + c0.z * c0.z);
    const Vec3 c{c0.x / up_length, c0.y / up_length, c0.z / up_length};
    // Starts at zero, which leaves (0, 1) correct without a store, because the side vector has no
    // y part.
    FloatMatrix m{};
    m.at(0, 0) = s.x * scale.x * k;
    m.at(0, 2) = s.z * scale.z * k;
    m.at(1, 0) = c.x * scale.x * t;
    m.at(1, 1) = c.y * scale.y * t;
    m.at(1, 2) = c.z * scale.z * t;
    m.at(2, 0) = u.x * scale.x * k;
    m.at(2, 1) = u.y * scale.y * k;
    m.at(2, 2) = u.z * scale.z * k;
    m.at(3, 0) = a.x;
    m.at(3, 1) = a.y;
    m.at(3, 2) = a.z;
    m.at(3, 3) = 1.0f;
    StackFrame frame(rdram, ctx, 0x58);
    const vaddr local = frame.at(0x18);
    write_float_matrix(rdram, local, m);
    fn::mtx_to_fixed(rdram, ctx, ptr(local), into(out));
}

RECOMP_FUNC void rotation_from_angles_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const float s = bits_float(ctx->r5), t = bits_float(ctx->r6);
    const float angles[3] = {bits_float(ctx->r7), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const float translation[3] = {arg_float(rdram, ctx, 6), arg_float(rdram, ctx, 7), arg_float(rdram, ctx, 8)};
    // Built straight in the caller's memory, so out must have room for 64 bytes of floats.
    fn::mtx_from_angles(rdram, ctx, into(out), angles[0], angles[1], angles[2]);
    FloatMatrix m = read_float_matrix(rdram, out);
    scale_rows(m, s, t);
    for (int col = 0; col < 3; col++) m.at(3, col) = translation[col];
    write_float_matrix(rdram, out, m);
}

RECOMP_FUNC void point_rotate_by_angles(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pose = U32(ctx->r4), inputs = U32(ctx->r5), outputs = U32(ctx->r6);
    const int32_t count = S32(ctx->r7);
    StackFrame frame(rdram, ctx, 0x58);
    const vaddr m = frame.at(0x18);
    fn::mtx_from_angles(rdram, ctx, into(m), read_f32(rdram, pose), read_f32(rdram, pose + 4), read_f32(rdram, pose + 8));
    // Row 3 starts at byte 48, and the pose keeps its translation as three 16-bit integers from
    // 0x10. They are stored after the rotation is built, so that building it cannot overwrite
    // them.
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, m + 48 + 4 * i, static_cast<float>(read_s16(rdram, pose + 0x10 + 2 * i)));
    // inputs and outputs are arrays of pointers to points. A count of 0 or less transforms
    // nothing. The coordinates are read before the call, so a point may be its own output.
    for (int32_t i = 0; i < count; i++) {
        const vaddr in = read_u32(rdram, inputs + 4 * U32(i)), out = read_u32(rdram, outputs + 4 * U32(i));
        fn::mtx_xform_point(rdram, ctx, ptr(m), read_f32(rdram, in), read_f32(rdram, in + 4), read_f32(rdram, in + 8),
                            into(out), into(out + 4), into(out + 8));
    }
}

RECOMP_FUNC void world_to_screen(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4), screen = U32(ctx->r5);
    vaddr z_out = U32(ctx->r6), w_out = U32(ctx->r7), inverse_w_out = arg_word(rdram, ctx, 4);
    const uint32_t view = arg_word(rdram, ctx, 5) & 0xFF;
    StackFrame frame(rdram, ctx, 0x30);
    // The last three outputs are optional; a null one is pointed at scratch in the frame so the
    // code below can write and read it without further tests.
    if (z_out == 0) z_out = frame.at(0x20);
    if (w_out == 0) w_out = frame.at(0x24);
    if (inverse_w_out == 0) inverse_w_out = frame.at(0x28);
    fn::mtx_xform_point_w(rdram, ctx, ptr(view_proj_matrices + 64 * view), read_f32(rdram, point),
                          read_f32(rdram, point + 4), read_f32(rdram, point + 8), into(screen), into(screen + 4), into(z_out), into(w_out));
    const float w = read_f32(rdram, w_out);
    ctx->r2 = 0;
    // The point must lie strictly between the near plane and the far limit. On this failure
    // screen, z and w already hold unprojected values and the inverse is unwritten, so a caller
    // must check r2 before using them.
    if (w >= read_f32(rdram, behaviour_matrix_data::screen_far_limit) || w <= read_f32(rdram, near_plane)) return;
    if (w == 0.0f) return;
    const float inverse_w = 1.0f / w;
    write_f32(rdram, inverse_w_out, inverse_w);
    const vaddr record = read_u32(rdram, viewports) + viewport_record::size * view;
    const float x = read_f32(rdram, screen), y = read_f32(rdram, screen + 4);
    // The 5 widens the half-size: with half width 160 and centre 160, x equal to w lands at 325
    // instead of 320.
    write_f32(rdram, screen,
              x * (read_f32(rdram, record + viewport_record::half_width) + 5.0f) * inverse_w +
                  read_f32(rdram, record + viewport_record::centre_x));
    // Subtracted because screen y grows downward: with half height 120 and centre 120, y at half
    // of w gives 120 - 62.5 = 57.5.
    write_f32(rdram, screen + 4,
              read_f32(rdram, record + viewport_record::centre_y) -
                  y * (read_f32(rdram, record + viewport_record::half_height) + 5.0f) * inverse_w);
    ctx->r2 = 1;
}

namespace {
// The unnamed namespace lets this array share its name with the one in lit_objects.cpp without a
// clash.
const GameFunction functions[] = {
    GAME_FUNC(mtx_fixed_scaled_rotation, 0x151424F4, 0),
    GAME_FUNC(mtx_fixed_look_along, 0x15142600, 0),
    GAME_FUNC(rotation_from_angles_wrap, 0x15142914, 0),
    GAME_FUNC(world_to_screen, 0x15144CEC, 0),
    GAME_FUNC(point_rotate_by_angles, 0x15145CD0, 0),
};
} // namespace

extern const FunctionTable behaviour_matrix_functions = functions;

} // namespace game
