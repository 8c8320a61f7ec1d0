#pragma once
// Console addresses of routines other subsystems own that the audio
// routines call through the function registry.
#include "game/kit.h"

namespace game::audio_ext {

// (y f12, x f14) -> f0 = the angle of (x, y) in radians, 0 up to 2pi.
inline constexpr vaddr atan2f_positive = 0x150484A0;

} // namespace game::audio_ext
