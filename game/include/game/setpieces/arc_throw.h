#pragma once
// An object that leaves a player and flies a vertical half circle to room
// marker 40 while that player's camera watches it.
#include "game/kit.h"

namespace game {

namespace arc_throw_data {
inline constexpr vaddr angle_factor = 0x800A3378;  // float, game data: degrees / 180 to radians
inline constexpr uint32_t state_word = 0x7C;       // DbObject: the ArcThrowState
inline constexpr uint32_t command = 0x80;          // DbObject: 1 start, 2 flying, 0 done
inline constexpr uint32_t slot = 0x84;             // DbObject: player slot
inline constexpr uint32_t target_marker = 40;
inline constexpr uint32_t camera_mode = 0x400000, save_slot = 10, camera_ticks = 60;
} // namespace arc_throw_data

namespace arc_throw_state {
inline constexpr uint32_t size = 36;
inline constexpr uint32_t centre_x = 0x00, base = 0x04, centre_z = 0x08, radius = 0x0C, angle = 0x10;
inline constexpr uint32_t half_x = 0x14, half_z = 0x18, camera_timer = 0x1C;
} // namespace arc_throw_state

namespace arc_camera {
inline constexpr uint32_t mode_flags = 0x2C, profile = 0x134;
inline constexpr uint32_t look_at = 0x2BC, look_at_b = 0x2A4, eye = 0x2F8;
} // namespace arc_camera

GAME_ROUTINE(arc_throw_update, 0x1511EF40, void(Out object));

} // namespace game
