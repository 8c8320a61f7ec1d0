#pragma once
// Console addresses of routines other subsystems own that the framework's
// scene effects (emitter positions, animated surfaces, ambient flyers,
// particle clusters, tumbling pieces and chunks, lens flares, depth probes
// and weather) call through the function registry, the effects' own
// routines they call by address, and the frame's globals they share.
#include "game/kit.h"

namespace game::scene_fx_data {
inline constexpr vaddr frame_ticks = 0x800BE9E4;     // word: whole ticks of this frame
inline constexpr vaddr anim_hold = 0x800BEAC0;       // byte: the scene's per-tick animation stands
inline constexpr vaddr cutscene_flag = 0x800C35EA;   // byte per player slot
inline constexpr vaddr second_view_test = 0x800D2138;  // word: 1 also tests viewport 1
} // namespace game::scene_fx_data

namespace game::scene_fx_at {

// Kernel and console library.
inline constexpr vaddr rom_dma_read = 0x10004514;
inline constexpr vaddr inflate = 0x10006240;
inline constexpr vaddr bcopy = 0x10023A10;
inline constexpr vaddr clock_get_count_recomp = 0x10024770;
inline constexpr vaddr util_random = 0x151EF610;

// Sound.
inline constexpr vaddr sound_handle_valid = 0x1000F3D0;
inline constexpr vaddr sound_update_position = 0x1000F91C;
inline constexpr vaddr sound_play_3d_impl = 0x10010E78;
inline constexpr vaddr sound_play_3d = 0x10010F88;
inline constexpr vaddr sound_stop = 0x100111C8;
inline constexpr vaddr sound_play = 0x10010F30;
inline constexpr vaddr sound_set_param = 0x1000F85C;

// Maths, angles and distances.
inline constexpr vaddr cosf = 0x15047C00;
inline constexpr vaddr sinf = 0x15047D60;
inline constexpr vaddr atan2f_positive = 0x150484A0;
inline constexpr vaddr byte_angle_cosf = 0x150489B0;
inline constexpr vaddr byte_angle_sinf = 0x15048A40;
inline constexpr vaddr mtx_xform_point_w = 0x150A7A00;
inline constexpr vaddr yaw_deg_of_vec = 0x15048FC8;
inline constexpr vaddr byte_angle_of_xz = 0x150490A8;
inline constexpr vaddr mtx_fixed_rot_scale_trans = 0x15043D90;
inline constexpr vaddr mtx_to_fixed = 0x150A7790;
inline constexpr vaddr mtx_mul = 0x150A7A48;
inline constexpr vaddr mtx_from_angles = 0x150A8050;
inline constexpr vaddr viewport_rotation_matrix = 0x15110360;
inline constexpr vaddr sphere_in_view = 0x150A6360;
inline constexpr vaddr fast_cosf = 0x150AD780;
inline constexpr vaddr fast_sinf = 0x150AD78C;
inline constexpr vaddr dist2d_approx = 0x150AD960;
inline constexpr vaddr dist3d_approx = 0x150AD9A0;
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr view_cull_point = 0x1510AEE0;

// Collision.
inline constexpr vaddr coltree_query_point = 0x150A3A70;
inline constexpr vaddr col_probe_floor_b = 0x1510E82C;
inline constexpr vaddr col_select_set = 0x1510F800;
inline constexpr vaddr col_height_nearest = 0x1510F8D8;

// Views and projection.
inline constexpr vaddr view_project_point = 0x1501A764;
inline constexpr vaddr viewport_project_point = 0x1509563C;
inline constexpr vaddr gfx_set_framebuffer = 0x1501A680;
inline constexpr vaddr gfx_set_scissor = 0x1501A490;

// Drawing.
inline constexpr vaddr sprite_desc_draw = 0x150950D4;
inline constexpr vaddr sprite_draw_scaled = 0x15095A48;
inline constexpr vaddr sprite_draw = 0x15094F70;
inline constexpr vaddr gfx_viewport_begin = 0x1510B7B4;
inline constexpr vaddr gfx_level_colours = 0x1510CDB8;
inline constexpr vaddr rs_set_othermode = 0x15142FBC;

// Objects and effects.
inline constexpr vaddr object_create = 0x15167A68;
inline constexpr vaddr object_create_from_template56 = 0x15167D84;
inline constexpr vaddr sprite_object_draw = 0x15168118;
inline constexpr vaddr sprite_quad_init = 0x1516865C;
inline constexpr vaddr sprite_object_create = 0x15168800;
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr object_free = 0x1516979C;
inline constexpr vaddr object_unlink_free = 0x15169824;
inline constexpr vaddr surface_emitter_spawn = 0x15170500;

// The lens flares' and probes' own routines, called by address so that
// each can be replaced on its own.
inline constexpr vaddr screen_pixels_sample = 0x15173D00;
inline constexpr vaddr flare_draw = 0x1517E4A8;
inline constexpr vaddr sun_screen_position = 0x1517EAAC;
inline constexpr vaddr flare_project = 0x1517EC1C;

} // namespace game::scene_fx_at
