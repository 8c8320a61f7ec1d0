#pragma once
// Move operations that prepare how the current character moves during a move
// step: speeds and flight times from its route, jumps, hops, approaches, and
// its vertical motion, speed, facing, drawing offset and turn rate.
#include "game/kit.h"

namespace game {

namespace move_motion {
inline constexpr vaddr short_jump_speed_factor = 0x8009A140;  // float, game data
inline constexpr float shortest_flight = 12.0f;
inline constexpr float arrival_reach = 40.0f;
inline constexpr uint8_t placement_turn_rate = 128;
inline constexpr uint32_t placement_turn_rate_byte = 0x0F;  // in the RoomPlacement
} // namespace move_motion

RECOMP_FUNC void move_op_route_speed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_route_arrive(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_route_jump(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_approach_type(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_random_hop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_set_vertical(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_set_jump(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_set_speed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_jitter_or_min_speed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_face_yaw_target(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_raise(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_set_draw_offset(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_set_turn_rate(uint8_t* rdram, recomp_context* ctx);
// Operations that stand in the table for instructions that do nothing.
RECOMP_FUNC void move_op_nothing(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_nothing_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_nothing_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_nothing_d(uint8_t* rdram, recomp_context* ctx);

} // namespace game
