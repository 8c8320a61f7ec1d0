#pragma once
// Move-script control: skips and jumps, the beginning of a timed move step,
// switches of move, waits and self-removal. All act on the current
// character with the operand bytes of the instruction being run.
#include "game/kit.h"

namespace game {

// (n): pass n instructions, or (n >= 0xF7) continue after marker n.
RECOMP_FUNC void move_script_skip(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_step_flags_apply(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_step_begin(uint8_t* rdram, recomp_context* ctx);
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
RECOMP_FUNC void move_op_goto_move(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_target_picked(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_wait_landed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_remove_self_long(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void move_op_remove_self(uint8_t* rdram, recomp_context* ctx);

} // namespace game
