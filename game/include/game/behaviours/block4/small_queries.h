#pragma once
// Small routines without an object of their own: the player's controller
// byte, the nearest up-facing floor under a point, two handlers that answer
// 1 and two hooks whose bodies are empty (their callers still call them).
#include "game/kit.h"

namespace game {

// -> byte +0x7D of the player's PlayerState, 0 without one.
GAME_ROUTINE(player_controller_byte_7d, 0x151044F4, uint8_t());
GAME_ROUTINE(empty_hook_3, 0x151045E0, void(uint32_t not_read_a, uint32_t not_read_b, float not_read_c));
GAME_ROUTINE(true_handler_a, 0x151045F4, uint32_t(uint32_t not_read_a, uint32_t not_read_b));  // -> 1
// The shot's hit point and the shooter's slot byte: nothing.
GAME_ROUTINE(empty_shot_hook, 0x15104608, void(FloatReg x, FloatReg y, float z, uint8_t slot));
GAME_ROUTINE(true_handler_b, 0x15104620, uint32_t(uint32_t not_read_a, uint32_t not_read_b));  // -> 1
// -> 1 with the height of the up-facing surface under (x, z) nearest to y, 0
// when there is none.
GAME_ROUTINE(nearest_floor_height, 0x15104634, uint32_t(FloatReg x, FloatReg z, float y, OutTo<float> out));

// -> 1 when the point lies outside the view volume. (Named view_cull_point by
// its own description; that name is the routine's at 0x15049440.)
GAME_ROUTINE(func_1510AEE0, 0x1510AEE0,
             uint32_t(Ptr matrix, float x, float y, float z, float near_distance, float far_distance, float side_x,
                      float side_y, OutOrNull edge_x, OutOrNull edge_y));

} // namespace game
