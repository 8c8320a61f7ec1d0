#pragma once
// Move operations that decide: tests of the current character, its target,
// the player and the game that jump within the script or switch moves, and
// the general condition test they share.
#include "game/char_behaviours/behaviour_frame.h"

// Rows (name, address).
#define GAME_MOVE_BRANCHES(X)                                 \
    X(move_op_if_player_test, 0x1507900C)                     \
    X(move_op_switch_if_player_test, 0x1507903C)              \
    X(move_op_if_self_test, 0x15079090)                       \
    X(move_op_switch_if_self_test, 0x150790C4)                \
    X(move_op_if_near_player_or_target, 0x150779D4)           \
    X(move_op_if_anyone_near, 0x15078074)                     \
    X(move_op_if_target_distance, 0x1507839C)                 \
    X(move_op_if_route_point_near, 0x150781F4)                \
    X(move_op_if_current_point_near, 0x150798F8)              \
    X(move_op_jump, 0x15078520)                               \
    X(move_op_if_target_gone, 0x1507813C)                     \
    X(move_op_if_id, 0x150782E8)                              \
    X(move_op_if_target_anim_time, 0x1507879C)                \
    X(move_op_if_251, 0x15078890)                             \
    X(move_op_if_target_251, 0x15078900)                      \
    X(move_op_if_below, 0x1507911C)                           \
    X(move_op_id_reaction_or_if_busy, 0x150796CC)             \
    X(move_op_if_facing_window, 0x1507A620)                   \
    X(move_op_if_buttons, 0x1507A71C)                         \
    X(move_op_if_room, 0x1507A774)                            \
    X(move_op_if_health, 0x1507A838)                          \
    X(move_op_if_player_owned_or_multiplayer, 0x1507A8A8)     \
    X(move_op_if_target_type, 0x1507A8EC)                     \
    X(move_op_if_player_value_75, 0x1507B5C4)                 \
    X(move_op_if_target_unavailable, 0x1507B7E8)              \
    X(move_op_if_multiplayer, 0x1507B8F4)                     \
    X(move_op_if_route_word, 0x1507B974)

namespace game {

namespace move_branches {
inline constexpr vaddr byte_angle_factor = 0x8009A198;  // float, game data: radians to 256 steps
inline constexpr vaddr pad_records = 0x800BE748;        // four, 6 bytes each, the buttons first
inline constexpr uint32_t pad_record_size = 6;
inline constexpr vaddr selector_14_byte = 0x800BE9EC;
inline constexpr uint8_t selectors = 19;
} // namespace move_branches

GAME_MOVE_BRANCHES(GAME_MOVE_OP_DECLARE)

// v0 = 1 when the value op2 selects of that character stands in the
// relation op1 to op3 (signed); selectors past the table give 0.
GAME_ROUTINE(func_15078A60, 0x15078A60, uint32_t(uint8_t slot));
GAME_ROUTINE(pad_buttons, 0x1507A6FC, uint16_t(uint32_t pad));

} // namespace game
