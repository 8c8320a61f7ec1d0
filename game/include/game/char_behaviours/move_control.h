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

// (n): pass n instructions, or (n >= 0xF7) continue after marker n.
RECOMP_FUNC void move_script_skip(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_step_flags_apply(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_step_begin(uint8_t* rdram, recomp_context* ctx);
// A step towards a route point: op1 the point, 255 a random one, 254 a
// random one other than the previous.
RECOMP_FUNC void move_route_step_begin(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_route_step_k10(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_route_step_k5(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k1(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k1b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k14(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k2(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k3(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k9(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k10(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k12(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k15(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k16(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_mode2(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k6(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_step_k6_mode1(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_if_random(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_if_not_hit(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_if_route_point(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_if_route_offset(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_if_target_facing(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_if_target_slow(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_if_at_goal(uint8_t* rdram, recomp_context* ctx);
// Picks the nearest character ahead within op0 x 8 and switches to move op3;
// op2 non-zero gives the picked one that move.
RECOMP_FUNC void move_op_pick_target(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_goto_move(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_target_picked(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_wait_landed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_remove_self_long(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_remove_self(uint8_t* rdram, recomp_context* ctx);

} // namespace game
