#pragma once
// Hinged scenery by kind: flaps and doors that swing open on command 1 and
// shut on command 0 (any other command snaps them open), with an opening
// and a closing sound from the door sound table, and signs that swing on
// their own with gusts.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(func_1511E780, 0x1511E780, void(Out object));  // the hinged door by kind

namespace hinged_door_data {
inline constexpr vaddr kind10_drift = 0x800A3354;        // float per call
inline constexpr vaddr swing_phase_10_11 = 0x800A3358;  // float per tick
inline constexpr vaddr gust_threshold = 0x800A335C;      // float
inline constexpr vaddr gust_step = 0x800A3360;           // float
inline constexpr vaddr kind12_drift = 0x800A3364;        // float per call
inline constexpr vaddr swing_phase_12_13 = 0x800A3368;  // float per tick
inline constexpr vaddr sign_offset = 0x800A3370;         // double
inline constexpr int32_t gust_sound = 1283;
} // namespace hinged_door_data

} // namespace game
