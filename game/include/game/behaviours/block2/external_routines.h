#pragma once
// Console addresses of routines other subsystems own that the block-2
// behaviours reach through the function registry.
#include "game/kit.h"

namespace game::block2_at {

// Audio.
inline constexpr vaddr sound_play = 0x10010F30;             // (id, volume, pan, 0, sp: flags)
inline constexpr vaddr sound_play_3d = 0x10010F88;          // (id, volume, 0, 0, sp: flags, x, y, z, near, far) -> handle
inline constexpr vaddr sound_update_position = 0x1000F91C;  // (handle, volume, 0, 0, sp: 0, x, y, z, near, far)
inline constexpr vaddr sound_stop = 0x100111C8;             // (handle)
inline constexpr vaddr music_crossfade = 0x1000D96C;        // (new track, old track, mode): no result
// Kernel and objects.
inline constexpr vaddr util_random = 0x151EF610;            // () -> signed 32-bit value
inline constexpr vaddr object_destroy = 0x1516972C;         // (object)
inline constexpr vaddr object_create_from_template56 = 0x15167D84;  // (template, 0, 0, -1, sp: tag, group)
// Characters and collision.
inline constexpr vaddr char_lookup = 0x15083E90;            // (id) -> record or 0
inline constexpr vaddr ray_cast_world_chars = 0x15081690;   // (from, x, y, z, sp: dx, dy, dz, hit, length, ...)
inline constexpr vaddr move_towards_xz = 0x1505A250;        // (f12 target x, f14 target z, a2 rate bits, a3 x*, sp: z*)
inline constexpr vaddr char_hit_from_object = 0x1505D024;   // (character, attack, yaw, attacker slot)
inline constexpr vaddr floor_contact_from_ray_hit = 0x150472C0;  // (contact, hit)
// Effects.
inline constexpr vaddr effect_from_template = 0x15130280;   // (template, kind, vectors, tail size, sp: tag, group) -> object
inline constexpr vaddr wobble_2axis_update = 0x15131828;    // (object, amplitudes, phases, speeds)
inline constexpr vaddr vec3_damp_per_tick = 0x15131958;     // (vector, factor f32 in a1)
inline constexpr vaddr debris_chunk_burst_b = 0x15153CCC;   // (character, descriptor, contact, tag, sp: group)
inline constexpr vaddr debris_chunk_burst_surface = 0x15153C84;  // (surface, descriptor, contact, tag, sp: group)
inline constexpr vaddr splat_on_surface = 0x151D9B8C;       // (kind, size f32, alpha, triangle, sp: point, ...)
inline constexpr vaddr debris_chunk_spawn = 0x151DA6F8;     // (position, velocity, scale f32, kind, sp: ...)
inline constexpr vaddr decal_free = 0x1513C5B0;             // (template, 0, 5, 0, sp: x, y, z, ...)
// Render state and frame scratch.
inline constexpr vaddr frame_scratch_get = 0x151D5D60;      // (slots, view, half size, result*, fresh* or 0)
inline constexpr vaddr camera_eye_position = 0x15144B34;    // (view) -> address of the eye's x, y, z
inline constexpr vaddr char_find_attachment = 0x1503195C;         // (character, kind, n) -> attachment or 0
inline constexpr vaddr halo_create = 0x151407D0;   // (data, size, template, h0, sp: h1, h2, flip, gate, tag, group)
inline constexpr vaddr object_broadcast_about = 0x1516962C;  // (class, character, message)
inline constexpr vaddr effect_class41_create = 0x15134DAC;   // (60-byte template, payload size)
inline constexpr vaddr effect_burst_random = 0x151DB5D0;     // (preset, position, velocity, scale, ...: 14 words)
inline constexpr vaddr drop_effect_create = 0x151D9014;      // one puff: 16 words
inline constexpr vaddr char_bounds = 0x1515C244;             // (character, centre*, radius*, height*)
inline constexpr vaddr floor_contact_from_object = 0x1504715C;  // (36-byte contact, character)
inline constexpr vaddr sound_play_at_position = 0x1000FA64;
inline constexpr vaddr sound_stop_positional_by_owner = 0x1000FD38;  // (callback, data1, data2)
inline constexpr vaddr rs_set_texture = 0x15142E24;
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;
inline constexpr vaddr rs_set_combine = 0x1513F4E4;
inline constexpr vaddr rs_set_env_color = 0x15142C10;
inline constexpr vaddr rs_set_othermode = 0x15142FBC;
inline constexpr vaddr rs_set_prim_color = 0x15142CF0;
inline constexpr vaddr object_create = 0x15167A68;  // (class, group, size, align mode, sp: tag, heap kind)
inline constexpr vaddr object_retire = 0x15169804;
inline constexpr vaddr object_unlink_free = 0x15169824;
inline constexpr vaddr char_attachment_remove = 0x1514EDF0;  // (owner object, character)
inline constexpr vaddr attach_kind_message = 0x1514D3B0;     // (character, kind, argument 1, argument 2) -> 0 or 1
inline constexpr vaddr joint_point_to_world = 0x15143134;    // (offset, out, joint matrix)
inline constexpr vaddr mtx_xform_point = 0x150A7960;         // (matrix, x, y, z, sp: x*, y*, z*)
inline constexpr vaddr fast_vec3_cross = 0x150AD8B0;         // (a, b, out)
inline constexpr vaddr floor_find_cached_dynamic = 0x15045800;  // (point, 0, lowest y f32, FloorContact) -> 1 found
inline constexpr vaddr decal_on_surface_at = 0x1513C73C;  // (template, kind, mode, triangle, x, y, z, w, h, angle, mirror, word, tag, group)
inline constexpr vaddr sprite_set_frames = 0x1513F6C0;    // (sprite, frame, frame)
inline constexpr vaddr joint_effect_create = 0x1513418C;  // (48-byte descriptor, tail size, tag, group)
inline constexpr vaddr effect_from_template_g255 = 0x151303BC;  // (template, kind, tail size)
inline constexpr vaddr destroy_retire_wrap = 0x151346EC, destroy_free_wrap_b = 0x1513470C;  // (object)
inline constexpr vaddr room_effect_variant = 0x151D8E20;  // () -> the current room's effect variant
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;    // (template, animation, four kinds, byte, lights, word, tail, tag, group)

// Ambient effects.
inline constexpr vaddr asset_load_inflate = 0x1510D0EC;     // (n, size*, keep level, add reference) -> address
inline constexpr vaddr sprite_piece_burst = 0x15152874;     // (FlutterBurstRanges, tag, group)
inline constexpr vaddr sprite_effect_create_std = 0x1513D524;  // (template, motion, motion 2, end, sp: builder, flips, tail, tag, group)
inline constexpr vaddr polar_to_xz_rad = 0x1514373C;        // (f12 angle, f14 radius, x*, z*)
inline constexpr vaddr dir_from_angles_rad = 0x151436B4;    // (f12 yaw, f14 pitch, length f32, out)
inline constexpr vaddr mtx_from_angles = 0x150A8050;        // (matrix, rx, ry, rz) floats as words
inline constexpr vaddr mtx_rotate_yxz = 0x151102CC;         // (matrix, rx, ry, rz) floats as words
inline constexpr vaddr mtx_mul = 0x150A7A48;                // (a, b, out)
inline constexpr vaddr mtx_to_fixed = 0x150A7790;           // (float matrix, fixed matrix)
inline constexpr vaddr gfx_set_scissor = 0x1501A490;        // (dl, view, -, -, sp: bottom, mode) -> dl
inline constexpr vaddr gfx_set_framebuffer = 0x1501A680;    // (dl) -> dl
inline constexpr vaddr sprite_desc_draw = 0x150950D4;       // (dl, descriptor, 8 words) -> dl
inline constexpr vaddr light_controllers_message = 0x151616D0;  // (type, message, value)
inline constexpr vaddr col_segment_test = 0x150AC9C0;       // (start x f12, y f14, z, direction x, sp: y, z, 8 outs, f limit) -> hit
inline constexpr vaddr simple_object_destroy_free = 0x15149368;
inline constexpr vaddr simple_object_destroy_retire = 0x1514933C;
inline constexpr vaddr spawn_simple_object = 0x15149130;    // (timer, expire, update, draw, sp: flags, kind, size, tag, group)
inline constexpr vaddr ambient_color_request = 0x1515D4D4;  // (red, green, blue, priority)
inline constexpr vaddr viewport_fill_rect = 0x1517F08C;     // (dl, alpha, red, green, blue, view) -> dl
inline constexpr vaddr random_drift = 0x151467A4;           // (timer*, period f32, target*, low f32, sp: middle, high, rate, value*)
inline constexpr vaddr wrap_angle_360 = 0x15144B68;         // f12 -> f0
inline constexpr vaddr sinf = 0x15047D60;                   // f12 radians -> f0
inline constexpr vaddr light_class52_create = 0x1515FF74;   // (template, payload size, tag, group) -> object
inline constexpr vaddr world_to_screen = 0x15144CEC;        // (point, screen xy*, z*, w*, sp: 1/w*, view) -> 1 projected

} // namespace game::block2_at

// What the rocking and scrolling objects, the room scenery, the hazard room
// and the room handlers of this block reach.
namespace game::block2_scenery_at {

inline constexpr vaddr dbobj_find = 0x151149AC;                 // (id) -> DbObject or 0
inline constexpr vaddr sound_play_3d = 0x10010F88;              // (id, volume, 0, 0, sp: flags, x, y, z, near, far)
inline constexpr vaddr byte_angle_sinf = 0x15048A40;            // (byte angle) -> f0
inline constexpr vaddr byte_angle_cosf = 0x150489B0;
inline constexpr vaddr dl_find_texture_images = 0x1511A410;       // (display list, block) -> first index
inline constexpr vaddr asset_load_inflate = 0x1510D0EC;         // (id, size*, 3, 0) -> data or NULL_ASSET
inline constexpr vaddr segment_override_add = 0x1510D874;       // (key, a, b, segment a, sp: segment b)
inline constexpr vaddr object_destroy = 0x1516972C;             // (object)
inline constexpr vaddr spin_angle_update = 0x151150BC;          // (object)
inline constexpr vaddr setpiece_sound_loop = 0x1511650C;        // (object, 1, sound, distance bits)
inline constexpr vaddr event_start_update = 0x15116110;  // (object)
inline constexpr vaddr char_lookup = 0x15083E90;                // (id) -> record or 0
inline constexpr vaddr music_crossfade = 0x1000D96C;            // (start, fade out, steps)
inline constexpr vaddr music_stop = 0x1000DE1C;                 // (track, steps)
inline constexpr vaddr tumble_piece_create = 0x15179FE0;        // (frame, x, y, z, sp: 7 words)
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;                  // () -> f0 in [0, 1)
inline constexpr vaddr char_cut_in_half = 0x151951E0;           // (character)
inline constexpr vaddr sound_play_character_voice = 0x10010154;  // (sound, character, volume, near, sp: far)
inline constexpr vaddr char_debris_effects = 0x15136C3C;        // (character, 7 words)
inline constexpr vaddr char_mark_finished = 0x15145A50;         // (character)
inline constexpr vaddr func_1507CD64 = 0x1507CD64;              // (character, death kind)
inline constexpr vaddr effect_class41_create = 0x15134DAC;      // (60-byte template, payload size)
inline constexpr vaddr effect_burst_random = 0x151DB5D0;        // (preset, position, velocity, ...: 14 words)
inline constexpr vaddr fast_sinf = 0x150AD78C;                  // (f12) -> f0
inline constexpr vaddr fast_cosf = 0x150AD780;
inline constexpr vaddr entity_find_by_position = 0x150A3444;    // (index, x, y, z)
inline constexpr vaddr shared_anim_counter_step = 0x151749A0;   // (period, frames)
inline constexpr vaddr atan2f_positive = 0x150484A0;            // (f12 y, f14 x) -> f0
inline constexpr vaddr swing_bounce_update_z = 0x15117798;      // (object): one turning step
inline constexpr vaddr wobble_strip_update = 0x151827D0;  // (): the caller's words pass through unread
inline constexpr vaddr entity_test_for_player = 0x150A29C8;     // (player, entity id) -> 0 inside
inline constexpr vaddr view_relative_handler_spawn = 0x151CF898;  // (character, top bits, bottom bits)
inline constexpr vaddr char_ground_align = 0x15059C84;          // (character)

} // namespace game::block2_scenery_at
