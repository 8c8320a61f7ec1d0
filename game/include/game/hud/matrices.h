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

// A rotation about the axis, which is normalised first.
GAME_ROUTINE(mtx_rotate_axis_f, 0x15048190, void(OutTo<float[16]> m, float angle, float x, float y, float z));
// The same into a fixed matrix.
GAME_ROUTINE(mtx_rotate_axis, 0x15048310, void(Out fixed, float angle, float x, float y, float z));
GAME_ROUTINE(mtx_fixed_rot_trans, 0x15043E68,
             void(Out fixed, float angle_x, float angle_y, float angle_z, float x, float y, float z));
GAME_ROUTINE(mtx_rotate_scale_translate, 0x15043F6C,
             void(OutTo<float[16]> m, float angle_x, float angle_y, float angle_z, float scale_x, float scale_y,
                  float scale_z, float x, float y, float z));
// Rows of mtx_from_angles scaled, then the translation.
GAME_ROUTINE(mtx_fixed_rot_scale_trans, 0x15043D90,
             void(Out fixed, float angle_x, float angle_y, float angle_z, float scale_x, float scale_y,
                  float scale_z, float x, float y, float z));
// Scales the rows of the 3x3 part and replaces the translation.
GAME_ROUTINE(mtx_scale_rows_set_trans, 0x15043EC8, void(OutTo<float[16]> m, float scale_x, float scale_y, float scale_z, float x, float y, float z));
// The translation row.
GAME_ROUTINE(pos_from_fixed16, 0x15043FF0, void(OutTo<float[3]> out, Ptr fixed));
// Moves the translation along the matrix's axes.
GAME_ROUTINE(mtx_translate_local, 0x150442C0, void(Out m, float x, float y, float z));
GAME_ROUTINE(mtx_invert_affine, 0x150499A0, void(Ptr source, OutTo<float[16]> destination));
// The matrix that takes world points into the source's frame, without its scale.
GAME_ROUTINE(attach_matrix_build, 0x15048B10, void(Ptr source, OutTo<float[16]> destination));
// The view depth truncated, 0 when the point is not in view.
GAME_ROUTINE(view_cull_point, 0x15049440, int32_t(Ptr m, float x, float y, float z, float radius_x, float radius_y, float near, float far, float limit_x, float limit_y));

// The view from the eye towards the target; zero-length axes take game-data lengths.
GAME_ROUTINE(mtx_look_at, 0x15047390, void(OutTo<float[16]> m, float eye_x, float eye_y, float eye_z, float target_x, float target_y, float target_z, float up_x, float up_y, float up_z));
// The same into a fixed matrix.
GAME_ROUTINE(mtx_look_at_fixed, 0x15047688,
             void(Out fixed, float eye_x, float eye_y, float eye_z, float target_x, float target_y, float target_z,
                  float up_x, float up_y, float up_z));
// The placing matrix: axes as mtx_look_at, translation the eye; no guards.
GAME_ROUTINE(mtx_look_at_unguarded, 0x150440A0, void(OutTo<float[16]> m, float eye_x, float eye_y, float eye_z, float target_x, float target_y, float target_z, float up_x, float up_y, float up_z));
// The view matrix and the two light directions of the look-at record.
GAME_ROUTINE(mtx_look_at_reflect_f, 0x15047700, void(Out m, Out record, float eye_x, float eye_y, float eye_z, float target_x, float target_y, float target_z, float up_x, float up_y, float up_z));
// The same with a fixed matrix.
GAME_ROUTINE(mtx_look_at_reflect, 0x15047B80, void(Out m, Out record, float eye_x, float eye_y, float eye_z, float target_x, float target_y, float target_z, float up_x, float up_y, float up_z));
GAME_ROUTINE(mtx_perspective_f, 0x15047F00,
             void(OutTo<float[16]> m, OutOrNull norm, float vertical, float horizontal, float near, float far, float scale));
// The same with a fixed matrix.
GAME_ROUTINE(mtx_perspective, 0x15048134,
             void(Out fixed, OutToOrNull<uint16_t> norm, float vertical, float horizontal, float near, float far, float scale));

GAME_ROUTINE(mtx_to_quat, 0x15049CB8, void(Ptr m, OutTo<float[4]> q));
// The rotation part and column 3; the translation stays.
GAME_ROUTINE(quat_to_mtx, 0x1504A140, void(Ptr q, OutTo<float[16]> m));
// b negated when it lies in the other hemisphere from a.
GAME_ROUTINE(quat_align_sign, 0x15049C40, void(Ptr a, OutTo<float[4]> b));
// out may be a or b.
GAME_ROUTINE(quat_slerp, 0x15049EDC, void(Ptr a, Ptr b, float t, OutTo<float[4]> out));

} // namespace game
