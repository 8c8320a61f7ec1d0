#pragma once
// The hinged flap with a handle, by room: a player who reaches up to the
// handle takes hold, hangs, and his weight swings the flap open about x; it
// swings back shut or stays open by room. The player's side of the hold
// reads the hold state and hold point this writes into his PlayerState.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(func_15117F3C, 0x15117F3C, void(Out object));  // the hanging flap
// x, y, z: a point of the object's frame, already scaled; out: three floats.
GAME_ROUTINE(hold_point_world, 0x15117DA4, void(Ptr object, float x, float y, float z, OutTo<float[3]> out));
// Sets a group-0x8005 object of room 53 on a fixed point of its carrier.
GAME_ROUTINE(dbobj_mount_point_place, 0x1511F31C, void(Out object));

namespace hang_flap_data {
inline constexpr vaddr default_reach = 0x800A3000;  // float: squared catch reach
inline constexpr vaddr x_angle_to_radians = 0x800A2FF8;
inline constexpr vaddr y_angle_to_radians = 0x800A2FFC;
inline constexpr vaddr mount_height = 0x800A2FF4;  // float: y of object 253's hold point
inline constexpr vaddr open_acceleration = 0x800A3124;
inline constexpr vaddr creak_acceleration = 0x800A3128;
inline constexpr vaddr return_acceleration = 0x800A312C;
inline constexpr vaddr return_speed_step = 0x800A3130;
inline constexpr vaddr return_acceleration_step = 0x800A3134;
inline constexpr uint8_t mount_id = 253;
// PlayerState fields of the hold.
inline constexpr uint32_t hold_state = 0x6B;  // 0 none, 1 pulled in, 2 swinging, 3 fixed handle, 4 letting go
inline constexpr uint32_t hold_point = 0x6C;  // 3 s16
} // namespace hang_flap_data

} // namespace game
