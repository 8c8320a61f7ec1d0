#pragma once
// A synthetic data image for the audio microcode: its overlay descriptors,
// the dispatch entries of the sixteen commands and constants that turn the
// sample commands into plain formulas: 4-bit nibbles scaled by powers of two
// with Q11 prediction, positions stepping by twice the pitch with 64 tap rows
// at 0x0C0, volumes ramping by eighths of the rate per lane, and mix weight
// K = 0x7FFF. The game's own image comes with the cartridge.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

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

// The speech synthesis command's tables, which it copies from the image at
// synthesis_tables_offset to DMEM synthesis_tables_dmem: the transform's
// constants, then the window's coefficients by DMEM address.
inline constexpr uint32_t synthesis_tables_offset = 0x2C0, synthesis_tables_dmem = 0x010;
inline constexpr int synthesis_taps = 512;
// The constant groups A, B, D, E, Q as eight halfwords each, from the
// cosines the fast factorisation of the 32-point transform needs.
std::array<uint16_t, 40> synthesis_transform_constants();
// D[0..512]: a Hann-tapered sinc lowpass prototype of cut-off pi / 64, times
// 32 and the sign (-1)^floor(n / 64), quantised to 1/32768 steps.
std::array<double, synthesis_taps + 1> synthesis_window();
// The window as the synthesis step reads it: (DMEM address, value).
std::vector<std::pair<uint32_t, int16_t>> synthesis_window_table(const std::array<double, synthesis_taps + 1>& d);
// Writes both into the image at `at`; without them every synthesised
// sample is 0.
void plant_synthesis_tables(uint8_t* rdram, game::vaddr at);

} // namespace test::ucode_data
