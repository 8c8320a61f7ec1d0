#pragma once
// Console addresses of routines and globals other subsystems own that the
// shared behaviour helpers use through the function registry. The random
// draws go by address too, so every draw is one call of the game's
// generator, in the order the routine makes it.
#include "game/kit.h"

namespace game::behaviours_at {

// The frame's elapsed time (float), kept by the frame timing.
inline constexpr vaddr frame_time = 0x800BE9A4;

} // namespace game::behaviours_at

namespace game::behaviours_at {

// The whole ticks of this frame (word).
inline constexpr vaddr frame_ticks = 0x800BE9E4;

} // namespace game::behaviours_at

namespace game::behaviours_at {

} // namespace game::behaviours_at

namespace game::behaviours_at {

} // namespace game::behaviours_at

namespace game::behaviours_at {

} // namespace game::behaviours_at
