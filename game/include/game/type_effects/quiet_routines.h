#pragma once
// Routines that do nothing observable: other code calls them, or game-data
// tables hold their addresses, so each answers at its address and returns.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(empty_callback_b, 0x1519EF70, void(Ptr character, uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(empty_callback_c, 0x151A11CC, void(FloatReg x, FloatReg y, uint32_t word));
GAME_ROUTINE(effect_params_unused, 0x151A1010, void(FloatReg x, FloatReg y, uint32_t word, uint16_t count, float scale_a, float scale_b, uint8_t tag, uint32_t group));

} // namespace game
