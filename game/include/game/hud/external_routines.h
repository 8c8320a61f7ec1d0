#pragma once
// Console addresses of globals other subsystems own that the text, sprite
// and HUD routines read.
#include "game/kit.h"

namespace game::hud_at {

// Whole two-tick steps of this frame (byte).
inline constexpr vaddr frame_half_ticks = 0x800BE9A0;

} // namespace game::hud_at
