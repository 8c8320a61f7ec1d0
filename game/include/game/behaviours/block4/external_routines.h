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

// What the level-entity, light-switch and watch routines of this block reach.
namespace game::block4_scenery_at {

inline constexpr vaddr broadcast_message4_wrap = 0x151C970C;
inline constexpr vaddr light_set_by_owner = 0x1515F170;
inline constexpr vaddr wobble_strip_update = 0x151827D0;
inline constexpr vaddr func_15179008 = 0x15179008;
inline constexpr vaddr sprite_destroy_retire_wrap = 0x151411A4;
inline constexpr vaddr sprite_destroy_free_wrap = 0x151411C4;
inline constexpr vaddr broadcast_event = 0x151494E0;
inline constexpr vaddr spawn_simple_object = 0x15149130;
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr effect_message_default = 0x15149514;

} // namespace game::block4_scenery_at
