#pragma once
// Console addresses of routines other subsystems own that the block-1
// behaviours reach through the function registry.
#include "game/kit.h"

namespace game::block1_at {

inline constexpr vaddr frame_scratch_get = 0x151D5D60;
inline constexpr vaddr camera_eye_position = 0x15144B34;
inline constexpr vaddr rs_set_texture = 0x15142E24;
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;
inline constexpr vaddr rs_set_combine = 0x1513F4E4;
inline constexpr vaddr rs_set_env_color = 0x15142C10;
inline constexpr vaddr rs_set_othermode = 0x15142FBC;
inline constexpr vaddr effect_class90_create = 0x151A4FD0;

} // namespace game::block1_at

// Services the per-type character behaviours of the block run.
namespace game::block1_chars_at {

// Character movement, moves, links and animation.
inline constexpr vaddr char_hold_step = 0x150585F0;
inline constexpr vaddr char_distance_xz = 0x1505A6F8;
inline constexpr vaddr char_clamp_motion = 0x15058EA4;
inline constexpr vaddr char_run_move = 0x15056B08;
inline constexpr vaddr char_step = 0x15059140;
inline constexpr vaddr char_ground_align = 0x15059C84;
inline constexpr vaddr char_apply_gravity = 0x1505A770;
inline constexpr vaddr char_ground_probe = 0x15058898;
inline constexpr vaddr char_landing = 0x1505B5F8;
inline constexpr vaddr move_towards_xz = 0x1505A250;
inline constexpr vaddr char_move_speed_update = 0x1505A3A8;
inline constexpr vaddr char_turn_towards = 0x150599C8;
inline constexpr vaddr char_follow_owner = 0x150562FC;
inline constexpr vaddr char_try_link_player = 0x150597FC;
inline constexpr vaddr char_set_animation = 0x1505E650;
inline constexpr vaddr char_sync_animation = 0x1507C324;
inline constexpr vaddr char_find_by_class = 0x1505EEB0;
inline constexpr vaddr char_remove = 0x15060F28;
inline constexpr vaddr yaw16_from_delta = 0x1505A630;
inline constexpr vaddr vec_from_yaw16_pitch = 0x1505A184;
inline constexpr vaddr char_turn_step = 0x15052760;
inline constexpr vaddr char_steer_towards_yaw = 0x15052490;
inline constexpr vaddr char_update_driven = 0x15052590;
inline constexpr vaddr char_catch_target = 0x15052F9C;
inline constexpr vaddr char_owner_react = 0x1505327C;
inline constexpr vaddr char_nth_child = 0x15072208;
inline constexpr vaddr char_check_dead = 0x150535F4;
inline constexpr vaddr scene_char_place = 0x1502178C;
inline constexpr vaddr spawn_kind_at = 0x1506AC8C;
inline constexpr vaddr danger_sphere_add = 0x1508B20C;
inline constexpr vaddr object_create_from_template56 = 0x15167D84;
// Cues of the behaviour scripts: they read the current character and command word.
inline constexpr vaddr char_effect_cue_300_1800 = 0x1506E8D8;
inline constexpr vaddr char_voice_cue_300_1800 = 0x1506E5FC;

// Maths, collision and random numbers.
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr fast_sinf = 0x150AD78C;
inline constexpr vaddr byte_angle_cosf = 0x150489B0;
inline constexpr vaddr byte_angle_sinf = 0x15048A40;
inline constexpr vaddr col_select_set = 0x1510F800;
inline constexpr vaddr col_height_nearest = 0x1510F8D8;

// Sounds and effects.
inline constexpr vaddr sound_play_character_once = 0x10010630;
inline constexpr vaddr sound_play_character_effect = 0x10010344;
inline constexpr vaddr sound_character_voice_active = 0x100107F8;
inline constexpr vaddr sound_set_character_voice_param = 0x1001091C;
inline constexpr vaddr sound_stop_character_voice = 0x100109D0;
inline constexpr vaddr effect_class7_create = 0x151B9BF0;
inline constexpr vaddr char_afterimage_start = 0x15188810;
inline constexpr vaddr spawn_burst_set_piece = 0x150C3D5C;
inline constexpr vaddr ring_step_spawn_callback = 0x1514C2F0;

} // namespace game::block1_chars_at

// What the level-object contact, lift and sinking-pair routines reach.
namespace game::block1_scenery_at {

inline constexpr vaddr dbobj_find = 0x151149AC;
inline constexpr vaddr char_hit_from_object = 0x1505D024;
inline constexpr vaddr func_15179008 = 0x15179008;
inline constexpr vaddr view_relative_handler_spawn = 0x151CF898;
inline constexpr vaddr object_sound_update = 0x15114D24;
inline constexpr vaddr dbobj_sounds_retune = 0x15114F04;
inline constexpr vaddr mtx_translate = 0x150A7DA0;
inline constexpr vaddr mtx_mul = 0x150A7A48;
inline constexpr vaddr mtx_xform_point = 0x150A7960;
inline constexpr vaddr mtx_rotate_scale_translate = 0x15043F6C;
inline constexpr vaddr sinf = 0x15047D60;
inline constexpr vaddr cosf = 0x15047C00;
inline constexpr vaddr sound_stop = 0x100111C8;
inline constexpr vaddr char_lookup = 0x15083E90;
inline constexpr vaddr char_remove = 0x15060F28;
inline constexpr vaddr room_placement_index = 0x15083E0C;
inline constexpr vaddr room_placement_try_spawn = 0x150825C0;
inline constexpr vaddr level_group_setpiece = 0x1511B51C;
inline constexpr vaddr setpiece_sound_loop = 0x1511650C;
inline constexpr vaddr tex_scroll_add_dbobj = 0x15195FB0;
inline constexpr vaddr palette_particle_ring = 0x1518B6B0;
inline constexpr vaddr func_15164F0C = 0x15164F0C;
inline constexpr vaddr rumble_start = 0x151D8868;
inline constexpr vaddr util_random = 0x151EF610;
inline constexpr vaddr scenery_streak_burst = 0x1518CD20;
inline constexpr vaddr dbobj_group_clear = 0x1508EE0C;

} // namespace game::block1_scenery_at
