#pragma once
// A room's level entities prepared for the per-frame trigger pass: a world
// box per entity and 192-bit candidate sets (always tested, narrowed by
// boxes, and per box the boxes it overlaps); and the room's look-at points.
#include "game/kit.h"

namespace game {

namespace entity_bounds_data {
inline constexpr vaddr bounds = 0x800D309C;        // 40-byte record per entity
inline constexpr uint32_t bound_size = 40;
inline constexpr vaddr always_tested = 0x800D30A0; // 192-bit set
inline constexpr vaddr boxed = 0x800D30B8;         // 192-bit set
inline constexpr uint32_t set_capacity = 192;
inline constexpr vaddr look_points = 0x800C6650;
inline constexpr vaddr look_point_count = 0x800C6654;
inline constexpr uint32_t look_point_size = 20;
} // namespace entity_bounds_data

GAME_ROUTINE(entity_bounds_build, 0x15017B20, void(Out entities, uint32_t count));
GAME_ROUTINE(entity_bounds_compute, 0x15017FA4, void(Ptr entity, Out bound));
// -> entries made.
GAME_ROUTINE(look_points_load, 0x15004FE0, uint32_t(uint32_t room));

} // namespace game
