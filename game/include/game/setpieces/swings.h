#pragma once
// Swinging one angle of a level object back to a rest angle: a damped
// spring, or a constant pull that bounces at the rest angle. Each step
// starts the object's swing sound from the door sound table when a swing
// starts from a standstill; the axis handlers store the new angle.
#include "game/kit.h"

namespace game {

// -> the new angle.
GAME_ROUTINE(swing_step, 0x151172D8, float(Out object, float angle));
GAME_ROUTINE(swing_update_z, 0x151174A0, void(Out object));
GAME_ROUTINE(swing_update_y, 0x151174C8, void(Out object));
GAME_ROUTINE(swing_update_x, 0x151174F0, void(Out object));
// -> the new angle.
GAME_ROUTINE(swing_step_bounce, 0x15117518, float(Out object, float angle));
GAME_ROUTINE(swing_bounce_update_x, 0x15117770, void(Out object));
GAME_ROUTINE(swing_bounce_update_z, 0x15117798, void(Out object));

namespace swing_data {
inline constexpr vaddr settle_tolerance = 0x800A2FD8;  // float: error and speed below which the spring settles
} // namespace swing_data

} // namespace game
