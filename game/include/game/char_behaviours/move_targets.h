#pragma once
// Move operations that make characters act on each other: choosing the
// target, starting moves on other characters, commands to a subject
// character or the first owned one, and acting with or towards the target.
#include "game/char_behaviours/behaviour_frame.h"
#include "game/scripting/level_entity.h"

// Rows (name, address).
#define GAME_MOVE_TARGETS(X)                             \
    X(move_op_choose_target, 0x15077C38)                 \
    X(move_op_target_by_id, 0x15078358)                  \
    X(move_op_target_random_of_type, 0x1507A2F8)         \
    X(move_op_target_restore, 0x1507A3B4)                \
    X(move_op_start_move_of_type, 0x15077BB4)            \
    X(move_op_start_move_of_picked, 0x15079334)          \
    X(move_op_start_move_of_id, 0x1507965C)              \
    X(move_op_child_command, 0x1507B058)                 \
    X(func_15079B30, 0x15079B30)                         \
    X(move_op_sync_target_anim, 0x15078A08)              \
    X(move_op_leap_to_target, 0x15079570)                \
    X(move_op_set_owner, 0x1507A984)                     \
    X(move_op_entity_hit_repeat, 0x15079228)

namespace game {

namespace move_targets {
inline constexpr vaddr choose_start_distance = 0x8009A148;  // float, game data
inline constexpr vaddr level_entities = 0x800D3098;         // word: 52-byte records
} // namespace move_targets

GAME_MOVE_TARGETS(GAME_MOVE_OP_DECLARE)
// v0 = the yaw from that character to the base of the current
// character's route; 0 without a route.
GAME_ROUTINE(route_base_yaw_from, 0x15079A98, uint32_t(uint32_t slot));

} // namespace game
