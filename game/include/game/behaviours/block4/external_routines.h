#pragma once
// Console addresses of routines other subsystems own that the block's small
// queries call through the function registry.
#include "game/kit.h"

namespace game::block4_at {

// World collision: the active set and the surfaces under a point.
inline constexpr vaddr coltree_query_point = 0x150A3A70;
inline constexpr vaddr col_select_set = 0x1510F800;

inline constexpr vaddr collision_hits = 0x800D3300;  // 16-byte CollisionHit records
inline constexpr uint32_t collision_hit_size = 16;

} // namespace game::block4_at
