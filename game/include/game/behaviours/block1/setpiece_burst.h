#pragma once
// The room set piece's one-shot burst at one of three fixed markers: view
// shake, sprays, upright rings of spawns, white sparks, two waves of lit
// chunks, two broadcasts of the marker's data bytes, a ribbon trail pouring
// along the marker's facing, and two sounds.
#include "game/behaviours/common/flash_points.h"
#include "game/kit.h"

namespace game {

namespace setpiece_burst_data {
inline constexpr uint32_t marker_count = 3;
inline constexpr vaddr burst_markers = flash_point_data::burst_markers;  // 16 bytes each: x, y, z floats, facing byte
inline constexpr uint32_t marker_size = 16, marker_facing = 0x0C;
inline constexpr vaddr broadcast_bytes_a = 0x8009F950, broadcast_bytes_b = 0x8009F95C;  // a word per marker
inline constexpr vaddr floats = 0x8009FB40;  // the burst's game-data floats, 0x8009FB40..0x8009FB88
inline constexpr uint32_t ribbon_behind = 150, ribbon_ring_size = 20;
} // namespace setpiece_burst_data

// Markers 0..2; indices of 3 or more do nothing.
GAME_ROUTINE(setpiece_burst_at_marker, 0x150B2740, void(uint8_t marker, uint8_t tag));

} // namespace game
