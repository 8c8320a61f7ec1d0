#pragma once
// Move-script control: skips and jumps, the beginning of a timed move step,
// switches of move, waits and self-removal. All act on the current
// character with the operand bytes of the instruction being run.
#include "game/kit.h"

namespace game {

namespace move_control {
inline constexpr vaddr placement_route_counts = 0x800D2108;  // word: entry count byte per placement
inline constexpr uint8_t random_point = 255;
inline constexpr uint8_t random_other_point = 254;
inline constexpr uint8_t no_goal = 255;
inline constexpr uint32_t at_goal_flag = 0x800;  // in the alert flags
} // namespace move_control

// Passes n instructions, or (n >= 0xF7) continues after marker n.
GAME_ROUTINE(move_script_skip, 0x15075400, void(uint8_t n));
GAME_ROUTINE(move_step_flags_apply, 0x15075498, void());
GAME_ROUTINE(move_step_begin, 0x15075548, void());
// A step towards a route point: op1 the point, 255 a random one, 254 a
// random one other than the previous.
GAME_ROUTINE(move_route_step_begin, 0x15075650, void());
GAME_ROUTINE(move_op_route_step_k10, 0x15075B8C, void());
GAME_ROUTINE(move_op_route_step_k5, 0x150761C8, void());
GAME_ROUTINE(move_op_step_k1, 0x15075CA0, void());
GAME_ROUTINE(move_op_step_k1b, 0x15075DC8, void());
GAME_ROUTINE(move_op_step_k14, 0x15075D38, void());
GAME_ROUTINE(move_op_step_k2, 0x15075E6C, void());
GAME_ROUTINE(move_op_step_k3, 0x15075F40, void());
GAME_ROUTINE(move_op_step_k9, 0x15075D9C, void());
GAME_ROUTINE(move_op_step_k10, 0x15075B60, void());
GAME_ROUTINE(move_op_step_k12, 0x15075D64, void());
GAME_ROUTINE(move_op_step_k15, 0x15075D0C, void());
GAME_ROUTINE(move_op_step_k16, 0x15075CCC, void());
GAME_ROUTINE(move_op_step_mode2, 0x15075BB8, void());
GAME_ROUTINE(move_op_step_k6, 0x150761F4, void());
GAME_ROUTINE(move_op_step_k6_mode1, 0x15076220, void());
GAME_ROUTINE(move_op_if_random, 0x15075EB4, void());
GAME_ROUTINE(move_op_if_not_hit, 0x15076340, void());
GAME_ROUTINE(move_op_if_route_point, 0x15075A50, void());
GAME_ROUTINE(move_op_if_route_offset, 0x15075938, void());
GAME_ROUTINE(move_op_if_target_facing, 0x150767F4, void());
GAME_ROUTINE(move_op_if_target_slow, 0x150770E4, void());
GAME_ROUTINE(move_op_if_at_goal, 0x150774B4, void());
// Picks the nearest character ahead within op0 x 8 and switches to move op3;
// op2 non-zero gives the picked one that move.
GAME_ROUTINE(move_op_pick_target, 0x150768DC, void());
GAME_ROUTINE(move_op_goto_move, 0x15075DE8, void());
GAME_ROUTINE(move_op_target_picked, 0x15076B5C, void());
GAME_ROUTINE(move_op_wait_landed, 0x150766D0, void());
GAME_ROUTINE(move_op_remove_self_long, 0x15076CCC, void());
GAME_ROUTINE(move_op_remove_self, 0x15076F40, void());

} // namespace game
