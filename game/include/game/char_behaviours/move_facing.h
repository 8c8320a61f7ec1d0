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
RECOMP_FUNC void func_1507AA48(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_yaw_from_base(uint8_t* rdram, recomp_context* ctx);
// Faces the current route point, turning with a step when the turn is large.
RECOMP_FUNC void move_op_face_route_point(uint8_t* rdram, recomp_context* ctx);
// Spreads the remaining turn over op0 steps.
RECOMP_FUNC void move_op_turn_rate_for(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_set_turn_rates(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_route_step_k11(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k17(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k1_random(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_wait(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_player_speed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_speed_from_player(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_follow_player(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_set_time_scale(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_wait_landed_5(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_wait_ground_weapon(uint8_t* rdram, recomp_context* ctx);

} // namespace game
