#pragma once
// The game's one decompressor: a deflate decoder whose routines keep their
// state in registers from one routine to the next. Each routine is a thin
// adapter that loads the state registers, runs a step of one native decoder
// and stores the registers back, so the routines behave as a set whichever
// entry is called.
//
// State registers: s7 next source byte, gp bit buffer, fp bits in it, s6 the
// table area, f16 destination, f17 bytes written, f18 output limit, f19
// entries allocated in the area, f0/f1 the literal/length and distance code
// counts of a dynamic block. sp is the decoder's frame (inflate_frame_size).
#include "game/kit.h"

namespace game {

inline constexpr vaddr inflate_work_area = 0x8003809C;  // word: the callers' work area

namespace inflate_data {
inline constexpr vaddr bit_masks = 0x8002C0C0;       // 17 halfwords
inline constexpr vaddr length_bases = 0x8002C0E2;    // 31 halfwords
inline constexpr vaddr distance_bases = 0x8002C120;  // 30 halfwords
inline constexpr vaddr length_order = 0x8002C15C;    // 19 bytes
inline constexpr vaddr length_extra = 0x8002C16F;    // 31 bytes
inline constexpr vaddr distance_extra = 0x8002C18E;  // 30 bytes
inline constexpr vaddr fixed_tables = 0x8003BE90;
inline constexpr vaddr fixed_literal_root = 0x8003BE94;
inline constexpr vaddr fixed_distance_root = 0x8003C858;
inline constexpr uint32_t fixed_table_entries = 658;
// Entries of the callers' work area (8 KiB). A stream whose tables need more
// is refused rather than written past the area.
inline constexpr uint32_t work_area_entries = 2048;
inline constexpr uint32_t frame_size = 0xA88;
} // namespace inflate_data

// v0 = bytes written, 0 for a bad stream.
GAME_ROUTINE(inflate, 0x10006240, uint32_t(Ptr source, Out destination, Out work_area));
GAME_ROUTINE(inflate_fixed_tables_init, 0x1000709C, void());

// The inner routines: results 0 good, 1 bad data, 2 bad block type. The
// block routines take the decoder's state in the registers and address
// inflate_main's frame at the caller's sp.
GAME_ROUTINE(inflate_main, 0x1000625C, uint32_t(Ptr source, Out destination, Out work_area));
GAME_ROUTINE(inflate_all_blocks, 0x1000632C, uint32_t(CallerRegisters));
GAME_ROUTINE(inflate_next_block, 0x10006380, uint32_t(CallerRegisters));
GAME_ROUTINE(inflate_stored_block, 0x10006828, uint32_t(CallerRegisters));
GAME_ROUTINE(inflate_fixed_block, 0x1000692C, uint32_t(CallerRegisters));
GAME_ROUTINE(inflate_dynamic_block, 0x10006424, uint32_t(CallerRegisters));
// Lengths a u32 array; further in t7 extra bits, t8 table index out
// (halfword), t9 width in and out (word).
GAME_ROUTINE(inflate_table_build, 0x1000696C, uint32_t(Ptr lengths, uint32_t count, uint32_t symbols, Ptr bases));
GAME_ROUTINE(inflate_decode_block, 0x10006E00, uint32_t(Ptr literal_table, Ptr distance_table, uint32_t literal_width, uint32_t distance_width));

// Entries inside the routines above, each running the rest of its routine.
// The code-length loop of a dynamic block continues with t0 = lengths
// decoded so far and t1 = the previous length, the lengths in the frame.
GAME_ROUTINE(func_100062F0, 0x100062F0, void(CallerRegisters));
GAME_ROUTINE(func_10006418, 0x10006418, void());
GAME_ROUTINE(func_10006580, 0x10006580, uint32_t());
GAME_ROUTINE(func_10006750, 0x10006750, uint32_t());
GAME_ROUTINE(func_1000681C, 0x1000681C, void());
GAME_ROUTINE(func_10006B48, 0x10006B48, uint32_t(Ptr lengths, uint32_t count, uint32_t symbols, Ptr bases));
GAME_ROUTINE(func_10006C3C, 0x10006C3C, uint32_t(Ptr lengths, uint32_t count, uint32_t symbols, Ptr bases));
GAME_ROUTINE(func_10006C40, 0x10006C40, uint32_t(Ptr lengths, uint32_t count, uint32_t symbols, Ptr bases));
GAME_ROUTINE(func_10006CB8, 0x10006CB8, uint32_t(Ptr lengths, uint32_t count, uint32_t symbols, Ptr bases));
GAME_ROUTINE(func_10006CBC, 0x10006CBC, uint32_t(Ptr lengths, uint32_t count, uint32_t symbols, Ptr bases));
GAME_ROUTINE(func_10006D44, 0x10006D44, uint32_t(Ptr lengths, uint32_t count, uint32_t symbols, Ptr bases));
GAME_ROUTINE(func_10006D48, 0x10006D48, uint32_t(Ptr lengths, uint32_t count, uint32_t symbols, Ptr bases));
GAME_ROUTINE(func_10006D70, 0x10006D70, uint32_t(Ptr lengths, uint32_t count, uint32_t symbols, Ptr bases));
GAME_ROUTINE(func_10006D74, 0x10006D74, uint32_t(Ptr lengths, uint32_t count, uint32_t symbols, Ptr bases));
GAME_ROUTINE(func_10006DBC, 0x10006DBC, void());
GAME_ROUTINE(func_10006E2C, 0x10006E2C, uint32_t(Ptr literal_table, Ptr distance_table, uint32_t literal_width, uint32_t distance_width));
GAME_ROUTINE(func_10006E30, 0x10006E30, uint32_t(Ptr literal_table, Ptr distance_table, uint32_t literal_width, uint32_t distance_width));

} // namespace game
