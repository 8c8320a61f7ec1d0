#pragma once
// A shot of hit kind 13 striking: the shared ring, shake and rumble, then
// a random spray of pieces at a character or a spray the surface orients.
#include "game/kit.h"

namespace game {

namespace shot_impact_data {
inline constexpr vaddr burst_floats = 0x800A0AE0;  // G2..G4 of the burst
} // namespace shot_impact_data

GAME_ROUTINE(shot_impact_burst, 0x150D7120, void(Ptr position, uint8_t tag, uint32_t group));
GAME_ROUTINE(shot_impact_surface, 0x150D728C,
             void(PtrOrNull triangle, Ptr position, Ptr direction, uint8_t tag, uint32_t group));

} // namespace game
