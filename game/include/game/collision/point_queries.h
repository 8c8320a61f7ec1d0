#pragma once
// What lies under a point of the ground plane: every surface of the active
// set above or below (x, z) with its height there, and the tree walks that
// answer region questions (the leaf holding a point, the leaves near one,
// a leaf's pre-order number, the region of a camera's eye).
#include "game/collision/world.h"

namespace game {

// v0 = hits (0..39) in collision_hits.
GAME_ROUTINE(coltree_query_point, 0x150A3A70, uint32_t(int32_t x, int32_t z));
// One triangle against a point, the form the game's tables enter; hits: the
// hits counted so far -> v0 = the hits counted after it.
GAME_ROUTINE(col_tri_hit_test, 0x150A3BAC, uint32_t(int32_t x, int32_t z, uint32_t index, Ptr triangles, Ptr bounds, Ptr vertex_base, int32_t owner, int32_t hits));
// v0 = the first leaf in pre-order holding the point, or 0.
GAME_ROUTINE(coltree_find_region, 0x1510FD20, PtrOrNull(int32_t x, int32_t z));
// v0 = leaves written, at most capacity.
GAME_ROUTINE(coltree_collect_leaves, 0x1510F720, uint32_t(int32_t x, int32_t z, int32_t r, OutTo<vaddr[]> out, uint32_t capacity));
// v0 = leaves before the node in pre-order; 0 when it is not in the tree.
GAME_ROUTINE(coltree_leaf_index, 0x1510FE30, uint32_t(PtrOrNull node));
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
// Tests read them: that a copy is made once and found again.
LeafCopyCounts leaf_copy_counts();

} // namespace game
