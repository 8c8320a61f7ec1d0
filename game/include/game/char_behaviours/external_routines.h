#pragma once
// Console addresses of the routines of other subsystems that the character
// behaviours' effect, spawn, ownership and state handlers reach through the
// function registry, as one list of (name, address) rows, so that tests can
// fake every neighbour at once; and the behaviours' own routines that game
// data and other subsystems name.
#include "game/kit.h"

#define GAME_CHAR_BEHAVIOUR_NEIGHBOURS(X) \
    /* Kernel, frame and maths */ \
    X(heap_alloc, 0x10003C40) \
    X(bzero, 0x100226F0) \
    X(atan2f_positive, 0x150484A0)  /* (f12 y, f14 x) -> f0 radians in [0, 2pi) */ \
    X(mtx_xform_point, 0x150A7960)  /* (matrix, x, y, z, &x, &y, &z) */ \
    X(rand_u32, 0x150ADA20) \
    X(rand_unit, 0x150ADA68) \
    X(floor_contact_from_object, 0x1504715C) \
    X(joint_point_to_world, 0x15143134)  /* (offset or 0, out, matrix) */ \
    X(joint_points_to_world, 0x15145EA4)  /* (offsets, outs, matrix, count) */ \
    X(angles_from_vector, 0x15145974) \
    X(util_mtx_fixed_to_float, 0x151EFEB8)  /* (float out, fixed in) */ \
    /* Audio */ \
    X(char_sound_follow_callback, 0x1000EE70) \
    X(sound_callback_rebind, 0x100100E0) \
    X(sound_play_character_voice, 0x10010154) \
    X(sound_listener_set_override2, 0x10011FDC) \
    /* Character core, player control and camera */ \
    X(char_attach_to_joint, 0x150335C8) \
    X(attach_sound_callback, 0x15033BDC) \
    X(char_find_attachment, 0x1503195C) \
    X(char_look_at_point, 0x15037698) \
    X(char_remove_with_message, 0x15054A5C) \
    X(vec_from_yaw16_pitch, 0x1505A184) \
    X(yaw16_from_delta, 0x1505A630) \
    X(char_distance_xz, 0x1505A6F8) \
    X(char_distance, 0x1505A72C) \
    X(char_hit_from_object, 0x1505D024) \
    X(char_find_target, 0x1505DADC) \
    X(char_set_animation, 0x1505E650) \
    X(char_action_index, 0x1505E7CC) \
    X(func_1505E874, 0x1505E874)  /* starts a character's action */ \
    X(char_alloc_slot, 0x1505ED34) \
    X(char_find_by_class, 0x1505EEB0) \
    X(char_by_placement_index, 0x1505EEF4) \
    X(char_find_by_type, 0x1505F0AC) \
    X(char_record_reset, 0x1505F188) \
    X(char_remove, 0x15060F28) \
    X(char_fade, 0x1506160C) \
    X(char_set_radius_scaled, 0x15062B1C) \
    X(char_set_height_scaled, 0x15062B50) \
    X(spawn_kind_at, 0x1506AC8C) \
    X(player_mark_dying, 0x1507C8E0) \
    X(func_1507CD64, 0x1507CD64)  /* a character's death of a kind */ \
    X(player_lose_life, 0x1507D4F8) \
    X(char_set_base_expression, 0x1507EB4C) \
    X(func_1507F640, 0x1507F640)  /* one hit on the current character when a player */ \
    X(char_init_from_placement, 0x15082A44) \
    X(char_attach, 0x15083568) \
    X(char_detach, 0x150836CC) \
    X(room_placement_index, 0x15083E0C) \
    X(char_lookup, 0x15083E90) \
    X(camera_shake_start, 0x1512D748)  /* (CameraRecord, preset, flag) */ \
    X(char_mark_finished, 0x15145A50) \
    /* Effects, lights, messages, rumble and shots */ \
    X(chunk_burst_sin, 0x150AEEB0) \
    X(char_emitters_remove, 0x150AFDB0) \
    X(char_joint_beam_pair, 0x150AFE64) \
    X(char_joint_ring_burst, 0x150B3AB0) \
    X(char_lit_piece_burst, 0x150B5C38) \
    X(char_burst_joint_point, 0x150B60E0) \
    X(handler_object_random, 0x150BA4C0) \
    X(char_ground_impact, 0x150BABE0) \
    X(char_shed_particle, 0x150BB760) \
    X(type_shatter_chip, 0x150BCBBC) \
    X(particle_burst_dir_wrap, 0x150C04C0) \
    X(char_joint_sparkle, 0x150C1260) \
    X(heavy_ground_impact, 0x150CA150) \
    X(char_stomp_effect, 0x150CBF80) \
    X(area_attack_look, 0x150E1570) \
    X(class11_spawn_facing_b, 0x150E2EA4) \
    X(char_gun_fire_c, 0x150EBEC0) \
    X(beam_start, 0x150EEE00) \
    X(broadcast_message4_code67, 0x150EEF40) \
    X(char_gun_fire_h, 0x150F03F8) \
    X(char_aura_glow_create, 0x150F0BEC) \
    X(char_dust_trail_create, 0x150F10D4) \
    X(char_joint_glow, 0x150F16DC) \
    X(char_joint_flash_random, 0x150F2230) \
    X(char_sprite_rumble_light, 0x150F9BB0) \
    X(char_break_effects, 0x150FA520) \
    X(shake_object_spawn, 0x150FC438) \
    X(char_gun_fire_e, 0x150FDDA0) \
    X(gun_e_muzzle_burst, 0x150FDF38) \
    X(func_150FE320, 0x150FE320) \
    X(gun_h_muzzle_burst, 0x150FE49C) \
    X(char_gun_fire_i, 0x150FE860) \
    X(char_gun_fire_g, 0x150FED30) \
    X(char_gun_fire_f, 0x150FF084) \
    X(char_gun_fire_b, 0x150FF840) \
    X(sprite_follow_spawn, 0x15102B38) \
    X(char_ground_flash, 0x15103E40) \
    X(player_weapon_mode, 0x151044F4) \
    X(broadcast_fixed_classes, 0x15131D4C) \
    X(char_step_reactions, 0x15141A7C) \
    X(broadcast_event, 0x151494E0) \
    X(char_attachment_add, 0x1514EC1C) \
    X(particle_burst_from_ranges, 0x15152190) \
    X(class46_effect_create, 0x15158BD0) \
    X(light_state_alloc, 0x1515D440) \
    X(light_array_alloc, 0x1515D480) \
    X(light_at_position, 0x151602C0) \
    X(light_at_position_c, 0x15161E24) \
    X(class4_surface_effect, 0x15166118) \
    X(emitter_preset_spawn_d, 0x1516EED4) \
    X(emitter_preset_spawn_b, 0x1516F1C0) \
    X(emitter_preset_spawn_c, 0x1516F2F8) \
    X(char_emitter_create, 0x1516FE1C) \
    X(particle_burst_spawn, 0x151700D8) \
    X(char_spawn_puff_ahead, 0x15174690) \
    X(screen_tint_set, 0x1517F488) \
    X(camera_above_mark, 0x15178E50) \
    X(effect_class6_create, 0x151875E0) \
    X(func_1518D1C0, 0x1518D1C0)  /* an emitter bound to a character */ \
    X(char_effects_release_notice, 0x1519072C) \
    X(func_151925C4, 0x151925C4)  /* a character-following effect */ \
    X(char_surface_effect, 0x15192800) \
    X(char_joint_effect, 0x15193660) \
    X(effect_class41_wrap, 0x151937F4) \
    X(type_burst_wrap, 0x151942B0) \
    X(type_burst_wrap_b, 0x151942E8) \
    X(func_15194408, 0x15194408)  /* a launch's effect */ \
    X(func_15194794, 0x15194794)  /* a contact burst */ \
    X(joint_stream_create, 0x15196438) \
    X(msg_send_type2_code8, 0x15197A7C) \
    X(char_joint_lit_model, 0x151994B8) \
    X(char_joint_chains_end, 0x15199834) \
    X(trail_pair_cancel, 0x1519E688) \
    X(trail_pair_delay_start, 0x1519E6BC) \
    X(empty_callback_b, 0x1519EF70) \
    X(surface_handler_effect, 0x151A0A10) \
    X(char_sound_effect_group4, 0x151A3390) \
    X(char_ground_debris, 0x151AABC4) \
    X(empty_callback, 0x151AB920) \
    X(char_spray_emitter_create, 0x151AB930) \
    X(char_ground_splash_burst, 0x151AECA0) \
    X(char_burst_by_class, 0x151B01B8) \
    X(char_ground_splash_burst_wide, 0x151B03B8) \
    X(char_drip_emitter_spawn, 0x151B09BC) \
    X(owned_trail_83_22, 0x151B5BA0) \
    X(char_weapon_effects, 0x151C0698) \
    X(bolt_flash_light, 0x151C1860) \
    X(rumble_random, 0x151C1FB8) \
    X(flash_burst_spawn, 0x151C329C) \
    X(char_gun_fire_d, 0x151C5280) \
    X(char_gun_fire, 0x151C62D0) \
    X(func_151C6A28, 0x151C6A28) \
    X(explosion_effect_b, 0x151C9740) \
    X(broadcast_char_code24, 0x151D0024) \
    X(char_joint_beam_spawn, 0x151D0058) \
    X(body_break_burst, 0x151D09A8) \
    X(broadcast_event_code60, 0x151D4668) \
    X(player_effect_spawn, 0x151D469C) \
    X(view_shake_at_position, 0x151D5334) \
    X(rumble_at_position, 0x151D5404) \
    X(char_spray_at_joints, 0x151D5714) \
    X(rumble_start, 0x151D8868) \
    X(debris_effect_burst_b, 0x151DC260) \
    X(debris_and_effect_burst, 0x151DC484) \
    /* Move operations and motion setters */ \
    X(char_start_move, 0x15056A00)  /* (character, byte angle, turn table entry) */ \
    X(char_afterimage_start, 0x15188810)  /* (character, length, parameter) */ \
    X(afterimage_reset, 0x15188A9C) \
    X(afterimage_set_param, 0x151898C0) \
    X(util_random, 0x151EF610) \
    /* Move settings, sounds and effects */ \
    X(char_sound_play_channel, 0x15060778)  /* (id, character, volume, value, near, far, options) */ \
    X(char_effect_sound, 0x15060A30) \
    X(char_sound_once, 0x15060A9C) \
    X(char_set_scale, 0x15062BDC) \
    X(char_tint_set_mode2, 0x1502EA60) \
    X(char_tint_set_mode3, 0x1502EA7C) \
    X(char_part_mask_add, 0x1503DE70) \
    X(char_set_expression, 0x1507E7E4) \
    X(complex_burst_effect, 0x1514B364)  /* (point, FloorContact, 255, 0) */ \
    X(attach_kind_message, 0x1514D3B0) \
    X(effect_class13_create, 0x151669A0) \
    X(marker_route_find, 0x15086364)  /* (start, goals, avoids, goal list, avoid list) */ \
    X(marker_route_step, 0x15086098)  /* (x, y in f12/f14, z, goals, avoids, goal list, avoid list) */

namespace game::char_behaviours_at {

#define GAME_NEIGHBOUR_ADDRESS(name, address) inline constexpr vaddr name = address;
GAME_CHAR_BEHAVIOUR_NEIGHBOURS(GAME_NEIGHBOUR_ADDRESS)
#undef GAME_NEIGHBOUR_ADDRESS

#define GAME_NEIGHBOUR_ROW(name, address) address,
inline constexpr vaddr neighbours[] = {GAME_CHAR_BEHAVIOUR_NEIGHBOURS(GAME_NEIGHBOUR_ROW)};
#undef GAME_NEIGHBOUR_ROW

// This subsystem's own routines that others call by address.
inline constexpr vaddr char_effect_cue_300_1800 = 0x1506E8D8;
inline constexpr vaddr func_1506C460 = 0x1506C460;  // launches an item from the current character
inline constexpr vaddr char_nth_child = 0x15072208;
inline constexpr vaddr char_first_owned = 0x150721E8;
inline constexpr vaddr char_spawn_at_joint = 0x15073118;
inline constexpr vaddr char_first_child = 0x1507515C;

} // namespace game::char_behaviours_at
