#pragma once
// Console addresses of routines and globals other subsystems own that the
// text, sprite and HUD routines use.
#include "game/kit.h"

namespace game::hud_at {

// The game's natural logarithm: (x f12) -> f0.
inline constexpr vaddr logf = 0x1504A620;

// Whole two-tick steps of this frame (byte).
inline constexpr vaddr frame_half_ticks = 0x800BE9A0;

// (effect asset id) -> the address of its first display list, or 0.
inline constexpr vaddr effect_asset_load = 0x1518C900;

} // namespace game::hud_at
