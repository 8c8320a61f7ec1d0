#pragma once
// A synthetic data image for the audio microcode: its overlay descriptors,
// the dispatch entries of the sixteen commands and constants that turn the
// sample commands into plain formulas: 4-bit nibbles scaled by powers of two
// with Q11 prediction, positions stepping by twice the pitch with 64 tap rows
// at 0x0C0, volumes ramping by eighths of the rate per lane, and mix weight
// K = 0x7FFF. The game's own image comes with the cartridge.
#include <array>
#include <cstdint>

#include "game/kit.h"

namespace test::ucode_data {

inline constexpr uint32_t bytes = 0xF80;  // what the task runner copies

inline constexpr uint16_t handler_entries[16] = {0x1AB0, 0x140C, 0x1240, 0x1D40, 0x1268, 0x1AE8, 0x129C, 0x1214,
                                                 0x13FC, 0x12FC, 0x13B4, 0x12D0, 0x1FA4, 0x1340, 0x16B8, 0x13EC};

using Lanes = std::array<int, 8>;

// The constant vectors, by their offsets in the image.
inline constexpr Lanes nibble_fields = {0xF000, 0x0F00, 0x00F0, 0x000F, 1, 16, 256, 4096};  // 0x030: masks, multipliers
inline constexpr Lanes c40 = {2, 4, 6, 8, 10, 12, 14, 16};
inline constexpr Lanes c50 = {1, 1, 1, 1, 1, 1, 1, 1};
// Lane 0 position offset, 1 ADPCM output multiplier, 2 bytes per sample,
// 3 ADPCM input weight, 4 bytes per tap row, 5 K.
inline constexpr Lanes c60 = {0, 32, 2, 2048, 8, 0x7FFF, 0, 0};
inline constexpr Lanes c70 = {0, 1, 0, 0, 0, 1, 0, 0};
inline constexpr Lanes c80 = {0, 0, 0, 1, 0, 0, 0, 1};
inline constexpr Lanes c90 = {0, 0x2000, 0x4000, 0x6000, 0x8000, 0xA000, 0xC000, 0xE000};
inline constexpr Lanes ca0 = {0x4000, 0x3000, 0x2000, 0x1000, -0x1000, -0x2000, -0x3000, -0x4000};
inline constexpr int mix_weight = 0x7FFF;
inline constexpr uint32_t tap_table = 0x0C0;

// Writes the whole image at a console address: the descriptors, entries and
// vectors above, tap rows that interpolate linearly between the last two
// samples, zeros elsewhere.
void plant(uint8_t* rdram, game::vaddr at);

} // namespace test::ucode_data
