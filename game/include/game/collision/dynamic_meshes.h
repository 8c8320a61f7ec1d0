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

// (s32 n, const u16* ids, s32 mode: 0 caches world buffers, 1 refreshes
// the bounds only)
RECOMP_FUNC void col_update_dynamic_meshes(uint8_t* rdram, recomp_context* ctx);
// (s32 x, s32 z, s32 n, const u16* ids) -> hits (0..39) in collision_hits.
RECOMP_FUNC void col_query_dynamic_list(uint8_t* rdram, recomp_context* ctx);
// (f32 x, f32 y, f32 z) -> f0: the first hit's height on the objects
// gathered into dynamic_ids_b, or the no-floor height.
RECOMP_FUNC void col_height_dynamic(uint8_t* rdram, recomp_context* ctx);

} // namespace game
