#pragma once
// The level's dynamic objects (DbObjects) as collision set 2: their model
// vertices placed in world space into cached buffers with their triangles'
// bounds refreshed, the point query over a list of objects and the height
// on the objects gathered without a vertical test. Callers select set 2
// first; the ids are DbObject record indices.
#include "game/collision/world.h"

namespace game {

// The shared placement of objects of transform kind 0xFF: a FloatMatrix per
// frame parity.
inline constexpr vaddr dbobj_shared_matrices = 0x800DBF08;

// ids: u16 each; mode 0 caches world buffers, 1 refreshes the bounds only.
GAME_ROUTINE(col_update_dynamic_meshes, 0x150A44F0, void(int32_t n, Ptr ids, int32_t mode));
// v0 = hits (0..39) in collision_hits.
GAME_ROUTINE(col_query_dynamic_list, 0x150A43E0, uint32_t(int32_t x, int32_t z, int32_t n, Ptr ids));
// f0 = the first hit's height on the objects
// gathered into dynamic_ids_b, or the no-floor height.
GAME_ROUTINE(col_height_dynamic, 0x1510F648, float(FloatReg x, FloatReg y, float z));

} // namespace game
