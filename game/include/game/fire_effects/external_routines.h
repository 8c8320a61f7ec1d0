#pragma once
// Console addresses of routines other subsystems own that the firing,
// shot, bolt and impact effects reach through the function registry.
#include "game/kit.h"

namespace game::fire_at {

// Maths, angles and joints.
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;
inline constexpr vaddr sinf = 0x15047D60;                       // (f12 radians) -> f0
inline constexpr vaddr cosf = 0x15047C00;                       // (f12 radians) -> f0
inline constexpr vaddr vec3_normalize = 0x15145128;             // (in, out, length* or 0, inverse* or 0) -> 0 zero
inline constexpr vaddr vec3_perpendicular_basis = 0x15146078;   // (direction, u out, w out) -> 0 zero
inline constexpr vaddr triangle_normal = 0x15144E80;            // (triangle, out, out, normal) -> 0 degenerate
inline constexpr vaddr dir_from_angles = 0x15143794;            // (yaw, pitch byte angles, length bits, out)
inline constexpr vaddr dir_from_angles_rad = 0x151436B4;        // (f12 yaw, f14 pitch, length bits, out)
inline constexpr vaddr polar_to_xz = 0x15143874;                // (byte angle, radius bits, x*, z*)
inline constexpr vaddr wrap_angle_360 = 0x15144B68;             // (f12) -> f0
inline constexpr vaddr angles_from_vector = 0x15145974;         // (vec3, yaw* degrees, pitch* or 0)
inline constexpr vaddr aim_offset_ahead = 0x15145740;           // (character, out, up or 0, tilted or 0, sp pitch bits)
inline constexpr vaddr camera_eye_position = 0x15144B34;        // (view) -> eye address
inline constexpr vaddr camera_yaw_360 = 0x15144AA8;             // (view) -> f0 degrees
inline constexpr vaddr joint_point_to_world = 0x15143134;       // (offset or 0, out, matrix)
inline constexpr vaddr joint_points_to_world = 0x15145EA4;      // (offsets, outs, matrix, n)
inline constexpr vaddr char_attachment_world_positions = 0x1514654C;  // (character, attachment, joint, offsets, outs, n) -> 0 refused
inline constexpr vaddr char_anim_blending = 0x15142A5C;         // (character) -> 1 while blending
inline constexpr vaddr char_find_attachment = 0x1503195C;       // (character, kind, 0) -> attachment or 0
inline constexpr vaddr char_attachment_find_kind = 0x1514ECE0;  // (start node, kind, out) -> 1 found

// World and characters.
inline constexpr vaddr ray_cast_world_chars = 0x15081690;  // 15 words: (caster, start xyz, dir xyz, RayHit, reach, ...)
inline constexpr vaddr col_segment_test = 0x150AC9C0;      // (start x f12, y f14, z, direction x, sp: y, z, 8 outs, max length) -> hit
inline constexpr vaddr col_surface_kind = 0x1510F8CC;      // (surface word) -> kind
inline constexpr vaddr floor_contact_from_object = 0x1504715C;  // (contact, character)
inline constexpr vaddr floor_find_cached = 0x15046C80;          // (point, exclude, lowest bits, contact) -> 1 found

// Sound.
inline constexpr vaddr sound_post_request = 0x1000E7A0;        // (kind, word)
inline constexpr vaddr sound_pan_from_direction = 0x1000B060;  // (dx bits, dz bits, yaw) -> pan
inline constexpr vaddr sound_nearest_source = 0x100114D0;      // (x, y, z, scale, far, near, pan*, level*, 0)
inline constexpr vaddr sound_listener_relative = 0x1000A420;   // (x, y, z, x, y, z, listener, far, near, pan*, level*, 0)
inline constexpr vaddr sound_play = 0x10010F30;                // (id, volume, pan, 0, sp flags) -> handle
inline constexpr vaddr sound_set_param = 0x1000F85C;           // (handle, selector, value)
inline constexpr vaddr sound_handle_valid = 0x1000F3D0;        // (handle) -> 1 while it plays
inline constexpr vaddr sound_play_at_position = 0x1000FA64;    // (id, x, y, z, volume, far, near, callback, key, key2, flags, 0)
inline constexpr vaddr sound_stop_positional_by_owner = 0x1000FD38;  // (callback, key a, key b)
inline constexpr vaddr sound_random_at = 0x15055A2C;                 // (unread, x, y, z bits, sp flag)

// Objects, effects, lights.
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr spawn_simple_object = 0x15149130;    // (timer, expire, update, draw, sp flags, kind, size, tag, group)
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;   // 12 words -> sprite or 0
inline constexpr vaddr effect_from_template = 0x15130280;   // (template, kind, FloorContact, tail, tag, group)
inline constexpr vaddr particle_spawn = 0x1513264C;         // (template, lights, word, floor, size, tag, group)
inline constexpr vaddr particle_spawn_simple = 0x15132A4C;  // (template, lights, word, size, tag, group)
inline constexpr vaddr destroy_retire_group = 0x15132570;
inline constexpr vaddr destroy_free_group = 0x1513259C;
inline constexpr vaddr decal_on_surface = 0x1513C650;       // 16 words
inline constexpr vaddr light_at_position = 0x151602C0;      // 11 words -> controller or 0
inline constexpr vaddr lit_piece_burst = 0x15152B38;        // (descriptor, tag, group)
inline constexpr vaddr ring_effect_burst = 0x15153634;      // (descriptor, view mask byte, tag, group)
inline constexpr vaddr effect_spray_ranges = 0x15154684;    // (range descriptor, tag, group)
inline constexpr vaddr effect_along_basis = 0x1514FB98;     // (block, tag, group)
inline constexpr vaddr orient_from_triangle = 0x1514FBFC;   // (block, tag, group)
inline constexpr vaddr burst_spawn_ranged = 0x1514FCE8;     // (ranges, tag, group)
inline constexpr vaddr particle_ring_spawn = 0x151541B8;    // (position, 4 float words, tag, group)
inline constexpr vaddr hit_frame_build = 0x15137C64;
inline constexpr vaddr swept_burst_settings = 0x15137F30;   // (A, B, VA, VB, t bits, source, out...)

// Subsystem 48's effects, scratch, rumble, shake and attacks.
inline constexpr vaddr frame_scratch_get = 0x151D5D60;      // (slots, view, size, out, sp fresh*)
inline constexpr vaddr rumble_start = 0x151D8868;           // (descriptor, block size, tag, group)
inline constexpr vaddr rumble_at_position = 0x151D5404;
inline constexpr vaddr view_shake_at_position = 0x151D5334;
inline constexpr vaddr light_flash_random_b = 0x151D3F14;   // (position, tag, group)
inline constexpr vaddr char_shot_count_tick = 0x151D5148;
inline constexpr vaddr aim_line_plane_point = 0x151D5174;   // 10 words
inline constexpr vaddr area_attack_pair = 0x151D40D4;
inline constexpr vaddr area_attack_facing = 0x151D42E8;
inline constexpr vaddr char_spray_effect = 0x151D4408;      // (from, direction, matrix, character, scale bits, tag, group)
inline constexpr vaddr char_take_hit_effects = 0x151D4DAC;  // 9 words
inline constexpr vaddr ray_char_hit_test = 0x151D5B6C;      // (origin, direction, shooter, filter, argument) -> skip mask
inline constexpr vaddr effect_template_random_b = 0x151DC034;
inline constexpr vaddr debris_chunk_spawn = 0x151DA6F8;     // 18 words
inline constexpr vaddr drop_effect_create = 0x151D9014;     // 16 words

// Effects of other subsystems still reached only by address.
inline constexpr vaddr surface_kind_decal = 0x15102920;       // 10 words
inline constexpr vaddr sprite_follow_spawn = 0x15102B38;      // 14 words
inline constexpr vaddr follow_sprite_companion = 0x15103254;  // 7 words
inline constexpr vaddr tracer_shot_fire = 0x150F7470;         // 20 words
inline constexpr vaddr splat_random_on_surface = 0x150E7FEC;  // 12 words
inline constexpr vaddr simple_object_with_payload = 0x150E83AC;  // (position, lifetime, tag, group)
inline constexpr vaddr ring_spawn_pair_variant = 0x151ABE40;     // (point, record, 2, tag, group)
// Companions of a weapon bolt.
inline constexpr vaddr tracer_sprite_spawn = 0x151B8400;     // (bolt) -> sprite or 0
inline constexpr vaddr projectile_trail_piece = 0x151B8668;  // (bolt, tag, group) -> trail or 0
inline constexpr vaddr projectile_flash_spawn = 0x151B8908;  // (bolt) -> glow or 0

// What the character-bound effect sets build on.
inline constexpr vaddr effect_class42_create = 0x15134908;   // (block, tail size, tag, group) -> emitter or 0
inline constexpr vaddr effect_class41_create = 0x15134DAC;   // (template, payload size) -> object or 0
inline constexpr vaddr lit_object_create = 0x15147A80;       // (descriptor, tail, point size, A, sp: B, draw, ...)
inline constexpr vaddr light_follow_coords_create = 0x15163414;  // 15 words -> controller or 0
inline constexpr vaddr light_follow_create = 0x15160CDC;     // 16 words -> controller or 0
inline constexpr vaddr asset_effect_create = 0x1513B5E0;     // (template, class 84 byte, payload, tag, sp: group)
inline constexpr vaddr effect_spray_random = 0x151A26EC;     // 17 words
inline constexpr vaddr effect_from_template_std = 0x15130374;  // (template, kind, tail, tag, sp: group)
inline constexpr vaddr vec3_damp_wrap = 0x1513170C;          // (effect) -> 1
inline constexpr vaddr halo_create = 0x151407D0;             // (follow block, size, template, A, sp: B, end, flips, byte, tag, group)
inline constexpr vaddr sprite_quad_beam = 0x1513FAB4;        // (sprite, 0, scales, view) -> quad block or 0
inline constexpr vaddr object_message_owner_helper = 0x15169850;  // (data, code, owner at, id at, sp: object)
inline constexpr vaddr broadcast_event = 0x151494E0;         // (data, code)
inline constexpr vaddr simple_object_destroy_retire = 0x1514933C, simple_object_destroy_free = 0x15149368;
inline constexpr vaddr sprite_effect_destroy_retire = 0x1513CA6C, sprite_effect_destroy_free = 0x1513CAA0;
inline constexpr vaddr sprite_destroy_retire_wrap = 0x151411A4, sprite_destroy_free_wrap = 0x151411C4;
inline constexpr vaddr rs_set_texture = 0x15142E24, rs_set_env_color = 0x15142C10, rs_set_combine = 0x1513F4E4,
                       rs_set_geometry_mode = 0x15142B7C, rs_set_othermode = 0x15142FBC;
inline constexpr vaddr util_mtx_fixed_to_float = 0x151EFEB8;  // (float out, fixed in)
inline constexpr vaddr mtx_to_fixed = 0x150A7790;             // (float in, fixed out)
inline constexpr vaddr mtx_xform_point = 0x150A7960;          // (matrix, x, y, z bits, sp: x*, y*, z*)
inline constexpr vaddr sound_random_id = 0x1000F568;          // (first, count) -> id
inline constexpr vaddr sound_play_character_voice = 0x10010154;  // (id, character, volume, near, sp: far)
inline constexpr vaddr sound_character_effect_active = 0x10010894;  // (character) -> playing
inline constexpr vaddr sound_stop = 0x100111C8;               // (handle)

} // namespace game::fire_at

namespace game::fire_at {

// Deaths, impacts and the explosion's floor ring.
inline constexpr vaddr mtx_decompose_fixed = 0x1503F404;       // (matrix, tx*, ty*, tz*, sp: 3 angle*, 3 scale*)
inline constexpr vaddr dbobj_flag_test = 0x15145C90;           // (scenery index) -> non-zero: marks allowed
inline constexpr vaddr surface_particle_spray = 0x15151D6C;    // (descriptor, ids, sizes, n, sp: tag, group)
inline constexpr vaddr particle_burst_from_ranges = 0x15152190;  // (ranges, ids, sizes, n, sp: radius f32, lit, tag, group)
inline constexpr vaddr burst_preset_spawn = 0x151D5514;        // (position, tag, group)
inline constexpr vaddr light_flash_random = 0x151D3FF4;        // (position, tag, group)
inline constexpr vaddr char_debris_effects = 0x15136C3C;       // (character, 5 selectors, tag, group)
inline constexpr vaddr sound_play_3d = 0x10010F88;             // (id, volume, pitch, fx, sp: 0, x, y, z, near, far)

} // namespace game::fire_at
