#pragma once
// The world pass of one view: a walk over set 0's region tree that marks the
// world triangles the view can see (per-triangle visibility bytes, and per
// node a "seen by view n" bit in the high y word), then a copy of the world
// display list into the frame's list that keeps only visible triangle
// commands and the state they need (the compaction). Which nodes a view may
// skip outright comes from its row of the room's visibility table, decoded
// into "hidden from view n" bits of the nodes' low y words.
//
// The routines are hand-written: their state lives in registers across
// internal entries, each of which continues the routine from the registers
// listed with it and runs it to its end.
#include "game/kit.h"

namespace game {

// world_dl_build_visible's console frame (0x1E8 bytes): s0-s7 as
// doublewords from +0x10, ra at +0x50, f20-f30 (even) from +0x58, the held
// state of the compaction from +0x88 (24 commands) and the last written
// state from +0x148 (20 commands); a command of 0 is "none".
namespace world_walk_frame {
inline constexpr uint32_t size = 0x1E8;
inline constexpr uint32_t held = 0x88;
inline constexpr uint32_t last = 0x148;
// Held slots, 8 bytes each.
inline constexpr uint32_t held_vertex = 0, held_other_mode = 1, held_texture = 2, held_combine = 3,
                          held_texel_image = 4, held_set_tile = 5, held_tile_size = 13, held_block_load = 21,
                          held_palette_image = 22, held_palette_load = 23, held_slots = 24;
// Last written slots.
inline constexpr uint32_t last_other_mode = 0, last_texture = 1, last_combine = 2, last_texture_image = 3,
                          last_set_tile = 4, last_tile_size = 12, last_slots = 20;
} // namespace world_walk_frame

// Pending flags of the compaction (register s5).
namespace compact_flag {
inline constexpr uint32_t vertex = 0x01, block_load = 0x02, other_mode = 0x04, combine = 0x08, texture = 0x10,
                          tiles = 0x20;
} // namespace compact_flag

// mask: 1 << view. -> the output pointer after the compacted world list (its
// end command is not copied). Needs the active set's tree (set 0).
GAME_ROUTINE(world_dl_build_visible, 0x150A5378, Ptr(Ptr world, Out output, Ptr matrix, uint32_t not_read_a, uint32_t not_read_b, uint32_t mask));
// The walk, with the frame open: s0 the world list, a1 the output, s2 the
// view mask, s3 the node, s4 1 while corners are tested, s5 the end of the
// wholly visible subtree taken without tests, s6 and s7 the visibility
// bytes' start and end; f20, f22, f24, f26 = m0, m4, m8, m12, f1, f3, f5,
// f7 = m1, m5, m9, m13, f2, f4, f6, f8 = m2, m6, m10, m14, f28 = -cone x,
// f27 = -cone y, f29 = far z. _leaf_list also takes t5 (the next list
// byte) and t6 (the running index); the hide entries t7 (the node to clear),
// t8 (the node after the rejected subtree, 0 for the tree's end) and, for
// _hide_next, t9 (t7's high y word as loaded).
GAME_ROUTINE(region_walk_node, 0x150A547C, void());
GAME_ROUTINE(region_walk_leaf_list, 0x150A55BC, void());
GAME_ROUTINE(region_walk_hide_subtree, 0x150A560C, void());
GAME_ROUTINE(region_walk_hide_next, 0x150A5610, void());
// The walk's corner test, on the walk's registers (no argument register is
// set or poisoned by the call): t0, t1, t2 = a world point (integers); the
// matrix and cone registers as above, f0 = 0 -> t3 = its outcode (0x10
// beyond far, else 0x20 behind the eye; 0x08 left / 0x02 right, 0x01 below /
// 0x04 above).
GAME_ROUTINE(view_corner_outcode, 0x150A5AB8, void(CallerRegisters));

// The compaction, with the frame open: s0 the source command, a1 the
// output, s4 the block-load mark, s5 the pending flags, s6 the visibility
// cursor, s7 the visibility bytes' end, t0 and t1 the current command's
// words (the opcode entries process it, then go on with the next). Each
// ends through compact_end: v0 = the output pointer after the last command.
GAME_ROUTINE(compact_next_command, 0x150A579C, Ptr(CallerRegisters));
GAME_ROUTINE(compact_emit_current, 0x150A5790, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(compact_emit_loaded, 0x150A5798, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(compact_four_triangles, 0x150A576C, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(compact_one_triangle, 0x150A5740, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(compact_two_triangles, 0x150A5708, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(compact_vertex, 0x150A593C, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(compact_load_block, 0x150A5948, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(compact_other_mode, 0x150A595C, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(compact_combine, 0x150A5978, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(compact_texture_image, 0x150A5994, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(compact_set_tile, 0x150A59B8, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(compact_tile_size, 0x150A59EC, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(compact_texture, 0x150A5A20, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(compact_load_palette, 0x150A5A40, Ptr(uint32_t not_read_a, Out output));
// Closes the frame; v0 = a1.
GAME_ROUTINE(compact_end, 0x150A5A48, Ptr(CallerRegisters));
// Writes the held state (in the frame at sp) at a1 and advances it, then
// clears the held state and s5. Writes stop at the frame list's end.
GAME_ROUTINE(dl_state_flush, 0x150A5828, void(uint32_t not_read_a, Out output));

// Sets bit n of every node's low y word from view n's row of the visibility
// table (camera_regions[n]). Does nothing without a tree, a table, or for a
// row the table does not have.
GAME_ROUTINE(region_visibility_decode, 0x150A6760, void(int32_t view));
// Inside the decode: a0 the view, t0 the node, t1 the bit counter (0..7),
// t2 the symbol, t3 the stream byte index, t4 its bits not yet read, t5
// that byte, t6 the code-tree node (_symbol), t7 the symbols left in the
// row.
GAME_ROUTINE(region_visibility_node, 0x150A67C8, void(CallerRegisters));
GAME_ROUTINE(region_visibility_symbol, 0x150A67D0, void(uint32_t view));

} // namespace game
