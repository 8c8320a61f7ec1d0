#pragma once
// Four small routines reached by number or through tables: a script
// command's two broadcasts, the pose entry of character type 75, a light
// range that follows an owner's state, and a constant handler.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(script_broadcast_msg5_msg24, 0x150B3DD0, void());
// -> the next write position
GAME_ROUTINE(type75_pose_joint26, 0x150B58F0, Ptr(Out at, uint32_t slot));
// -> 1
GAME_ROUTINE(light_cb_range_by_owner, 0x150B66DC, uint32_t(Ptr controller));
GAME_ROUTINE(handler_return_10, 0x150B2480, uint32_t(uint32_t not_read_a, uint32_t not_read_b));

} // namespace game
