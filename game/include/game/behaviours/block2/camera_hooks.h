#pragma once
// Camera hooks and room camera handlers of block 2, reached through the
// game's data tables with a camera record in a0: flags from script
// questions, scripted follow shots in save slots 2, 3 and 8, a colour grade
// sprung towards a scripted target, and follow values scaled by the followed
// character's speed.
#include "game/kit.h"

namespace game {

namespace block2_camera_data {
inline constexpr vaddr camera_hook_shot_state = 0x80088800;  // word: 1 after the close shot, 0 after the blend
inline constexpr vaddr blend_target_base = 0x800A04E0;       // floats, game data
inline constexpr vaddr blend_distance_base = 0x800A04E4;
inline constexpr vaddr colour_grade_current = 0x800888C0;    // r, g, b; targets, velocities after
inline constexpr vaddr speed_distance_scale = 0x800A08D0;    // floats, game data
inline constexpr vaddr speed_view_angle_scale = 0x800A08D4;
inline constexpr int32_t speed_room = 50;
inline constexpr uint8_t stand_in_id = 16;  // the character that hands its place to a carried player
} // namespace block2_camera_data

GAME_ROUTINE(camera_hook_query_flag, 0x150C7350, void(Out camera));
GAME_ROUTINE(camera_hook_query_flags2, 0x150C7770, void(Out camera));
GAME_ROUTINE(camera_hook_scripted_shots, 0x150C7E00, void(Out camera));

GAME_ROUTINE(camera_preset_close_up, 0x150CEF10, void(Out camera));
GAME_ROUTINE(camera_flag_4000_set, 0x150CF080, void(Out camera));
GAME_ROUTINE(camera_script_follow_toggle, 0x150D0650, void(Out camera));
GAME_ROUTINE(camera_colour_grade_update, 0x150D08C0, void(Out camera));
GAME_ROUTINE(camera_speed_distance_update, 0x150D1530, void(Out camera));
GAME_ROUTINE(camera_flag_from_script, 0x150D1BD0, void(Out camera));

} // namespace game
