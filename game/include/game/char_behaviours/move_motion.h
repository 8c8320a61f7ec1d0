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

GAME_ROUTINE(move_op_route_speed, 0x15075884, void());
GAME_ROUTINE(move_op_route_arrive, 0x15075AAC, void());
GAME_ROUTINE(move_op_route_jump, 0x1507602C, void());
GAME_ROUTINE(move_op_approach_type, 0x15076B94, void());
GAME_ROUTINE(move_op_random_hop, 0x15076E50, void());
GAME_ROUTINE(move_op_set_vertical, 0x15075C24, void());
GAME_ROUTINE(move_op_set_jump, 0x15075F6C, void());
GAME_ROUTINE(move_op_set_speed, 0x15076D04, void());
GAME_ROUTINE(move_op_jitter_or_min_speed, 0x15076FA8, void());
GAME_ROUTINE(move_op_face_yaw_target, 0x15076CB4, void());
GAME_ROUTINE(move_op_raise, 0x1507659C, void());
GAME_ROUTINE(move_op_set_draw_offset, 0x15076F78, void());
GAME_ROUTINE(move_op_set_turn_rate, 0x150763B0, void());
// Operations that stand in the table for instructions that do nothing.
GAME_ROUTINE(move_op_nothing, 0x15076600, void());
GAME_ROUTINE(move_op_nothing_b, 0x15076760, void());
GAME_ROUTINE(move_op_nothing_c, 0x15076E48, void());
GAME_ROUTINE(move_op_nothing_d, 0x1507735C, void());

} // namespace game
