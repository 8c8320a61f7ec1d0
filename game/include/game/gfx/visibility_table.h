#pragma once
// The room's precomputed visibility table: one row of bits per region of
// set 0's tree (one bit per tree node), stored as one bit stream of
// prefix-coded bytes. The set-up builds the decoding tree and an index of
// where each row's code begins, so that a view's row can be decoded alone
// whenever the view moves into another region.
//
// Both routines keep their state in registers across internal entries;
// each entry continues its routine from the registers listed with it and
// runs it to its end.
#include "game/kit.h"

namespace game {

inline constexpr vaddr visibility_stream = 0x800BE5D0;     // coded rows, or 0: no table
inline constexpr vaddr visibility_rows = 0x800BE5D4;       // VisibilityRowRecord per row
inline constexpr vaddr visibility_code_tree = 0x800BE5D8;  // CodeTreeNode array

// CodeTreeNode, 6 bytes; the root at offset 0.
namespace code_tree_node {
inline constexpr uint32_t size = 6;
inline constexpr uint32_t value = 0;      // s16: -1 inner, else the byte value
inline constexpr uint32_t children = 2;   // s16 per bit: offset from the tree start, 0 none
} // namespace code_tree_node

// VisibilityRowRecord, 4 bytes: the stream byte being read when the row
// begins (-1 before the first) and its bits not yet read.
namespace visibility_row {
inline constexpr uint32_t size = 4;
inline constexpr uint32_t byte_index = 0;  // s16
inline constexpr uint32_t bits_left = 2;   // s16, 0..7
} // namespace visibility_row

// Code table: a size word (bytes for the tree), then per byte value an
// 8-byte entry: the code (right-aligned), its length in bits (0: unused).
namespace code_table {
inline constexpr uint32_t tree_bytes = 0;
inline constexpr uint32_t entries = 4;
inline constexpr uint32_t entry_size = 8;
} // namespace code_table

// Saves s0-s7 and ra in a 0x58-byte frame (s0-s7 as doublewords from +0x10, ra
// at +0x50) and keeps its arguments in the caller's home slots (+0x58..+0x64).
// Rows or symbols below 1, a code table whose tree outgrows the block its size
// word asks for, or a stream that leads off the tree or out of console RAM give
// the room no visibility table (visibility_stream 0). A code that shares its
// whole length with one the tree holds (the table is not prefix-free) is
// dropped.
GAME_ROUTINE(visibility_table_build, 0x150183D0, void(int32_t symbols, int32_t rows, Ptr stream, Ptr table));
// Inside the index pass, with the frame open: s0 the next row record, s1
// rows left (the current included), s2 symbols left in the row, s3 the
// stream byte index, s5 its bits not yet read, s6 that byte, s7 the current
// code-tree node.
GAME_ROUTINE(visibility_table_build_row, 0x1501845C, void());
GAME_ROUTINE(visibility_table_build_symbol, 0x1501846C, void());
GAME_ROUTINE(visibility_table_build_step, 0x15018470, void());
GAME_ROUTINE(visibility_table_build_next, 0x150184B8, void());

// a3 = code table; ra kept in s4, returns through it. Uses s0-s4 unsaved;
// sets visibility_code_tree. v0 = 1 when the table was refused (its tree
// outgrew its block), else 0.
GAME_ROUTINE(code_tree_build, 0x15018500, uint32_t(uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, Ptr table));
// Inside the tree build: s0 the table entry of symbol s1, s2 the code bit
// being placed, s3 the current node, s4 the return address, t4 the depth d
// of the comparison with a leaf met on the path, t5 the next free node, t6
// the end of the tree's block, a3 the code table.
GAME_ROUTINE(code_tree_build_symbol, 0x15018548, void(uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, Ptr table));
GAME_ROUTINE(code_tree_build_bit, 0x1501855C, void(uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, Ptr table));
GAME_ROUTINE(code_tree_build_split, 0x150185D4, void(uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, Ptr table));
GAME_ROUTINE(code_tree_build_push, 0x1501863C, void(uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, Ptr table));
GAME_ROUTINE(code_tree_build_fork_done, 0x150186A0, void(uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, Ptr table));
GAME_ROUTINE(code_tree_build_next, 0x150186B0, void(uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, Ptr table));

} // namespace game
