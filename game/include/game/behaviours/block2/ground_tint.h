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

// The channels are floats on a 0..255 scale, not clamped.
GAME_ROUTINE(ground_tint_at_z, 0x150CCD90, void(FloatReg z, Out red, Out green, Out blue));

// The tint under z through ground_tint_at_z (by its console address, so a
// test may stand in for it), each channel truncated to a byte; `scratch`
// is 12 bytes of console memory the routine writes into.
struct GroundTint {
    uint8_t r, g, b;
};
GroundTint ground_tint_bytes(uint8_t* rdram, recomp_context* ctx, float z, vaddr scratch);
// The four corner colours a ground-tinted sprite or decal takes: for each
// corner the halfwords {r, g, b, 255, 0} (40 bytes at `colours`).
void ground_tint_corners(uint8_t* rdram, vaddr colours, GroundTint tint);

} // namespace game
