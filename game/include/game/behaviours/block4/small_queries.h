#pragma once
// Small routines without an object of their own: the player's controller
// byte, the nearest up-facing floor under a point, two handlers that answer
// 1 and two hooks whose bodies are empty (their callers still call them).
#include "game/kit.h"

namespace game {

// () -> v0 byte +0x7D of the player's PlayerState, 0 without one.
GAME_ROUTINE(player_controller_byte_7d, 0x151044F4, uint32_t());
// (three words): nothing.
GAME_ROUTINE(empty_hook_3, 0x151045E0, void());
// (two words) -> v0 1.
GAME_ROUTINE(true_handler_a, 0x151045F4, uint32_t());
// (hit x, y, z f32, shooter slot byte): nothing.
GAME_ROUTINE(empty_shot_hook, 0x15104608, void(FloatReg x, FloatReg y, float z, uint32_t slot));
// (two words) -> v0 1.
GAME_ROUTINE(true_handler_b, 0x15104620, uint32_t());
// (x f12, z f14, y f32, height*) -> v0 1 with the height of the up-facing
// surface under (x, z) nearest to y, 0 when there is none.
GAME_ROUTINE(nearest_floor_height, 0x15104634, uint32_t(FloatReg a0, FloatReg a1, float a2, Out out));

// (view matrix, x, y, z, near, far, side scale x, side scale y, edge x* or
// 0, edge y* or 0) -> v0 1 when the point lies outside the view volume.
// (Named view_cull_point by its own description; that name is the
// routine's at 0x15049440.)
GAME_ROUTINE(func_1510AEE0, 0x1510AEE0, uint32_t(Ptr m, float a1, float a2, float a3, float w4, float w5, float w6, float w7, OutOrNull edge_x, OutOrNull edge_y));

} // namespace game
