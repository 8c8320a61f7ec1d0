#pragma once
// The script machine: cartridge byte code run from an entry point to its end
// in one call. Instructions are 16-bit words naming up to three memory
// operands (stack frame, data block, static block, immediate or the result
// cell); handlers and natives sit in game-data tables by console address.
// The fetch and the handlers run as one native loop, so a run of any length
// keeps a flat native stack; natives are real calls.
#include "game/record_view.h"

namespace game {

namespace script_vm {
inline constexpr vaddr arg_count = 0x800D3840;     // s32: words pushed for the current native or command
inline constexpr vaddr push_count = 0x800D3844;    // s32: pushes since the last call, return or entry
inline constexpr vaddr result = 0x800D3848;        // s32: natives' and subroutines' results
inline constexpr vaddr unwind_sp = 0x800D3858;     // console sp of the latest entry's frame
inline constexpr vaddr stack_bottom = 0x800D3860;
inline constexpr vaddr stack_top = 0x800D505C;     // grows down from here
inline constexpr vaddr op_arity = 0x80087358;      // game data: u8 per opcode
inline constexpr vaddr handlers = 0x80088628;      // game data: 31 handler addresses
inline constexpr vaddr natives = 0x800886A4;       // game data: native addresses by number
inline constexpr vaddr frame_half_ticks = 0x800BE9A0;
inline constexpr uint32_t handler_count = 31;
inline constexpr uint32_t native_count = 31;       // the natives' table ends where other game data starts
inline constexpr uint16_t long_immediate = 0x40;
} // namespace script_vm

// The 32-byte header at the start of every script image.
#define GAME_SCRIPT_HEADER_FIELDS(X)                                                    \
    X(id_flags, 0x00, uint16_t, 1)     /* bits 0-9 id, 10-15 flags */                   \
    X(room, 0x02, uint16_t, 1)         /* room at load time */                          \
    X(size, 0x04, uint16_t, 1)         /* image size; the whole block once loaded */    \
    X(data_size, 0x06, uint16_t, 1)                                                     \
    X(static_offset, 0x08, uint16_t, 1)                                                 \
    X(data_offset, 0x0A, uint16_t, 1)                                                   \
    X(entries, 0x0E, uint16_t, 4)      /* code offsets of entries 1 to 4 */             \
    X(next, 0x18, uint32_t, 1)                                                          \
    X(prev, 0x1C, uint32_t, 1)

namespace script_header {
inline constexpr uint32_t size_bytes = 0x20;  // entry 0's code follows
inline constexpr uint16_t id_bits = 0x03FF;
GAME_SCRIPT_HEADER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SCRIPT_HEADER_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace script_header

// (header, entry 0-4): runs the script from that entry to the end of the run.
RECOMP_FUNC void func_150ADAF0(uint8_t* rdram, recomp_context* ctx);
// One instruction of the innermost run: fetch, operands, handler.
RECOMP_FUNC void script_vm_step(uint8_t* rdram, recomp_context* ctx);

// Handlers: each acts on the operands the innermost run's fetch decoded.
RECOMP_FUNC void script_op_add(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_sub(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_mul(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_div(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_rem(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_neg(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_lnot(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_not(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_and(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_or(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_xor(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_shl(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_sar(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_load_index(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_store_index(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_move(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_jump(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_jump_if_zero(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_jump_if_nonzero(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_lt(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_gt(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_le(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_ge(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_eq(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_ne(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_push(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_call(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_enter(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_return_value(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_return(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_op_end(uint8_t* rdram, recomp_context* ctx);

// Natives: (pointer to the argument words) -> s32.
RECOMP_FUNC void script_native_random(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_native_half_ticks(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_native_fixed_mul(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_native_fixed_div(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_native_count_up(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_native_count_down(uint8_t* rdram, recomp_context* ctx);
// Ends the innermost run from any depth of native calls; does not return.
RECOMP_FUNC void script_native_abort(uint8_t* rdram, recomp_context* ctx);

} // namespace game
