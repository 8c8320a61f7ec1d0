#pragma once
// Host copies of the static sets' trees for the point query. A tree is
// copied once per host thread: its nodes, and a grid of the plane cut at
// every node's square edges, so that all points of a cell pass the same
// nodes; a cell keeps the nodes its walk passed and the leaf it ends at.
// Each leaf's list is decoded once into blocks of entries that follow one
// another in the bounds table. Nothing is taken on trust: every query
// compares the bytes of the nodes its walk passes and the bytes of the
// leaf's list with the copy (raw words, without decoding) and walks console
// memory instead when one differs, making the copy again. The bounds,
// triangles and corners are read where they stand. The answers stay those
// of the walk over console memory.
#include "triangle_kit.h"

namespace game::collision_kit {

struct LeafListCopy;

// The first leaf in pre-order whose square holds (x, z), as leaf_holding
// finds it from root, found through this thread's copy of the tree; `list`
// is the copy of that leaf's list (null with leaf 0). False when the copy
// cannot answer for this point or no longer matches the tree: the caller
// walks console memory then.
// B, the bounds table, is only read ahead.
bool copied_leaf_holding(uint8_t* rdram, vaddr root, int32_t x, int32_t z, vaddr B, vaddr& leaf, LeafListCopy*& list);

// Tests the triangles of the leaf's list against (x, z) through its copy,
// as the walk of the list would, and adds the hits. False when the copy
// cannot serve (the list or the bounds lie where the walk could rewrite
// them, outside RAM or not in whole words): the caller walks the list then,
// and no hit has been added.
bool copied_leaf_hit_tests(uint8_t* rdram, LeafListCopy& list, HitList& hits, int32_t x, int32_t z, vaddr T, vaddr B);

} // namespace game::collision_kit
