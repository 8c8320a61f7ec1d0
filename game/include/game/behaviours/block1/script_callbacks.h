#pragma once
// Four small routines reached by number or through tables: a script
// command's two broadcasts, the pose entry of character type 75, a light
// range that follows an owner's state, and a constant handler.
#include "game/kit.h"

namespace game {

RECOMP_FUNC void script_broadcast_msg5_msg24(uint8_t* rdram, recomp_context* ctx);
// (write position, slot) -> the next write position
RECOMP_FUNC void type75_pose_joint26(uint8_t* rdram, recomp_context* ctx);
// (light controller) -> 1
RECOMP_FUNC void light_cb_range_by_owner(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void handler_return_10(uint8_t* rdram, recomp_context* ctx);

} // namespace game
