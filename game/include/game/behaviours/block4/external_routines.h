#pragma once
// Console addresses of routines other subsystems own that the block's small
// queries call through the function registry.
#include "game/kit.h"

namespace game::block4_at {

inline constexpr vaddr collision_hits = 0x800D3300;  // 16-byte CollisionHit records
inline constexpr uint32_t collision_hit_size = 16;

} // namespace game::block4_at

// What the level-entity, light-switch and watch routines of this block reach.
namespace game::block4_scenery_at {

} // namespace game::block4_scenery_at
