#pragma once
// Routines that do nothing observable: other code calls them, or game-data
// tables hold their addresses, so each answers at its address and returns.
#include "game/kit.h"

namespace game {

// (character, 0, 0).
GAME_ROUTINE(empty_callback_b, 0x1519EF70, void());
// (f12, f14, word, word, ...).
GAME_ROUTINE(empty_callback_c, 0x151A11CC, void(FloatReg x, FloatReg y, uint32_t word));
// (f12, f14, word, count, sp: two scale floats, tag, group).
GAME_ROUTINE(effect_params_unused, 0x151A1010, void(FloatReg a0, FloatReg a1, uint32_t a2));

} // namespace game
