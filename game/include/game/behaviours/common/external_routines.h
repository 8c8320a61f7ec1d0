#pragma once
// Console addresses of routines and globals other subsystems own that the
// shared behaviour helpers use through the function registry. The random
// draws go by address too, so every draw is one call of the game's
// generator, in the order the routine makes it.
#include "game/kit.h"

namespace game::behaviours_at {

// Graphics frame: the shared generator.
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;
// Character core, player and camera.
inline constexpr vaddr char_set_corpse = 0x15053694;
inline constexpr vaddr vec_from_yaw16_pitch = 0x1505A184;
inline constexpr vaddr camera_shake_start = 0x1512D748;
// Character drawing: attachments.
inline constexpr vaddr attachment_world_matrix = 0x15031070;
inline constexpr vaddr char_find_attachment = 0x1503195C;
// Scripting: whether a player stands in level entities.
inline constexpr vaddr entity_test_for_player = 0x150A29C8;
inline constexpr vaddr entity_list_test_for_player = 0x150A2AEC;
// Text and sprites: the texture load of a sprite frame.
inline constexpr vaddr sprite_load_texture = 0x15094FE8;
// Attachment effects and rumble.
inline constexpr vaddr char_bounds_b = 0x1515C1A0;
inline constexpr vaddr rumble_start = 0x151D8868;

// The frame's elapsed time (float), kept by the frame timing.
inline constexpr vaddr frame_time = 0x800BE9A4;

} // namespace game::behaviours_at

namespace game::behaviours_at {

// Object lists and messages.
inline constexpr vaddr object_create = 0x15167A68;
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr object_retire = 0x15169804;
inline constexpr vaddr object_unlink_free = 0x15169824;
inline constexpr vaddr object_broadcast_all = 0x15169040;
inline constexpr vaddr object_broadcast_classes = 0x15169260;
inline constexpr vaddr object_message_owner_helper = 0x15169850;
// Frame scratch and character attachments.
inline constexpr vaddr frame_scratch_release = 0x151D5E30;
inline constexpr vaddr char_attachment_remove = 0x1514EDF0;
// Dynamic lights and floors.
inline constexpr vaddr light_state_alloc = 0x1515D440;
inline constexpr vaddr light_array_alloc = 0x1515D480;
inline constexpr vaddr light_set_emit = 0x1515D914;
inline constexpr vaddr light_set_emit_cached = 0x1515E544;
inline constexpr vaddr floor_find_cached = 0x15046C80;

// The whole ticks of this frame (word).
inline constexpr vaddr frame_ticks = 0x800BE9E4;

} // namespace game::behaviours_at

namespace game::behaviours_at {

// Drawing: frame scratch, the camera eye, textures, colours and the
// render-state cache.
inline constexpr vaddr frame_scratch_get = 0x151D5D60;
inline constexpr vaddr camera_eye_position = 0x15144B34;
inline constexpr vaddr sprite_desc_draw = 0x150950D4;
inline constexpr vaddr texture_image_of = 0x1514306C;
inline constexpr vaddr prim_color_by_mode = 0x151441A4;
inline constexpr vaddr env_color_by_mode = 0x151442FC;
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;
inline constexpr vaddr rs_set_env_color = 0x15142C10;
inline constexpr vaddr rs_set_prim_color = 0x15142CF0;
inline constexpr vaddr rs_set_combine = 0x1513F4E4;
inline constexpr vaddr rs_set_othermode = 0x15142FBC;

} // namespace game::behaviours_at

namespace game::behaviours_at {

// Room entry: level entities, start-up steps and the effects entities start.
inline constexpr vaddr handler_object_30 = 0x151CD2C0;
inline constexpr vaddr util_mtx_ortho_fixed = 0x151EF954;
inline constexpr vaddr class29_create = 0x1518AADC;
inline constexpr vaddr effect_block_clear_b = 0x15103800;
inline constexpr vaddr dbobj_find = 0x151149AC;
inline constexpr vaddr mtx_from_angles = 0x150A8050;
inline constexpr vaddr mtx_xform_point = 0x150A7960;
inline constexpr vaddr col_select_set = 0x1510F800;
inline constexpr vaddr coltree_find_region = 0x1510FD20;
inline constexpr vaddr sound_play_at_position = 0x1000FA64;
inline constexpr vaddr sound_stop = 0x100111C8;
inline constexpr vaddr sound_pos_check_callback = 0x1000EF40;
inline constexpr vaddr ground_sprite_effect = 0x15149550;
inline constexpr vaddr hanging_rope_create = 0x151ACBD4;
inline constexpr vaddr region_handler_object = 0x151A8B20;
// The volume emitters' placing, draws and elements.
inline constexpr vaddr emitter_pick_position = 0x15008340;
inline constexpr vaddr clock_get_count_recomp = 0x10024770;
inline constexpr vaddr particle_spawn_simple = 0x15132A4C;
inline constexpr vaddr effect_from_template = 0x15130280;
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;
// Level-entity set-up: the creators and queries the handlers pass their
// entities to.
inline constexpr vaddr entity_piece_emitter_create = 0x1515D088;
inline constexpr vaddr stat_pickup_create = 0x151BE850;
inline constexpr vaddr lit_prop_with_light = 0x151A9390;
inline constexpr vaddr spawn_region_node_create = 0x1515F1B0;
inline constexpr vaddr spawn_region_node_push = 0x1515F25C;
inline constexpr vaddr halo_create = 0x151407D0;
inline constexpr vaddr light_at_position = 0x151602C0;
inline constexpr vaddr col_segment_test = 0x150AC9C0;
inline constexpr vaddr atan2f_positive = 0x150484A0;
inline constexpr vaddr sinf = 0x15047D60;
inline constexpr vaddr cosf = 0x15047C00;

} // namespace game::behaviours_at

namespace game::behaviours_at {

// Room start-up: the steps other subsystems own.
inline constexpr vaddr util_vi_set_special_features = 0x151EF640;
inline constexpr vaddr util_random = 0x151EF610;
inline constexpr vaddr fog_presets_init = 0x151732E0;
inline constexpr vaddr look_points_load = 0x15004FE0;
inline constexpr vaddr level_vertex_colors_snapshot = 0x150127B0;
inline constexpr vaddr tex_scroll_reset = 0x1519582C;
inline constexpr vaddr room_start_nop = 0x15008BE0;
inline constexpr vaddr class29_singleton_start = 0x15008B90;
inline constexpr vaddr player_ref_reset = 0x15008A10;
inline constexpr vaddr shadow_room_setup = 0x151872B0;
inline constexpr vaddr weather_reset = 0x15178EB0;
inline constexpr vaddr room_light_groups_setup = 0x151645C4;
inline constexpr vaddr room_effect_variant_pick = 0x15012720;
inline constexpr vaddr viewport_ortho_setup = 0x15012370;
inline constexpr vaddr room_class29_object_create = 0x15012470;
// Lights: the pool, the ambient request and the controller creators.
inline constexpr vaddr light_add_forward = 0x1515D5AC;
inline constexpr vaddr ambient_color_request = 0x1515D4D4;
inline constexpr vaddr light_controller_create = 0x1516037C;
inline constexpr vaddr light_controller_kind_i = 0x1516127C, light_controller_kind_l = 0x15161334;
inline constexpr vaddr light_controller_on_dbobj = 0x15161408, light_controller_kind_j = 0x15161494;
inline constexpr vaddr light_controller_kind_g = 0x15161540, light_controller_kind_c = 0x151615F8;
inline constexpr vaddr light_at_position_c = 0x15161E24, light_controller_kind_k = 0x15162034;
inline constexpr vaddr light_controller_kind_f = 0x151623F4, light_controller_kind_a = 0x15162740;
inline constexpr vaddr light_controller_cycle_create = 0x1516295C, light_controller_kind_e = 0x15162FAC;
inline constexpr vaddr light_controller_kind_b = 0x15163604, light_controller_plain_create = 0x1516381C;
inline constexpr vaddr light_controller_kind_d = 0x1516387C, light_controller_kind_h = 0x15164208;
inline constexpr vaddr effect_table_add = 0x15187EC0;
inline constexpr vaddr swing_lamp_spawn = 0x151B8DB0;
inline constexpr vaddr lamp_create = 0x15108850;
inline constexpr vaddr dbobj_follow_block_fill = 0x150B060C;
// Surfaces: assets, the collision faces, the plane, the sort and a sound.
inline constexpr vaddr asset_find = 0x1502B020;
inline constexpr vaddr asset_load_to = 0x1502B8E0;
inline constexpr vaddr plane_from_points = 0x15049350;
inline constexpr vaddr anim_surface_sort = 0x1517B89C;
// Per-room set-ups and set pieces.
inline constexpr vaddr tex_scroll_add_level = 0x15195AA8;
inline constexpr vaddr tex_scroll_add_dbobj = 0x15195FB0;
inline constexpr vaddr texture_wobble_setup = 0x1510C4AC;
inline constexpr vaddr ambient_level_set = 0x150C851C;
inline constexpr vaddr decal_create_flat = 0x1513C5B0;
inline constexpr vaddr room_region_object_create = 0x15189900;
inline constexpr vaddr dbobj_wave_create = 0x15177410;
inline constexpr vaddr handler_object_53 = 0x150E8854;
inline constexpr vaddr char_drip_emitter_create = 0x15190770;
inline constexpr vaddr asset_effect_create = 0x1513B5E0;
inline constexpr vaddr float_block_registry_clear = 0x15008E00;
inline constexpr vaddr float_block_register = 0x15008E10;
inline constexpr vaddr light_set_by_owner = 0x1515F170;
inline constexpr vaddr object_scale_by_mode = 0x15144598;
inline constexpr vaddr char_lookup = 0x15083E90;
inline constexpr vaddr sound_manager_routine_a = 0x1000EB00;

} // namespace game::behaviours_at
