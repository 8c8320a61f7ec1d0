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
GAME_ROUTINE(dl_check, 0x15040350, uint32_t(uint32_t list, uint32_t end));
// (list, end or 0): the walk, recursive through called lists.
GAME_ROUTINE(func_150403C8, 0x150403C8, uint32_t(uint32_t a0, uint32_t a1));
// (address word) -> 1 when it is not a multiple of 8.
GAME_ROUTINE(dl_addr_misaligned, 0x1504072C, uint32_t(uint32_t a0));
// (command) -> 1 bad, 0 good: a vertex load, a triangle, a list call.
GAME_ROUTINE(dl_check_vertex, 0x15040754, uint32_t(Ptr a0));
GAME_ROUTINE(dl_check_tri, 0x1504082C, uint32_t(Ptr a0));
GAME_ROUTINE(dl_check_call, 0x150408CC, uint32_t(Ptr a0));
// (command): the print routines of the 20 commands before it to the 9
// after it.
GAME_ROUTINE(dl_error_dump, 0x15040CC8, void(uint32_t faulty));
// (first command, mark, last command): walks the range and the lists it
// calls, printing from the mark up to the last command.
GAME_ROUTINE(func_15040A78, 0x15040A78, void(uint32_t first, uint32_t mark, uint32_t last));

// The print routines, one per command kind, take the command's address and
// do nothing; they (with 0x15040D90, which the debug drawing also lists)
// and two empty routines without arguments are entered in the table
// dl_print_functions under func_ and their address.

} // namespace game
