#pragma once
// A heavy character hitting the ground: the view shakes, pads near the
// point rumble, a shock ring runs out over the floor knocking others down,
// four crack decals tile a square turned by the character's facing, and two
// rings of dust and debris burst outward. Without a floor close under the
// character only the shake, rumble and ring remain.
#include "game/camera/camera_record.h"
#include "game/kit.h"

namespace game {

namespace heavy_impact_data {
inline constexpr vaddr ring_height = 0x800A05A0;   // float: the ring's full height
inline constexpr vaddr ring_growth = 0x800A05A4;   // float
inline constexpr vaddr ring_density = 0x800A05A8;  // float
inline constexpr vaddr shake_camera_index = 0x800BE9E8;  // word
inline constexpr vaddr camera_records = 0x800DBFF0;      // word: the first camera record
inline constexpr uint32_t crack_handler = 12, crack_life = 1032;
inline constexpr uint32_t dust_ring_kind = 20, burst_ring_kind = 19;
inline constexpr uint8_t crack_images[4] = {0x51, 0x52, 0x53, 0x54};
} // namespace heavy_impact_data

// The whole impact.
GAME_ROUTINE(heavy_ground_impact, 0x150CA150, void(PtrOrNull character));
// 10..30 dust and debris pieces on a 170..229 ring around the point.
GAME_ROUTINE(type_spawn_ring_spawn, 0x150CA930, void(Ptr point));

} // namespace game
