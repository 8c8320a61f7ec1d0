#pragma once
// Routines that do nothing observable: other code calls them, or game-data
// tables hold their addresses, so each answers at its address and returns.
#include "game/kit.h"

namespace game {

// (character, 0, 0).
RECOMP_FUNC void empty_callback_b(uint8_t* rdram, recomp_context* ctx);
// (f12, f14, word, word, ...).
RECOMP_FUNC void empty_callback_c(uint8_t* rdram, recomp_context* ctx);
// (f12, f14, word, count, sp: two scale floats, tag, group).
RECOMP_FUNC void effect_params_unused(uint8_t* rdram, recomp_context* ctx);

} // namespace game
