#pragma once
// Console addresses of the routines the camera calls through the function
// registry: the camera steps the frame step reaches by address (aiming, the
// first-person view, the command processor, shots, occlusion, recoil and
// shake), and the services of the collision, character, scripting, effect
// and front-end subsystems.
#include "game/kit.h"

namespace game::camera_at {

// Camera steps built elsewhere.
inline constexpr vaddr camera_aim_step = 0x15120158;
inline constexpr vaddr camera_aim_toggle = 0x1512317C;
inline constexpr vaddr camera_underwater_mode_update = 0x15125924;
inline constexpr vaddr camera_kind42_shot = 0x15125A6C;
inline constexpr vaddr camera_kind_script_update = 0x15125C40;
inline constexpr vaddr camera_input_filter = 0x15125DB4;
inline constexpr vaddr camera_aim_view_step = 0x15126378;
inline constexpr vaddr aim_view_zoom_sound = 0x15127520;  // the aim view's sound callbacks
inline constexpr vaddr aim_view_turn_sound = 0x151277B0;
inline constexpr vaddr camera_aim_view_exit = 0x15127EB8;
inline constexpr vaddr func_15128CB0 = 0x15128CB0;  // the camera command processor
inline constexpr vaddr camera_occlusion_update = 0x1512B100;
inline constexpr vaddr camera_recoil_advance = 0x1512D2F8;
inline constexpr vaddr camera_mode_400000_stub = 0x1512D380;
inline constexpr vaddr camera_shake_stop = 0x1512D6F0;
inline constexpr vaddr camera_shake_update = 0x1512D980;
inline constexpr vaddr camera_rail_update = 0x1512DEA4;
inline constexpr vaddr camera_close_behind_view = 0x1512E4B0;
inline constexpr vaddr camera_shot_update = 0x1512E8E0;
inline constexpr vaddr camera_room_handler = 0x15130230;

// Services of other subsystems.
inline constexpr vaddr sound_play_at_position = 0x1000FA64;
inline constexpr vaddr sound_play = 0x10010F30;
inline constexpr vaddr sound_stop = 0x100111C8;
inline constexpr vaddr broadcast_event_code70 = 0x151CC290;
inline constexpr vaddr char_look_reset = 0x150627D4;
inline constexpr vaddr view_set_angles_saved = 0x1510B32C;
inline constexpr vaddr joint_point_to_world = 0x15143134;
inline constexpr vaddr view_light_dir_update = 0x1501B320;
inline constexpr vaddr entity_sound_zones_update = 0x150A09D0;
inline constexpr vaddr func_150A11C4 = 0x150A11C4;              // look targets of a character
inline constexpr vaddr asset_load = 0x1502B5C8;
inline constexpr vaddr char_col_probe_sets = 0x15044380;
inline constexpr vaddr func_1507C3E0 = 0x1507C3E0;  // a character's size: height, two radii
inline constexpr vaddr char_joint_position = 0x1507E1D0;
inline constexpr vaddr char_fade = 0x1506160C;
inline constexpr vaddr func_150859AC = 0x150859AC;  // nonzero when player i takes part
inline constexpr vaddr vec3_rotate_y_about = 0x1508EF80;
inline constexpr vaddr view_project_point = 0x1501A764;
inline constexpr vaddr camera_dir_to_target = 0x15097798;
inline constexpr vaddr col_tri_height_at = 0x150A3FC4;
inline constexpr vaddr col_segment_test = 0x150AC9C0;
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr marker_find_nearest = 0x15085DF8;
inline constexpr vaddr room_placement_index = 0x15083E0C;
inline constexpr vaddr char_by_placement_index = 0x1505EEF4;
inline constexpr vaddr script_command_call_a = 0x1509BE40;
inline constexpr vaddr script_command_call_b = 0x1509BFB0;
inline constexpr vaddr view_set_perspective = 0x1510B128;
inline constexpr vaddr col_probe_surfaces = 0x1510E7A4;
inline constexpr vaddr col_find_floor = 0x1510E8BC;
inline constexpr vaddr camera_water_hook_above = 0x1515BA10;
inline constexpr vaddr camera_water_hook_under = 0x1515BA1C;
inline constexpr vaddr camera_water_hook_surface_quiet = 0x1515BA48;
inline constexpr vaddr camera_water_hook_surface = 0x1515BA54;
inline constexpr vaddr camera_water_hook_dive = 0x1515BA80;
inline constexpr vaddr camera_water_hook_dive_b = 0x1515BAAC;
// The scope overlays of the aim kind in a1 start; every overlay ends.
inline constexpr vaddr camera_mode_overlays_start = 0x151C9BA0;
inline constexpr vaddr broadcast_event33_all = 0x151C9ED4;
inline constexpr vaddr frontend_flythrough_update = 0x151E6C1C;

} // namespace game::camera_at
