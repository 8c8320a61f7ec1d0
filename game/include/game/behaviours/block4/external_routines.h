#pragma once
// Console addresses of the collision results other subsystems own that the
// block's small queries read.
#include "game/kit.h"

namespace game::block4_at {

inline constexpr vaddr collision_hits = 0x800D3300;  // 16-byte CollisionHit records
inline constexpr uint32_t collision_hit_size = 16;

} // namespace game::block4_at

