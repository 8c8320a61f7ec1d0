#pragma once
// A shot of hit kind 13 striking: the shared ring, shake and rumble, then
// a random spray of pieces at a character or a spray the surface orients.
#include "game/kit.h"

namespace game::shot_impact_at {
inline constexpr vaddr particle_ring_random = 0x151C04F8;         // (position, tag, group)
inline constexpr vaddr view_shake_at_position_wrap = 0x151C05A4;  // (position, tag, group)
inline constexpr vaddr rumble_at_position_wrap = 0x151C05F0;      // (position, tag, group)
inline constexpr vaddr impact_spray_desc_fill = 0x151BFC40;       // (block, scale*)
inline constexpr vaddr burst_spawn_ranged = 0x1514FCE8;           // (ranges, tag, group)
inline constexpr vaddr orient_from_triangle = 0x1514FBFC;         // (record, tag, group)
inline constexpr vaddr effect_along_basis = 0x1514FB98;           // (record, tag, group)
} // namespace game::shot_impact_at

namespace game {

namespace shot_impact_data {
inline constexpr vaddr burst_floats = 0x800A0AE0;  // G2..G4 of the burst
inline constexpr uint32_t ranges_size = 0x59;
} // namespace shot_impact_data

// (position, tag, group).
GAME_ROUTINE(shot_impact_burst, 0x150D7120, uint32_t(Ptr position, uint32_t tag, uint32_t group));
// (triangle or 0, position, direction, tag, sp: group).
GAME_ROUTINE(shot_impact_surface, 0x150D728C, void(Ptr triangle, Ptr position, Ptr direction, uint32_t tag, uint32_t group));

} // namespace game
