#pragma once
// The game-data side of the game's maths, built from the rules the data
// follows: polynomial coefficients fitted here for sine, cosine and the
// arcsine, the 16-bit arcsine and arccosine tables, the byte-angle cosine
// table, pi and its parts, degree factors and the guard constants. Tests of
// routines that call the real maths plant these instead of faking them;
// values that a test pins down are planted again by that test.
#include <cstdint>

namespace test {

// Plants every constant and table the maths routines read (trigonometry,
// exponential, angle helpers, matrices, quaternions, the matrix split and
// the shared fast sine), as the cartridge's data would hold them.
void plant_game_maths(uint8_t* rdram);

// Values the planted tables hold, for expectations.
namespace planted {
// The u16 arcsine table: entry i is asin(i / 255) with 65535 a quarter turn.
uint16_t asin_entry(uint32_t i);
// The u16 arccosine of v / 0x7FFF with 65535 a half turn, at a table point.
uint16_t acos_entry(int32_t v);
} // namespace planted

} // namespace test
