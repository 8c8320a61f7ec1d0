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
RECOMP_FUNC void mtx_fixed_scaled_rotation(uint8_t* rdram, recomp_context* ctx);
// (fixed out, row scale k, row scale t, axis scales x, y, z, point A, point
// B; f32): local z from A towards B, local x horizontal, origin at A.
RECOMP_FUNC void mtx_fixed_look_along(uint8_t* rdram, recomp_context* ctx);
// (float out, s, t, three angles, translation x, y, z; f32).
RECOMP_FUNC void rotation_from_angles_wrap(uint8_t* rdram, recomp_context* ctx);
// (pose record, input vec3 addresses, output vec3 addresses, count).
RECOMP_FUNC void point_rotate_by_angles(uint8_t* rdram, recomp_context* ctx);
// (point, screen x and y out, z* or 0, w* or 0, 1/w* or 0, viewport) -> v0
// 1 when the point projects, 0 when it lies outside the depth range.
RECOMP_FUNC void world_to_screen(uint8_t* rdram, recomp_context* ctx);

} // namespace game
