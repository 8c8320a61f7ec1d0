#pragma once
// Console addresses of the routines of other subsystems that the tank, the
// flyer and the ridden creature call; reached through the function registry.
#include "game/kit.h"

namespace game::block3_at {

// Maths.
inline constexpr vaddr cosf = 0x15047C00;
inline constexpr vaddr sinf = 0x15047D60;
inline constexpr vaddr asinf_fixed = 0x15048408;
inline constexpr vaddr atan2f_positive = 0x150484A0;
inline constexpr vaddr mtx_xform_point = 0x150A7960;
inline constexpr vaddr wrap_angle_360b = 0x15144BC8;
inline constexpr vaddr ray_sphere_intersect = 0x151452C4;
inline constexpr vaddr util_mtx_fixed_to_float = 0x151EFEB8;
inline constexpr vaddr col_segment_test = 0x150AC9C0;

// Characters.
inline constexpr vaddr scene_char_place = 0x1502178C;
inline constexpr vaddr char_update_driven = 0x15052590;
inline constexpr vaddr char_catch_target = 0x15052F9C;
inline constexpr vaddr char_owner_react = 0x1505327C;
inline constexpr vaddr char_check_dead = 0x150535F4;
inline constexpr vaddr char_run_move = 0x15056B08;
inline constexpr vaddr char_hold_step = 0x150585F0;
inline constexpr vaddr char_step = 0x15059140;
inline constexpr vaddr char_turn_towards = 0x150599C8;
inline constexpr vaddr yaw16_from_delta = 0x1505A630;
inline constexpr vaddr char_distance_xz = 0x1505A6F8;
inline constexpr vaddr char_vertex_uv_scroll = 0x15062FC0;
inline constexpr vaddr char_effect_cue_300_1800 = 0x1506E8D8;  // plays current_command_word on current_char
inline constexpr vaddr char_type_find_move = 0x1507BB28;
inline constexpr vaddr player_timer_store = 0x1504C854;
inline constexpr vaddr pickup_release = 0x1508DAEC;
inline constexpr vaddr attach_kind_message = 0x1514D3B0;

// Camera and screen.
inline constexpr vaddr camera_follow_character = 0x151254F4;
inline constexpr vaddr screen_tint_set = 0x1517F488;
inline constexpr vaddr empty_hook_3 = 0x151045E0;

// Characters, cues and pads of the flyer.
inline constexpr vaddr char_link_to = 0x1505959C;
inline constexpr vaddr char_move_speed_update = 0x1505A3A8;
inline constexpr vaddr pad_stick_magnitude = 0x1505A5CC;
inline constexpr vaddr char_set_animation = 0x1505E650;
inline constexpr vaddr char_voice_cue_300_1800 = 0x1506E5FC;  // plays current_command_word on current_char
inline constexpr vaddr char_spawn_from_command = 0x15073FA0;  // creates what current_command_word names

// The marker's tint, rings and objects.
inline constexpr vaddr rand_unit = 0x150ADA68;
inline constexpr vaddr char_tint_set = 0x1502EA98;
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;
inline constexpr vaddr joint_point_to_world = 0x15143134;
inline constexpr vaddr joint_points_to_world = 0x15145EA4;
inline constexpr vaddr vec3_perpendicular_basis = 0x15146078;
inline constexpr vaddr spawn_simple_object = 0x15149130;
inline constexpr vaddr object_message_owner_helper = 0x15169850;

// Ambient emitters.
inline constexpr vaddr sound_play = 0x10010F30;
inline constexpr vaddr sound_play_3d = 0x10010F88;
inline constexpr vaddr sound_update_pan = 0x1000F9D4;
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr joint_effect_create = 0x1513418C;
inline constexpr vaddr effect_from_template_g255 = 0x151303BC;
inline constexpr vaddr effect_class41_create = 0x15134DAC;
inline constexpr vaddr effect_from_template = 0x15130280;
inline constexpr vaddr effect_from_template_std = 0x15130374;
inline constexpr vaddr wobble_2axis_update = 0x15131828;
inline constexpr vaddr particle_spawn = 0x1513264C;
inline constexpr vaddr particle_spawn_simple = 0x15132A4C;
inline constexpr vaddr particle_integrate = 0x151337C0;
inline constexpr vaddr decal_on_surface_at = 0x1513C73C;
inline constexpr vaddr cos_byte_angle = 0x151423D8;
inline constexpr vaddr camera_eye_position = 0x15144B34;
inline constexpr vaddr entity_random_point = 0x151432BC;
inline constexpr vaddr scatter_offsets_random = 0x1514470C;
inline constexpr vaddr dir_from_angles_rad = 0x151436B4;
inline constexpr vaddr dir_from_angles = 0x15143794;
inline constexpr vaddr polar_to_xz = 0x15143874;
inline constexpr vaddr polar_to_xz_rad = 0x1514373C;
inline constexpr vaddr vec3_normalize = 0x15145128;
inline constexpr vaddr point_rotate_by_angles = 0x15145CD0;
inline constexpr vaddr object_hidden_in_all_views = 0x151464B8;
inline constexpr vaddr light_at_position = 0x151602C0;
inline constexpr vaddr dbobj_find = 0x151149AC;
inline constexpr vaddr col_select_set = 0x1510F800;
inline constexpr vaddr coltree_find_region = 0x1510FD20;
inline constexpr vaddr floor_find_cached = 0x15046C80;

} // namespace game::block3_at

// What the level-object motion, impact, room 19, room 60, light group,
// ambient sound, type-123 and sway routines of this block reach.
namespace game::block3_scenery_at {

inline constexpr vaddr asset_load_inflate = 0x1510D0EC;
inline constexpr vaddr segment_override_add = 0x1510D874;
inline constexpr vaddr byte_angle_sinf = 0x15048A40;
inline constexpr vaddr dbobj_find = 0x151149AC;
inline constexpr vaddr entity_contains_object = 0x150A32B4;
inline constexpr vaddr entity_set_state = 0x150A2864;
inline constexpr vaddr entity_find_by_position = 0x150A3444;
inline constexpr vaddr func_1514470C = 0x1514470C;
inline constexpr vaddr vec3_normalize = 0x15145128;
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;
inline constexpr vaddr quad_from_axes = 0x15140410;
inline constexpr vaddr shared_anim_counter_step = 0x151749A0;
inline constexpr vaddr char_lookup = 0x15083E90;
inline constexpr vaddr light_controllers_message = 0x151616D0;
inline constexpr vaddr light_set_by_owner = 0x1515F170;
inline constexpr vaddr projected_mesh_create = 0x1513BAE8;
inline constexpr vaddr func_15179008 = 0x15179008;
inline constexpr vaddr char_remove = 0x15060F28;
inline constexpr vaddr char_debris_effects = 0x15136C3C;
inline constexpr vaddr sound_play_character_once = 0x10010630;
inline constexpr vaddr char_mark_finished = 0x15145A50;
inline constexpr vaddr func_1507CD64 = 0x1507CD64;
inline constexpr vaddr tex_scroll_set_speed = 0x15196318;
inline constexpr vaddr sound_point_to_listener = 0x100114D0;
inline constexpr vaddr sound_play = 0x10010F30;
inline constexpr vaddr wrap_angle_360 = 0x15144B68;
inline constexpr vaddr mtx_from_angles = 0x150A8050;
inline constexpr vaddr mtx_to_fixed = 0x150A7790;

} // namespace game::block3_scenery_at
