#pragma once
// Host copies of the static sets' leaf lists for the point query: a list is
// decoded once, with the host offset of each triangle's bounds entry beside
// it. A copy is checked against the list's bytes in console memory at every
// use (compared as raw words, without decoding), so a rewritten tree is seen
// at once and the copy made again; the bounds are read where they stand.
// The answers stay those of the walk over console memory.
#include "triangle_kit.h"

namespace game::collision_kit {

// Tests the triangles of the leaf list at list_at against (x, z) through the
// list's copy, as the walk of the list would, and adds the hits. False when
// no copy can serve this list (it or its bounds lie where the walk could
// rewrite them, outside RAM or not in whole words): the caller walks then.
bool copied_leaf_hit_tests(uint8_t* rdram, HitList& hits, int32_t x, int32_t z, vaddr list_at, vaddr T, vaddr B);

} // namespace game::collision_kit
