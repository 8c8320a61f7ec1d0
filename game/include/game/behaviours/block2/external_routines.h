#pragma once
// Console addresses of routines other subsystems own that the block-2
// behaviours reach through the function registry.
#include "game/kit.h"

namespace game::block2_at {

// Audio.
inline constexpr vaddr sound_play = 0x10010F30;
inline constexpr vaddr sound_play_3d = 0x10010F88;
inline constexpr vaddr sound_update_position = 0x1000F91C;
inline constexpr vaddr sound_stop = 0x100111C8;
inline constexpr vaddr music_crossfade = 0x1000D96C;
// Kernel and objects.
inline constexpr vaddr util_random = 0x151EF610;
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr object_create_from_template56 = 0x15167D84;
// Characters and collision.
inline constexpr vaddr char_lookup = 0x15083E90;
inline constexpr vaddr ray_cast_world_chars = 0x15081690;
inline constexpr vaddr move_towards_xz = 0x1505A250;
inline constexpr vaddr char_hit_from_object = 0x1505D024;
inline constexpr vaddr floor_contact_from_ray_hit = 0x150472C0;
// Effects.
inline constexpr vaddr effect_from_template = 0x15130280;
inline constexpr vaddr wobble_2axis_update = 0x15131828;
inline constexpr vaddr vec3_damp_per_tick = 0x15131958;
inline constexpr vaddr debris_chunk_burst_b = 0x15153CCC;
inline constexpr vaddr debris_chunk_burst_surface = 0x15153C84;
inline constexpr vaddr splat_on_surface = 0x151D9B8C;
inline constexpr vaddr debris_chunk_spawn = 0x151DA6F8;
inline constexpr vaddr decal_free = 0x1513C5B0;
// Render state and frame scratch.
inline constexpr vaddr frame_scratch_get = 0x151D5D60;
inline constexpr vaddr camera_eye_position = 0x15144B34;
inline constexpr vaddr char_find_attachment = 0x1503195C;
inline constexpr vaddr halo_create = 0x151407D0;
inline constexpr vaddr object_broadcast_about = 0x1516962C;
inline constexpr vaddr effect_class41_create = 0x15134DAC;
inline constexpr vaddr effect_burst_random = 0x151DB5D0;
inline constexpr vaddr drop_effect_create = 0x151D9014;
inline constexpr vaddr char_bounds = 0x1515C244;
inline constexpr vaddr floor_contact_from_object = 0x1504715C;
inline constexpr vaddr sound_play_at_position = 0x1000FA64;
inline constexpr vaddr sound_stop_positional_by_owner = 0x1000FD38;
inline constexpr vaddr rs_set_texture = 0x15142E24;
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;
inline constexpr vaddr rs_set_combine = 0x1513F4E4;
inline constexpr vaddr rs_set_env_color = 0x15142C10;
inline constexpr vaddr rs_set_othermode = 0x15142FBC;
inline constexpr vaddr rs_set_prim_color = 0x15142CF0;
inline constexpr vaddr object_create = 0x15167A68;
inline constexpr vaddr object_retire = 0x15169804;
inline constexpr vaddr object_unlink_free = 0x15169824;
inline constexpr vaddr char_attachment_remove = 0x1514EDF0;
inline constexpr vaddr attach_kind_message = 0x1514D3B0;
inline constexpr vaddr joint_point_to_world = 0x15143134;
inline constexpr vaddr mtx_xform_point = 0x150A7960;
inline constexpr vaddr fast_vec3_cross = 0x150AD8B0;
inline constexpr vaddr floor_find_cached_dynamic = 0x15045800;
inline constexpr vaddr decal_on_surface_at = 0x1513C73C;
inline constexpr vaddr sprite_set_frames = 0x1513F6C0;
inline constexpr vaddr joint_effect_create = 0x1513418C;
inline constexpr vaddr effect_from_template_g255 = 0x151303BC;
inline constexpr vaddr destroy_retire_wrap = 0x151346EC, destroy_free_wrap_b = 0x1513470C;
inline constexpr vaddr room_effect_variant = 0x151D8E20;
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;

// Ambient effects.
inline constexpr vaddr asset_load_inflate = 0x1510D0EC;
inline constexpr vaddr sprite_piece_burst = 0x15152874;
inline constexpr vaddr sprite_effect_create_std = 0x1513D524;
inline constexpr vaddr polar_to_xz_rad = 0x1514373C;
inline constexpr vaddr dir_from_angles_rad = 0x151436B4;
inline constexpr vaddr mtx_from_angles = 0x150A8050;
inline constexpr vaddr mtx_rotate_yxz = 0x151102CC;
inline constexpr vaddr mtx_mul = 0x150A7A48;
inline constexpr vaddr mtx_to_fixed = 0x150A7790;
inline constexpr vaddr gfx_set_scissor = 0x1501A490;
inline constexpr vaddr gfx_set_framebuffer = 0x1501A680;
inline constexpr vaddr sprite_desc_draw = 0x150950D4;
inline constexpr vaddr light_controllers_message = 0x151616D0;
inline constexpr vaddr col_segment_test = 0x150AC9C0;
inline constexpr vaddr simple_object_destroy_free = 0x15149368;
inline constexpr vaddr simple_object_destroy_retire = 0x1514933C;
inline constexpr vaddr spawn_simple_object = 0x15149130;
inline constexpr vaddr ambient_color_request = 0x1515D4D4;
inline constexpr vaddr viewport_fill_rect = 0x1517F08C;
inline constexpr vaddr random_drift = 0x151467A4;
inline constexpr vaddr wrap_angle_360 = 0x15144B68;
inline constexpr vaddr sinf = 0x15047D60;
inline constexpr vaddr light_class52_create = 0x1515FF74;
inline constexpr vaddr world_to_screen = 0x15144CEC;

} // namespace game::block2_at

// What the rocking and scrolling objects, the room scenery, the hazard room
// and the room handlers of this block reach.
namespace game::block2_scenery_at {

inline constexpr vaddr dbobj_find = 0x151149AC;
inline constexpr vaddr sound_play_3d = 0x10010F88;
inline constexpr vaddr byte_angle_sinf = 0x15048A40;
inline constexpr vaddr byte_angle_cosf = 0x150489B0;
inline constexpr vaddr dl_find_texture_images = 0x1511A410;
inline constexpr vaddr asset_load_inflate = 0x1510D0EC;
inline constexpr vaddr segment_override_add = 0x1510D874;
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr spin_angle_update = 0x151150BC;
inline constexpr vaddr setpiece_sound_loop = 0x1511650C;
inline constexpr vaddr event_start_update = 0x15116110;
inline constexpr vaddr char_lookup = 0x15083E90;
inline constexpr vaddr music_crossfade = 0x1000D96C;
inline constexpr vaddr music_stop = 0x1000DE1C;
inline constexpr vaddr tumble_piece_create = 0x15179FE0;
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;
inline constexpr vaddr char_cut_in_half = 0x151951E0;
inline constexpr vaddr sound_play_character_voice = 0x10010154;
inline constexpr vaddr char_debris_effects = 0x15136C3C;
inline constexpr vaddr char_mark_finished = 0x15145A50;
inline constexpr vaddr func_1507CD64 = 0x1507CD64;
inline constexpr vaddr effect_class41_create = 0x15134DAC;
inline constexpr vaddr effect_burst_random = 0x151DB5D0;
inline constexpr vaddr fast_sinf = 0x150AD78C;
inline constexpr vaddr fast_cosf = 0x150AD780;
inline constexpr vaddr entity_find_by_position = 0x150A3444;
inline constexpr vaddr shared_anim_counter_step = 0x151749A0;
inline constexpr vaddr atan2f_positive = 0x150484A0;
inline constexpr vaddr swing_bounce_update_z = 0x15117798;
inline constexpr vaddr wobble_strip_update = 0x151827D0;
inline constexpr vaddr entity_test_for_player = 0x150A29C8;
inline constexpr vaddr view_relative_handler_spawn = 0x151CF898;
inline constexpr vaddr char_ground_align = 0x15059C84;

} // namespace game::block2_scenery_at
