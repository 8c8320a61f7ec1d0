#pragma once
// The speech synthesis of overlay 1: the polyphase synthesis filter bank in
// 16-bit fixed point, working on the DMEM layout the command sets up. One
// step turns the 32 subband samples of a time slot into 32 PCM samples: a
// cosine transform writes one column of the two V rings, then a 16-tap window
// over the current ring's columns gives the samples.
#include <cstdint>

namespace game {

// DMEM while the command runs.
constexpr uint32_t synthesis_tables = 0x010;   // transform constants, then window coefficients
constexpr uint32_t synthesis_ring0 = 0x8A0;    // 17 rows of 16 halfwords each
constexpr uint32_t synthesis_ring1 = 0xAC0;
constexpr uint32_t synthesis_header = 0xCE8;   // scale_a, scale_b of the frame buffer
constexpr uint32_t synthesis_input = 0xCF0;    // six time slots
constexpr uint32_t synthesis_output = 0xE70;   // six time slots

// Writes column position / 2 of the rings: rows 0-15 of the current ring and
// rows 0-16 of the other one, from the 32 samples at `input`. `carry_in` is
// lane 0 of the carry flags, added to the very first sum.
void synthesis_transform(uint32_t position, uint32_t current_ring, uint32_t other_ring, uint32_t input,
                         bool carry_in);

// Writes 33 samples at `output` (the 33rd falls on the next slot's first)
// from the current ring, the window and the header's multipliers.
void synthesis_window(uint32_t position, uint32_t current_ring, uint32_t output);

inline void synthesis_step(uint32_t position, uint32_t current_ring, uint32_t other_ring, uint32_t input,
                           uint32_t output, bool carry_in) {
    synthesis_transform(position, current_ring, other_ring, input, carry_in);
    synthesis_window(position, current_ring, output);
}

} // namespace game
