#pragma once
// What lies under a point of the ground plane: every surface of the active
// set above or below (x, z) with its height there, and the tree walks that
// answer region questions (the leaf holding a point, the leaves near one,
// a leaf's pre-order number, the region of a camera's eye).
#include "game/collision/world.h"

namespace game {

// (s32 x, s32 z) -> hits (0..39) in collision_hits.
RECOMP_FUNC void coltree_query_point(uint8_t* rdram, recomp_context* ctx);
// One triangle against a point, the form the game's tables enter: a0 = x,
// a1 = z, a2 = triangle index, a3 = CollisionTri table, sp+0x10 = xz bounds
// table, sp+0x14 = vertex base, sp+0x18 = owner, sp+0x1C = the hits counted
// so far -> v0 = the hits counted after it.
RECOMP_FUNC void col_tri_hit_test(uint8_t* rdram, recomp_context* ctx);
// (s32 x, s32 z) -> the first leaf in pre-order holding the point, or 0.
RECOMP_FUNC void coltree_find_region(uint8_t* rdram, recomp_context* ctx);
// (s32 x, s32 z, s32 r, u32* out, sp+0x10: capacity of out) -> leaves written.
RECOMP_FUNC void coltree_collect_leaves(uint8_t* rdram, recomp_context* ctx);
// (node) -> leaves before it in pre-order; 0 when it is not in the tree.
RECOMP_FUNC void coltree_leaf_index(uint8_t* rdram, recomp_context* ctx);
// (camera number)
RECOMP_FUNC void col_region_for_camera(uint8_t* rdram, recomp_context* ctx);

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
