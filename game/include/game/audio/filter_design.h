#pragma once
// The coefficients of the synthesizer's low-pass filters: the bilinear
// second-order design the voice and bus filters use, and the fixed-point
// one-pole table the microcode's filter command reads.
#include "game/kit.h"

namespace game {

// The cutoff is held at least 200 Hz below the upper frequency; b[0..2] and a[1..2] receive the design (a[0]
// is left alone).
GAME_ROUTINE(lowpass2_design, 0x1001CBF0, void(FloatReg upper, FloatReg cutoff, float q, OutTo<float[3]> b, OutTo<float[3]> a));
// From the filter's cutoff coefficient, its gain and the 16 coefficients of a one-pole low-pass in Q14; the
// first-use word is cleared.
GAME_ROUTINE(lowpass_init_onepole, 0x1001CD54, void(Out filter));

} // namespace game
