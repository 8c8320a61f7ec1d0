#pragma once
// The development display-list checker: it walks a finished list, follows
// the lists it calls through the segment table, and stops the game when a
// command is malformed, a list address is bad, lists nest too deep, or
// render state changes after drawing without a pipe sync. Beside it sit a
// walk over a range of a list that prints each command, and the per-command
// print routines, all empty in this game and reached through a table of
// game data.
#include "game/kit.h"

namespace game {

namespace dl_check_state {
inline constexpr vaddr segments = 0x800C6860;     // 16 words; 0xFFFFFFFF not set, segment 0 = 0
inline constexpr vaddr drawn = 0x800C68A0;        // byte: drawn since the last pipe sync
inline constexpr vaddr depth = 0x800C68A1;        // byte: nesting of called lists
inline constexpr vaddr last_image = 0x800848B0;   // the last texture image's address word
inline constexpr vaddr print_table = 0x800844B0;  // game data: a print routine per opcode byte
inline constexpr uint32_t segment_count = 16;
inline constexpr uint32_t unset_segment = 0xFFFFFFFF;
inline constexpr uint32_t deepest = 20;           // nested lists at which the check stops
inline constexpr uint32_t return_slots = 20;      // the range walk's return stack
} // namespace dl_check_state

// (list, end or 0 for "up to the end command"): a fresh segment table,
// then the walk.
RECOMP_FUNC void dl_check(uint8_t* rdram, recomp_context* ctx);
// (list, end or 0): the walk, recursive through called lists.
RECOMP_FUNC void func_150403C8(uint8_t* rdram, recomp_context* ctx);
// (address word) -> 1 when it is not a multiple of 8.
RECOMP_FUNC void dl_addr_misaligned(uint8_t* rdram, recomp_context* ctx);
// (command) -> 1 bad, 0 good: a vertex load, a triangle, a list call.
RECOMP_FUNC void dl_check_vertex(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dl_check_tri(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dl_check_call(uint8_t* rdram, recomp_context* ctx);
// (command): the print routines of the 20 commands before it to the 9
// after it.
RECOMP_FUNC void dl_error_dump(uint8_t* rdram, recomp_context* ctx);
// (first command, mark, last command): walks the range and the lists it
// calls, printing from the mark up to the last command.
RECOMP_FUNC void func_15040A78(uint8_t* rdram, recomp_context* ctx);

// The print routines, one per command kind, take the command's address and
// do nothing; they (with 0x15040D90, which the debug drawing also lists)
// and two empty routines without arguments are entered in the table
// dl_print_functions under func_ and their address.

} // namespace game
