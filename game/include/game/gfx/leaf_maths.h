#pragma once
// Small shared arithmetic routines of the game section.
#include "game/kit.h"

namespace game {

// Estimated distance between (a0, a1) and (a2, a3): the larger axis distance
// plus half the smaller one, rounded up.
RECOMP_FUNC void dist2d_approx(uint8_t* rdram, recomp_context* ctx);

} // namespace game
