#pragma once
// Move operations that turn the current character, begin timed steps, copy
// the player's heading and speed onto followers, and hold the script until
// the character stands on the ground.
#include "game/kit.h"

namespace game {

namespace move_facing {
inline constexpr vaddr time_scale_table = 0x800D1898;       // floats set by a game script command
inline constexpr vaddr yaw_units_per_radian = 0x8009A20C;   // float, game data
inline constexpr vaddr follow_speed_factor = 0x8009A1E4;    // float, game data
inline constexpr float follow_min_step_speed = 5.0f;
inline constexpr uint32_t following = 0x40;                 // in the state flags
} // namespace move_facing

// The yaw command: op2 chooses what the facing or its target becomes.
GAME_ROUTINE(func_1507AA48, 0x1507AA48, void());
GAME_ROUTINE(move_op_yaw_from_base, 0x1507B040, void());
// Faces the current route point, turning with a step when the turn is large.
GAME_ROUTINE(move_op_face_route_point, 0x15077F64, void());
// Spreads the remaining turn over op0 steps.
GAME_ROUTINE(move_op_turn_rate_for, 0x1507ADE0, void());
GAME_ROUTINE(move_op_set_turn_rates, 0x1507ACE0, void());
GAME_ROUTINE(move_op_route_step_k11, 0x150779A8, void());
GAME_ROUTINE(move_op_step_k17, 0x1507B7BC, void());
GAME_ROUTINE(move_op_step_k1_random, 0x1507A2A4, void());
GAME_ROUTINE(move_op_wait, 0x1507A210, void());
GAME_ROUTINE(move_op_step_player_speed, 0x15079880, void());
GAME_ROUTINE(move_op_speed_from_player, 0x1507A164, void());
GAME_ROUTINE(move_op_follow_player, 0x15079FBC, void());
GAME_ROUTINE(move_op_set_time_scale, 0x15079F24, void());
GAME_ROUTINE(move_op_wait_landed_5, 0x1507B6E0, void());
GAME_ROUTINE(move_op_wait_ground_weapon, 0x1507B630, void());

} // namespace game
