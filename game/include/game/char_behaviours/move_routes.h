#pragma once
// Move operations on routes and room markers: choosing and stepping route
// points, changing the route's range and direction, writing points near the
// target or the player, and roaming the room's marker graph.
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/field_writes.h"

// Rows (name, address, writes...) of operations that only copy operands.
#define GAME_MOVE_ROUTE_WRITERS(X)                                                          \
    X(move_op_set_route_point, 0x15077DA0, u8(0x21E, From::op0))                           \
    X(move_op_set_route_range, 0x1507ACB0, u8(0x220, From::op0), u8(0x21F, From::op1))

// Rows (name, address).
#define GAME_MOVE_ROUTES(X)                              \
    X(move_op_marker_route_step, 0x15077508)             \
    X(move_op_route_point_next, 0x150778F0)              \
    X(move_op_place_at_route_point, 0x15077DBC)          \
    X(move_op_route_offset, 0x1507A528)                  \
    X(move_op_set_route_coord, 0x1507A100)               \
    X(move_op_route_point_near_target, 0x15078544)       \
    X(move_op_route_point_near_player, 0x150793D8)       \
    X(move_op_become_type_3a, 0x15079790)                \
    X(move_op_set_placement_word, 0x15079A58)

namespace game {

namespace move_routes {
inline constexpr vaddr placement_timers = 0x800D2110;  // word: a 16-bit value per placement
inline constexpr uint8_t keep_point = 0xFA;
inline constexpr uint8_t roam = 1;
inline constexpr float near_player_reach = 550.0f;
inline constexpr int32_t player_centre_limit = 1180;
inline constexpr int32_t near_player_limit = 1200;
inline constexpr uint8_t scattered_type = 0x3A;
} // namespace move_routes

GAME_MOVE_ROUTE_WRITERS(GAME_FIELD_WRITER_DECLARE)
GAME_MOVE_ROUTES(GAME_MOVE_OP_DECLARE)

} // namespace game
