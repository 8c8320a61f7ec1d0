#pragma once
// The flash point table: thirty world points where rays cast from above
// the room's origin meet the world, three fans of ten around the facings
// of the three burst markers, and the handler object whose behaviour
// flashes at randomly picked points of it.
#include "game/kit.h"

namespace game {

namespace flash_point_data {
inline constexpr vaddr flash_points = 0x800DCA30;  // three rows of ten 16-byte points: x, y, z floats
inline constexpr uint32_t rows = 3, row_points = 10, point_size = 16, row_size = row_points * point_size;
inline constexpr vaddr burst_markers = 0x8009F920;  // three 16-byte markers (game data)
inline constexpr uint32_t marker_size = 16, marker_facing = 0x0C;  // facing: a byte angle
inline constexpr vaddr hit_pull = 0x80096570;  // float: hits drawn towards the ray origin by it
inline constexpr float origin_height = 300.0f;
inline constexpr int32_t azimuth_offset = 134;
inline constexpr uint32_t azimuth_spread = 13;
inline constexpr int32_t lowest_elevation = -10;
inline constexpr int8_t update_handler = 7;
inline constexpr int16_t flash_interval = 20, flash_spread = 50;  // the handler object's payload, then countdown 0
} // namespace flash_point_data

GAME_ROUTINE(flash_points_init, 0x150124A0, void());

} // namespace game
