#pragma once
// The behaviours' random draws. Each is one call of the game's shared
// generator (by console address), so the order of the draws in a routine
// decides which value each quantity gets; a routine never makes two draws
// in one expression.
#include "game/kit.h"

namespace game {

// rand_u32: the next 32-bit value.
uint32_t draw_u32(uint8_t* rdram, recomp_context* ctx);
// rand_unit: a float in [0, 1).
float draw_unit(uint8_t* rdram, recomp_context* ctx);
// base + U % (range + 1) with one draw U, the remainder unsigned as the
// console's divu leaves it. A range of -1, which game data may hold, still
// draws and yields base (logged once) instead of dividing by zero.
int32_t draw_range(uint8_t* rdram, recomp_context* ctx, int32_t base, int32_t range);
// The same from a value already drawn, for routines that make all their
// draws before they use them.
int32_t value_in_range(uint32_t drawn, int32_t base, int32_t range);

} // namespace game
