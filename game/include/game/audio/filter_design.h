#pragma once
// The coefficients of the synthesizer's low-pass filters: the bilinear
// second-order design the voice and bus filters use, and the fixed-point
// one-pole table the microcode's filter command reads.
#include "game/kit.h"

namespace game {

// (upper f12, cutoff f14, q as float bits in a2, b a3, a on the stack): the
// cutoff is held at least 200 Hz below the upper frequency; b[0..2] and
// a[1..2] receive the design (a[0] is left alone).
RECOMP_FUNC void lowpass2_design(uint8_t* rdram, recomp_context* ctx);
// (filter): from the filter's cutoff coefficient, its gain and the 16
// coefficients of a one-pole low-pass in Q14; the first-use word is cleared.
RECOMP_FUNC void lowpass_init_onepole(uint8_t* rdram, recomp_context* ctx);

} // namespace game
