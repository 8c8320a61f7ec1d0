#pragma once
// The cash counter in the game's HUD, drawn by the game's own routines: it
// slides in when the amount changes, rolls its digits to the new amount,
// bounces or shakes, stays 240 frames and slides out ("Always": it stays).
#include <cstdint>

#include "recomp.h"

namespace fennik {

// hud_draw, right after its sprite set-up: v0 = the display-list position,
// advanced past the counter. Game thread.
void cash_counter_draw(uint8_t* rdram, recomp_context* ctx);
// The game's HUD state reset: forgets the digit set without releasing it.
void cash_counter_reset(uint8_t* rdram, recomp_context* ctx);
// The amount to show (32,000 stored shows as 1,000,000).
int32_t cash_value(uint8_t* rdram, recomp_context* ctx);

void install_cash_counter_hooks();

// Tests only: the counter back to its start.
void reset_cash_counter();

} // namespace fennik
