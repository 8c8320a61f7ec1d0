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

// A fresh segment table, then the walk.
GAME_ROUTINE(dl_check, 0x15040350, void(Ptr list, PtrOrNull end));
// The walk, recursive through called lists.
GAME_ROUTINE(func_150403C8, 0x150403C8, void(Ptr list, PtrOrNull end));
// 1 when it is not a multiple of 8.
GAME_ROUTINE(dl_addr_misaligned, 0x1504072C, uint32_t(uint32_t word));
// 1 bad, 0 good: a vertex load, a triangle, a list call.
GAME_ROUTINE(dl_check_vertex, 0x15040754, uint32_t(Ptr command));
GAME_ROUTINE(dl_check_tri, 0x1504082C, uint32_t(Ptr command));
GAME_ROUTINE(dl_check_call, 0x150408CC, uint32_t(Ptr command));
// The print routines of the 20 commands before it to the 9 after it.
GAME_ROUTINE(dl_error_dump, 0x15040CC8, void(Ptr command));
// Walks the range and the lists it calls, printing from the mark up to the last command.
GAME_ROUTINE(func_15040A78, 0x15040A78, void(Ptr first, Ptr mark, Ptr last));

// The print routines, one per command kind, take the command's address and
// do nothing; they (with 0x15040D90, which the debug drawing also lists)
// and two empty routines without arguments are entered in the table
// dl_print_functions under func_ and their address.
#define GAME_DL_PRINT_ROUTINES(X)                                                                               \
    X(15040748) X(150407A8) X(150407B4) X(150407C0) X(150407CC) X(150407D8) X(150407E4) X(150407F0)         \
    X(150407FC) X(15040808) X(15040814) X(15040820) X(1504086C) X(15040878) X(15040884) X(15040890)         \
    X(1504089C) X(150408A8) X(150408B4) X(150408C0) X(150408F0) X(150408FC) X(15040908) X(15040914)         \
    X(15040920) X(1504092C) X(15040938) X(15040944) X(15040950) X(1504095C) X(15040968) X(15040974)         \
    X(15040980) X(1504098C) X(15040998) X(150409A4) X(150409B0) X(150409BC) X(150409C8) X(150409D4)         \
    X(150409E0) X(150409EC) X(150409F8) X(15040A04) X(15040A10) X(15040A1C) X(15040A28) X(15040A34)         \
    X(15040A40) X(15040A54) X(15040A60) X(15040A6C) X(15040D60) X(15040D6C) X(15040D78) X(15040D90)
#define GAME_DL_EMPTY_ROUTINES(X) X(150407A0) X(15040A4C)
#define GAME_DL_PRINT_ROUTINE(address) GAME_ROUTINE(func_##address, 0x##address, void(Ptr command));
#define GAME_DL_EMPTY_ROUTINE(address) GAME_ROUTINE(func_##address, 0x##address, void());
GAME_DL_PRINT_ROUTINES(GAME_DL_PRINT_ROUTINE)
GAME_DL_EMPTY_ROUTINES(GAME_DL_EMPTY_ROUTINE)
#undef GAME_DL_PRINT_ROUTINE
#undef GAME_DL_EMPTY_ROUTINE

} // namespace game
