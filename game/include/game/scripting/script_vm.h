#pragma once
// The script machine: cartridge byte code run from an entry point to its end
// in one call. Instructions are 16-bit words naming up to three memory
// operands (stack frame, data block, static block, immediate or the result
// cell); handlers and natives sit in game-data tables by console address.
// The entry loops on the fetch routine, which enters each opcode's handler
// through its table slot; both return before the next instruction, so a run
// of any length keeps a flat native stack. Natives are real calls.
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

// Runs the script from entry 0-4 to the end of the run.
GAME_ROUTINE(func_150ADAF0, 0x150ADAF0, void(Ptr header, int32_t entry));
// One instruction of the innermost run: fetch, operands, handler.
GAME_ROUTINE(script_vm_step, 0x150ADBC4, void());

// Handlers: each acts on the operands the innermost run's fetch decoded.
GAME_ROUTINE(script_op_add, 0x150ADE24, void());
GAME_ROUTINE(script_op_sub, 0x150ADE30, void());
GAME_ROUTINE(script_op_mul, 0x150ADE3C, void());
GAME_ROUTINE(script_op_div, 0x150ADE4C, void());
GAME_ROUTINE(script_op_rem, 0x150ADE5C, void());
GAME_ROUTINE(script_op_neg, 0x150ADE6C, void());
GAME_ROUTINE(script_op_lnot, 0x150ADE78, void());
GAME_ROUTINE(script_op_not, 0x150ADE88, void());
GAME_ROUTINE(script_op_and, 0x150ADE94, void());
GAME_ROUTINE(script_op_or, 0x150ADEA0, void());
GAME_ROUTINE(script_op_xor, 0x150ADEAC, void());
GAME_ROUTINE(script_op_shl, 0x150ADEB8, void());
GAME_ROUTINE(script_op_sar, 0x150ADEC4, void());
GAME_ROUTINE(script_op_load_index, 0x150ADED0, void());
GAME_ROUTINE(script_op_store_index, 0x150ADEE4, void());
GAME_ROUTINE(script_op_move, 0x150ADEF4, void());
GAME_ROUTINE(script_op_jump, 0x150ADEFC, void());
GAME_ROUTINE(script_op_jump_if_zero, 0x150ADF08, void());
GAME_ROUTINE(script_op_jump_if_nonzero, 0x150ADF1C, void());
GAME_ROUTINE(script_op_lt, 0x150ADF30, void());
GAME_ROUTINE(script_op_gt, 0x150ADF3C, void());
GAME_ROUTINE(script_op_le, 0x150ADF48, void());
GAME_ROUTINE(script_op_ge, 0x150ADF58, void());
GAME_ROUTINE(script_op_eq, 0x150ADF68, void());
GAME_ROUTINE(script_op_ne, 0x150ADF78, void());
GAME_ROUTINE(script_op_push, 0x150ADF88, void());
GAME_ROUTINE(script_op_call, 0x150ADFBC, void());
GAME_ROUTINE(script_op_enter, 0x150AE040, void());
GAME_ROUTINE(script_op_return_value, 0x150AE054, void());
GAME_ROUTINE(script_op_return, 0x150AE070, void());
GAME_ROUTINE(script_op_end, 0x150AE0AC, void());

// Natives -> s32.
GAME_ROUTINE(script_native_random, 0x150AE194, int32_t(Ptr args));
GAME_ROUTINE(script_native_half_ticks, 0x150AE1B0, int32_t(Ptr args));
GAME_ROUTINE(script_native_fixed_mul, 0x150AE1C0, int32_t(Ptr args));
GAME_ROUTINE(script_native_fixed_div, 0x150AE1DC, int32_t(Ptr args));
GAME_ROUTINE(script_native_count_up, 0x150AE1F4, int32_t(Ptr args));
GAME_ROUTINE(script_native_count_down, 0x150AE234, int32_t(Ptr args));
// Ends the innermost run from any depth of native calls; does not return.
GAME_ROUTINE(script_native_abort, 0x150AE280, void());

} // namespace game
