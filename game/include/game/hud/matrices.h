#pragma once
// Matrix builders and conversions of the game segment: rotations about an
// axis, matrices from angles, scales and translations, look-at views (with
// the lighting record reflection mapping needs), perspective projections,
// the inverse of an affine matrix, the frame of an attached object, a
// view-space point test, and quaternions with their blending. Float
// matrices are 16 floats used with row vectors (translation in row 3);
// fixed matrices are the console's 16.16 format; angles are degrees;
// quaternions are four floats w, x, y, z.
#include "game/kit.h"

namespace game {

namespace matrix_data {
// Degrees to radians for mtx_rotate_axis_f.
inline constexpr vaddr rotate_axis_factor = 0x80098DC0;
// The lengths that stand for a zero forward, right and up axis in mtx_look_at.
inline constexpr vaddr look_at_zero_forward = 0x80098D60;
inline constexpr vaddr look_at_zero_right = 0x80098D64;
inline constexpr vaddr look_at_zero_up = 0x80098D68;
// The projection's factors from its angle unit to radians.
inline constexpr vaddr perspective_factor_h = 0x80098DB0;
inline constexpr vaddr perspective_factor_v = 0x80098DB4;
// mtx_to_quat: the trace above which the trace path is taken, and the
// successor of each axis (three words).
inline constexpr vaddr quat_trace_threshold = 0x80099090;
inline constexpr vaddr quat_next_axis = 0x80085FF0;
// quat_slerp: below the first bound the blend runs towards -b, above the
// second it is linear.
inline constexpr vaddr slerp_opposite_bound = 0x80099094;
inline constexpr vaddr slerp_equal_bound = 0x80099098;
} // namespace matrix_data

// (float matrix, angle, axis x, y, z): a rotation about the axis, which is
// normalised first.
RECOMP_FUNC void mtx_rotate_axis_f(uint8_t* rdram, recomp_context* ctx);
// The same into a fixed matrix.
RECOMP_FUNC void mtx_rotate_axis(uint8_t* rdram, recomp_context* ctx);
// (fixed matrix, angles x, y, z, translation x, y, z).
RECOMP_FUNC void mtx_fixed_rot_trans(uint8_t* rdram, recomp_context* ctx);
// (float matrix, angles x, y, z, scales x, y, z, translation x, y, z).
RECOMP_FUNC void mtx_rotate_scale_translate(uint8_t* rdram, recomp_context* ctx);
// (fixed matrix, angles x, y, z, scales x, y, z, translation x, y, z):
// rows of mtx_from_angles scaled, then the translation.
RECOMP_FUNC void mtx_fixed_rot_scale_trans(uint8_t* rdram, recomp_context* ctx);
// (float matrix, scales x, y, z, translation x, y, z): scales the rows of
// the 3x3 part and replaces the translation.
RECOMP_FUNC void mtx_scale_rows_set_trans(uint8_t* rdram, recomp_context* ctx);
// (float out[3], fixed matrix): the translation row.
RECOMP_FUNC void pos_from_fixed16(uint8_t* rdram, recomp_context* ctx);
// (float matrix, x, y, z): moves the translation along the matrix's axes.
RECOMP_FUNC void mtx_translate_local(uint8_t* rdram, recomp_context* ctx);
// (source, destination).
RECOMP_FUNC void mtx_invert_affine(uint8_t* rdram, recomp_context* ctx);
// (source, destination): the matrix that takes world points into the
// source's frame, without its scale.
RECOMP_FUNC void attach_matrix_build(uint8_t* rdram, recomp_context* ctx);
// (float matrix, x, y, z, radius x, radius y, near, far, limit x, limit y)
// -> v0 = the view depth truncated, 0 when the point is not in view.
RECOMP_FUNC void view_cull_point(uint8_t* rdram, recomp_context* ctx);

// (float matrix, eye x, y, z, target x, y, z, up x, y, z): the view from
// the eye towards the target; zero-length axes take game-data lengths.
RECOMP_FUNC void mtx_look_at(uint8_t* rdram, recomp_context* ctx);
// The same into a fixed matrix.
RECOMP_FUNC void mtx_look_at_fixed(uint8_t* rdram, recomp_context* ctx);
// The placing matrix: axes as mtx_look_at, translation the eye; no guards.
RECOMP_FUNC void mtx_look_at_unguarded(uint8_t* rdram, recomp_context* ctx);
// (float matrix, look-at record, eye, target, up): the view matrix and the
// two light directions of the look-at record.
RECOMP_FUNC void mtx_look_at_reflect_f(uint8_t* rdram, recomp_context* ctx);
// The same with a fixed matrix.
RECOMP_FUNC void mtx_look_at_reflect(uint8_t* rdram, recomp_context* ctx);
// (float matrix, u16* normalisation or 0, vertical angle, horizontal angle,
// near, far, scale).
RECOMP_FUNC void mtx_perspective_f(uint8_t* rdram, recomp_context* ctx);
// The same with a fixed matrix.
RECOMP_FUNC void mtx_perspective(uint8_t* rdram, recomp_context* ctx);

// (float matrix, quaternion out).
RECOMP_FUNC void mtx_to_quat(uint8_t* rdram, recomp_context* ctx);
// (quaternion, float matrix): the rotation part and column 3; the
// translation stays.
RECOMP_FUNC void quat_to_mtx(uint8_t* rdram, recomp_context* ctx);
// (a, b): b negated when it lies in the other hemisphere from a.
RECOMP_FUNC void quat_align_sign(uint8_t* rdram, recomp_context* ctx);
// (a, b, t, out): out may be a or b.
RECOMP_FUNC void quat_slerp(uint8_t* rdram, recomp_context* ctx);

} // namespace game
