#pragma once
// Per-camera hooks of particular rooms and levels, reached through game data
// with the camera record (the level's camera routine table adds the current
// room, unread here): script questions mirrored into camera flag bits, a
// rail the camera rides, close follow distances with a snap, the view of
// player state 9; and the message handler of the ambient-light switch.
#include "game/kit.h"

namespace game {

namespace block4_camera_data {
// The rail: its start and end points (3 floats each), the factors that turn
// the place along it into the script's depth value, and the yaw's radians
// factor.
inline constexpr vaddr rail_start = 0x800A1B80;
inline constexpr vaddr rail_end = 0x800A1B8C;
inline constexpr vaddr rail_depth_scale = 0x800A1B98;
inline constexpr vaddr rail_depth_base = 0x800A1B9C;
inline constexpr vaddr rail_yaw_radians = 0x800A1BA0;
inline constexpr uint32_t view_reference = 0x9000;  // | the camera's view index
inline constexpr uint32_t state_view_slot = 3, state_view_restored_slot = 2;
inline constexpr uint32_t state_view = 9;           // the player's stats word of the view
} // namespace block4_camera_data

// (camera): flag 31 from script question 0x401C.
RECOMP_FUNC void camera_script_bit31_hook(uint8_t* rdram, recomp_context* ctx);
// (camera): while the rail holds, its place to a script command and the
// yaw sprung away from the aim.
RECOMP_FUNC void camera_rail_hook(uint8_t* rdram, recomp_context* ctx);
// (camera): flag 0x80 or 0x08 and +0x190 from question 0x4025.
RECOMP_FUNC void camera_script_flag_hook(uint8_t* rdram, recomp_context* ctx);
// (object, data, code byte): codes 76..79 switch the update handler and
// ask for a black or a white ambient light.
RECOMP_FUNC void ambient_switch_message(uint8_t* rdram, recomp_context* ctx);
// (camera): flag bits from script questions in rooms 45, 48 and 52.
RECOMP_FUNC void camera_room_script_flags(uint8_t* rdram, recomp_context* ctx);
// (camera): close follow values and a snap when far behind a slow character.
RECOMP_FUNC void camera_close_follow(uint8_t* rdram, recomp_context* ctx);
// (camera): the view of player state 9 through slot 3.
RECOMP_FUNC void camera_player_state_view(uint8_t* rdram, recomp_context* ctx);

} // namespace game
