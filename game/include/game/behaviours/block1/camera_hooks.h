#pragma once
// Camera hooks of block 1, reached through the game's data tables with a
// camera record in a0 (the level routines also get the room in a1, unread):
// they ask script commands and progress bits every frame and push or pop
// saved modes, switch the followed character and set flags, follow values
// and targets from the answers. script_flag_sync takes any record whose word
// +0x84 carries its flag.
#include "game/kit.h"

namespace game {

namespace block1_camera_data {
inline constexpr vaddr carrier_setting = 0x800A00B0;   // float, game data: +0x348 and +0x34C
inline constexpr vaddr carrier_distance = 0x800A00B4;  // float, game data: +0x374
inline constexpr vaddr script_hook_b_near = 0x8009FCF0;  // floats, game data: +0x374 of the two shots
inline constexpr vaddr script_hook_b_far = 0x8009FCF4;
inline constexpr vaddr camera_hook_command = 0x80088710;  // word: the last chosen command, 999 none
inline constexpr uint32_t no_command = 999;
} // namespace block1_camera_data

GAME_ROUTINE(level_camera_modes_sync, 0x150AE5B0, void(Out camera, uint32_t not_read_a));
GAME_ROUTINE(level_camera_flags_sync, 0x150B1E20, void(Ptr camera, uint32_t not_read_a));
GAME_ROUTINE(camera_carrier_follow_hook, 0x150BE850, void(Out camera));
GAME_ROUTINE(script_flag_sync, 0x150C4BF0, void(Out record));
GAME_ROUTINE(camera_script_hook_a, 0x150B2340, void(Out camera));
GAME_ROUTINE(camera_script_hook_b, 0x150B67E0, void(Out camera));

} // namespace game
