#pragma once
// Console addresses of routines and globals other subsystems own that the
// text, sprite and HUD routines use.
#include "game/kit.h"

namespace game::hud_at {

// Whole two-tick steps of this frame (byte).
inline constexpr vaddr frame_half_ticks = 0x800BE9A0;

// (out*, n, path...): as many path words as n says, so it is called by the
// checked run-time path.
inline constexpr vaddr asset_load_into = 0x1502B7F0;

} // namespace game::hud_at
