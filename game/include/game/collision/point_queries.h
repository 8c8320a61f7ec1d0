#pragma once
// What lies under a point of the ground plane: every surface of the active
// set above or below (x, z) with its height there, and the tree walks that
// answer region questions (the leaf holding a point, the leaves near one,
// a leaf's pre-order number, the region of a camera's eye).
#include "game/collision/world.h"

namespace game {

// (s32 x, s32 z) -> hits (0..39) in collision_hits.
GAME_ROUTINE(coltree_query_point, 0x150A3A70, uint32_t(uint32_t x, uint32_t z));
// One triangle against a point, the form the game's tables enter: a0 = x,
// a1 = z, a2 = triangle index, a3 = CollisionTri table, sp+0x10 = xz bounds
// table, sp+0x14 = vertex base, sp+0x18 = owner, sp+0x1C = the hits counted
// so far -> v0 = the hits counted after it.
GAME_ROUTINE(col_tri_hit_test, 0x150A3BAC, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7));
// (s32 x, s32 z) -> the first leaf in pre-order holding the point, or 0.
GAME_ROUTINE(coltree_find_region, 0x1510FD20, uint32_t(uint32_t a0, uint32_t a1));
// (s32 x, s32 z, s32 r, u32* out, sp+0x10: capacity of out) -> leaves written.
GAME_ROUTINE(coltree_collect_leaves, 0x1510F720, uint32_t(uint32_t x, uint32_t z, uint32_t a2, Out out, uint32_t capacity));
// (node) -> leaves before it in pre-order; 0 when it is not in the tree.
GAME_ROUTINE(coltree_leaf_index, 0x1510FE30, uint32_t(uint32_t sought));
// (camera number)
GAME_ROUTINE(col_region_for_camera, 0x1510FC34, void(uint32_t camera));

// The point query keeps host copies of the static sets' trees and their
// leaf lists (each list decoded once), checked against the bytes of the
// nodes passed and of the list in console memory at every use. For this
// host thread: the list copies made and the queries they served, the tree
// copies made and the queries whose leaf a tree copy found.
struct LeafCopyCounts {
    uint64_t made = 0, used = 0;
    uint64_t trees = 0, descents = 0;
};
LeafCopyCounts leaf_copy_counts();

} // namespace game
