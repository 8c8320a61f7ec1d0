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

RECOMP_FUNC void camera_hook_query_flag(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_hook_query_flags2(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_hook_scripted_shots(uint8_t* rdram, recomp_context* ctx);

RECOMP_FUNC void camera_preset_close_up(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_flag_4000_set(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_script_follow_toggle(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_colour_grade_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_speed_distance_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_flag_from_script(uint8_t* rdram, recomp_context* ctx);

} // namespace game
