#pragma once
// Matrices effects build for themselves (a rotation from three angles in
// degrees with scaled rows and a translation, a frame looking from one
// point towards another), points placed by a pose record, and the
// projection of a world point to a view's screen.
#include "game/kit.h"

namespace game {

namespace behaviour_matrix_data {
inline constexpr vaddr screen_far_limit = 0x800A56B0;  // float, game data
} // namespace behaviour_matrix_data

// A fixed-point matrix: rows 0 and 2 scaled by s, row 1 by t.
GAME_ROUTINE(mtx_fixed_scaled_rotation, 0x151424F4,
             void(Out out, float scale_s, float scale_t, float angle_1, float angle_2, float angle_3, float scale_x,
                  float scale_y, float scale_z, float x, float y, float z));
// A fixed-point matrix: local z from A towards B, local x horizontal, origin
// at A.
GAME_ROUTINE(mtx_fixed_look_along, 0x15142600,
             void(Out out, float scale_k, float scale_t, float scale_x, float scale_y, float scale_z, float ax,
                  float ay, float az, float bx, float by, float bz));
// A float matrix.
GAME_ROUTINE(rotation_from_angles_wrap, 0x15142914,
             void(OutTo<float[16]> out, float scale_s, float scale_t, float angle_1, float angle_2, float angle_3, float x, float y,
                  float z));
// Arrays of count input and count output vector addresses.
GAME_ROUTINE(point_rotate_by_angles, 0x15145CD0, void(Ptr pose, Ptr inputs, Ptr outputs, int32_t count));
// The screen x and y to screen; -> 1 when the point projects, 0 when it lies
// outside the depth range.
GAME_ROUTINE(world_to_screen, 0x15144CEC,
             uint32_t(Ptr point, OutTo<float[2]> screen, OutToOrNull<float> z, OutToOrNull<float> w, OutToOrNull<float> inverse_w, uint8_t viewport));

} // namespace game
