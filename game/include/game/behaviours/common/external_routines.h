#pragma once
// Console addresses of the frame timing globals other subsystems own that
// the shared behaviour helpers read.
#include "game/kit.h"

namespace game::behaviours_at {

// The frame's elapsed time (float), kept by the frame timing.
inline constexpr vaddr frame_time = 0x800BE9A4;

} // namespace game::behaviours_at

namespace game::behaviours_at {

// The whole ticks of this frame (word).
inline constexpr vaddr frame_ticks = 0x800BE9E4;

} // namespace game::behaviours_at

