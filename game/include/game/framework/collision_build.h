#pragma once
// The room's collision, built at every transition from the display lists it
// draws: the triangles of set 0 (the world list), set 1 (geometry group 3)
// and set 2 (the level objects' lists) with their bounds, carved from one
// arena; a square tree over each set (set 2's a single leaf) in one node
// pool; the triangle visibility bytes of the world walk and the room's
// visibility table. Both the arena and the pool are sized per room by game
// data; a room whose data outgrows them stops the game with
// DB_HITPOLY_INIT_INC_MAX_TRI_SPACE or ..._MAX_TREE_SPACE.
#include "game/kit.h"

namespace game {

namespace collision_build {
inline constexpr vaddr arena_cursor = 0x800B0DC0;
inline constexpr vaddr arena_base = 0x800B0DC4;
inline constexpr vaddr arena_end = 0x800B0DC8;
inline constexpr vaddr node_count = 0x800B0DCC;      // nodes made so far, all sets
inline constexpr vaddr leaf_count = 0x800B0DD0;      // leaves made so far, all sets
inline constexpr vaddr min_half = 0x800B0DD4;        // word: 512
inline constexpr vaddr leaf_limit = 0x800B0DD8;      // u16: 10 triangles
inline constexpr vaddr pool_base = 0x800B0DDC;
inline constexpr vaddr pool_cursor = 0x800B0DE0;
inline constexpr vaddr total_triangles = 0x800B0DE4;
inline constexpr vaddr triangle_counter = 0x800DBE38;  // pending count of the set being built
inline constexpr vaddr object_pass = 0x800D2C68;       // byte: 1 while object lists are walked
inline constexpr vaddr dl_segments = 0x800D2C28;       // word per segment 0..15
inline constexpr vaddr set0_nodes = 0x800DBE2A;        // s16 after set 0's tree
inline constexpr vaddr set0_leaves = 0x800DBE2C;       // s16: the rows of the visibility table
inline constexpr vaddr visibility_row_bytes = 0x800DBE28;  // u16
inline constexpr vaddr geometry_lists = 0x800B0E00;    // word per geometry group 0..3
inline constexpr vaddr shared_work_area = 0x8003809C;  // word
// Game data: bytes per room of the arena and of the node pool.
inline constexpr vaddr arena_sizes = 0x80091C04;
inline constexpr vaddr pool_sizes = 0x80091AF0;
inline constexpr uint32_t leaf_triangles = 10;
inline constexpr int32_t smallest_half = 512;
inline constexpr uint32_t visibility_assets = 5;       // (5, 2 room) stream, (5, 2 room + 1) code table
} // namespace collision_build

// Per triangle of a set, carved in this order: the triangle record, the xz
// bounds and the y bounds (game/collision/world.h).
inline constexpr uint32_t col_triangle_bytes = 12 + 8 + 4;

// Triangle visibility bytes of the world walk, one per world triangle.
inline constexpr vaddr triangle_visibility_start = 0x800D3668;
inline constexpr vaddr triangle_visibility_end = 0x800D366C;

// Sets 0, 1 and 2 and the visibility bytes; leaves set 2 selected.
GAME_ROUTINE(room_collision_setup, 0x15003668, void(uint32_t not_read_a));
// Counts cleared; the arena of the current room from the heap.
GAME_ROUTINE(col_mesh_alloc, 0x15001970, void());
// Pending count 0, the set selected.
GAME_ROUTINE(col_set_begin, 0x150026C4, void(uint32_t set));
// Pending count += the list's triangles.
GAME_ROUTINE(col_mesh_reserve_dl, 0x15002724, void(Ptr list));
// Carves the selected set's three tables for the pending count.
GAME_ROUTINE(col_set_tables_alloc, 0x15002754, void());
// -> triangles of its triangle commands up to its end.
GAME_ROUTINE(dl_triangle_count, 0x150027F8, int32_t(PtrOrNull list));
// Appends its triangles to the selected set.
GAME_ROUTINE(col_mesh_from_dl, 0x15001460, void(PtrOrNull list));
// The pending count becomes the set's count.
GAME_ROUTINE(col_mesh_close_set, 0x150026E8, void(uint32_t set));
// -> the largest of the four set counts (signed).
GAME_ROUTINE(col_mesh_max_count, 0x15002878, int32_t());

// The trees of sets 0, 1 and 2, set 0 selected, the visibility table.
GAME_ROUTINE(col_trees_setup, 0x150038A0, void());
GAME_ROUTINE(col_tree_pool_alloc, 0x15001A08, void());
// The counts are s16.
GAME_ROUTINE(col_tree_build, 0x15001BC8, void(uint32_t set, OutOrNull nodes, OutOrNull leaves));
GAME_ROUTINE(col_tree_build_node, 0x15001DE0, Ptr(int32_t x, int32_t z, int32_t half_x, int32_t half_z, uint32_t not_read_a, Ptr list));
// -> triangles kept.
GAME_ROUTINE(col_tris_in_box, 0x15002248, int32_t(int32_t x_min, int32_t x_max, int32_t z_min, int32_t z_max, OutTo<uint16_t> y_min, OutTo<uint16_t> y_max, Ptr list, OutTo<uint32_t> out_list));
// next: the node after its subtree, or 0.
GAME_ROUTINE(col_tree_link, 0x15002560, void(Out node, PtrOrNull next));
GAME_ROUTINE(col_node_alloc, 0x15001B10, Ptr());
// Appended to the pool, a half high byte first.
GAME_ROUTINE(col_pool_put_byte, 0x15001B5C, void(uint8_t value));
GAME_ROUTINE(col_pool_put_half, 0x15001B8C, void(uint16_t value));
GAME_ROUTINE(col_visibility_load, 0x150025FC, void());
// A single leaf over the whole plane listing the set's triangles.
GAME_ROUTINE(col_leaf_tree_build, 0x15001CEC, void(uint32_t set));
// A leaf's triangle list.
GAME_ROUTINE(col_cell_list_emit, 0x15002008, void(int32_t x_min, int32_t x_max, int32_t z_min, int32_t z_max, Ptr list));

} // namespace game
