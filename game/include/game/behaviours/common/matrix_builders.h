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

// (fixed out, row scale s, row scale t, three angles, axis scales x, y, z,
// translation x, y, z; f32): rows 0 and 2 scaled by s, row 1 by t.
GAME_ROUTINE(mtx_fixed_scaled_rotation, 0x151424F4, void(Ptr out, float a1, float a2, float a3, float w4, float w5, float w6, float w7, float w8, float w9, float w10, float w11));
// (fixed out, row scale k, row scale t, axis scales x, y, z, point A, point
// B; f32): local z from A towards B, local x horizontal, origin at A.
GAME_ROUTINE(mtx_fixed_look_along, 0x15142600, void(Ptr out, float a1, float a2, float a3, float w4, float w5, float w6, float w7, float w8, float w9, float w10, float w11));
// (float out, s, t, three angles, translation x, y, z; f32).
GAME_ROUTINE(rotation_from_angles_wrap, 0x15142914, void(Ptr out, float a1, float a2, float a3, float w4, float w5, float w6, float w7, float w8));
// (pose record, input vec3 addresses, output vec3 addresses, count).
GAME_ROUTINE(point_rotate_by_angles, 0x15145CD0, void(Ptr pose, Ptr inputs, Ptr outputs, uint32_t count));
// (point, screen x and y out, z* or 0, w* or 0, 1/w* or 0, viewport) -> v0
// 1 when the point projects, 0 when it lies outside the depth range.
GAME_ROUTINE(world_to_screen, 0x15144CEC,
             uint32_t(Ptr point, Out screen, OutOrNull z_out, OutOrNull w_out, Out inverse_w_out, uint32_t view));

} // namespace game
