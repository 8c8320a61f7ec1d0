#pragma once
// The colour dust, footprints and ground rings take from the ground: white
// above z = 0, then two linear bands that darken and brown it as z falls.
#include "game/kit.h"

namespace game {

namespace ground_tint_data {
inline constexpr vaddr white_band_end = 0x800A0700;  // floats, game data
inline constexpr vaddr dark_band_rate = 0x800A0704;
inline constexpr vaddr brown_band_offset = 0x800A0708;
inline constexpr vaddr brown_band_rate = 0x800A070C;
} // namespace ground_tint_data

// (z f12, red*, green*, blue*): floats on a 0..255 scale, not clamped.
RECOMP_FUNC void ground_tint_at_z(uint8_t* rdram, recomp_context* ctx);

} // namespace game
