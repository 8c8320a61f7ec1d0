#pragma once
// Swinging one angle of a level object back to a rest angle: a damped
// spring, or a constant pull that bounces at the rest angle. Each step
// starts the object's swing sound from the door sound table when a swing
// starts from a standstill; the axis handlers store the new angle.
#include "game/kit.h"

namespace game {

// (object, angle bits) -> f0 the new angle.
RECOMP_FUNC void swing_step(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void swing_update_z(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void swing_update_y(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void swing_update_x(uint8_t* rdram, recomp_context* ctx);
// (object, angle bits) -> f0 the new angle.
RECOMP_FUNC void swing_step_bounce(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void swing_bounce_update_x(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void swing_bounce_update_z(uint8_t* rdram, recomp_context* ctx);

namespace swing_data {
inline constexpr vaddr settle_tolerance = 0x800A2FD8;  // float: error and speed below which the spring settles
} // namespace swing_data

} // namespace game
