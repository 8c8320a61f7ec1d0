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

// Flag 31 from script question 0x401C.
GAME_ROUTINE(camera_script_bit31_hook, 0x150F52B0, void(Out camera));
// While the rail holds, its place to a script command and the yaw sprung away
// from the aim.
GAME_ROUTINE(camera_rail_hook, 0x150F6B00, void(Out camera));
// Flag 0x80 or 0x08 and +0x190 from question 0x4025.
GAME_ROUTINE(camera_script_flag_hook, 0x150F9A20, void(Out camera));
// Codes 76..79 switch the update handler and ask for a black or a white
// ambient light; the second word is the message data.
GAME_ROUTINE(ambient_switch_message, 0x150FA468, void(Out object, uint32_t not_read_a, uint8_t code));
// Flag bits from script questions in rooms 45, 48 and 52.
GAME_ROUTINE(camera_room_script_flags, 0x15103430, void(Out camera));
// Close follow values and a snap when far behind a slow character.
GAME_ROUTINE(camera_close_follow, 0x15104520, void(Out camera));
// The view of player state 9 through slot 3.
GAME_ROUTINE(camera_player_state_view, 0x15107FE0, void(Out camera));

} // namespace game
