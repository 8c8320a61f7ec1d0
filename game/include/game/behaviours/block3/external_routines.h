#pragma once
// Console addresses of the routines of other subsystems that the tank, the
// flyer and the ridden creature call; reached through the function registry.
#include "game/kit.h"

namespace game::block3_at {

// Maths.
inline constexpr vaddr cosf = 0x15047C00;                   // f12 radians -> f0
inline constexpr vaddr sinf = 0x15047D60;                   // f12 radians -> f0
inline constexpr vaddr asinf_fixed = 0x15048408;            // f12 -> f0
inline constexpr vaddr atan2f_positive = 0x150484A0;        // (f12 y, f14 x) -> f0 radians
inline constexpr vaddr mtx_xform_point = 0x150A7960;        // (matrix, x, y, z, sp: x*, y*, z*)
inline constexpr vaddr wrap_angle_360b = 0x15144BC8;        // f12 degrees -> f0 in [0, 360]
inline constexpr vaddr ray_sphere_intersect = 0x151452C4;
inline constexpr vaddr util_mtx_fixed_to_float = 0x151EFEB8;  // (float matrix*, fixed matrix*)
inline constexpr vaddr col_segment_test = 0x150AC9C0;       // (start x f12, y f14, z, direction x, sp: y, z, 8 outs, f limit) -> hit

// Characters.
inline constexpr vaddr scene_char_place = 0x1502178C;       // (character, 0, -1)
inline constexpr vaddr char_update_driven = 0x15052590;     // (character)
inline constexpr vaddr char_catch_target = 0x15052F9C;      // (character, f reach, ...)
inline constexpr vaddr char_owner_react = 0x1505327C;       // (character, f vy, f speed, joint, move)
inline constexpr vaddr char_check_dead = 0x150535F4;        // (character) -> 0 alive
inline constexpr vaddr char_run_move = 0x15056B08;          // (character)
inline constexpr vaddr char_hold_step = 0x150585F0;         // (character, unused f drag)
inline constexpr vaddr char_step = 0x15059140;              // (character)
inline constexpr vaddr char_turn_towards = 0x150599C8;      // (character, rate, yaw)
inline constexpr vaddr yaw16_from_delta = 0x1505A630;       // (f12 dx, f14 dz) -> 16-bit yaw
inline constexpr vaddr char_distance_xz = 0x1505A6F8;       // (a, b) -> f0
inline constexpr vaddr char_vertex_uv_scroll = 0x15062FC0;  // (character, group, n, s wrap, sp: t wrap, n, ds, dt)
inline constexpr vaddr char_effect_cue_300_1800 = 0x1506E8D8;  // plays current_command_word on current_char
inline constexpr vaddr char_type_find_move = 0x1507BB28;    // (unused category, key) -> move record of the current type
inline constexpr vaddr player_timer_store = 0x1504C854;     // (character)
inline constexpr vaddr pickup_release = 0x1508DAEC;         // (player, 0)
inline constexpr vaddr attach_kind_message = 0x1514D3B0;    // (character, kind, operation, 0)

// Camera and screen.
inline constexpr vaddr camera_follow_character = 0x151254F4;  // (camera, n)
inline constexpr vaddr screen_tint_set = 0x1517F488;        // (r, g, b, a, frames, view)
inline constexpr vaddr empty_hook_3 = 0x151045E0;           // (unused character, unused 15, unused f 250): empty

// Characters, cues and pads of the flyer.
inline constexpr vaddr char_link_to = 0x1505959C;           // (character, slot)
inline constexpr vaddr char_move_speed_update = 0x1505A3A8; // (f12 target, character, a, b, sp: turn)
inline constexpr vaddr pad_stick_magnitude = 0x1505A5CC;    // (pad) -> f0
inline constexpr vaddr char_set_animation = 0x1505E650;     // (character, index, speed, blend, sp: start, loop, hold)
inline constexpr vaddr char_voice_cue_300_1800 = 0x1506E5FC;  // plays current_command_word on current_char
inline constexpr vaddr char_spawn_from_command = 0x15073FA0;  // creates what current_command_word names

// The marker's tint, rings and objects.
inline constexpr vaddr rand_unit = 0x150ADA68;              // () -> f0 in [0, 1)
inline constexpr vaddr char_tint_set = 0x1502EA98;          // (character, r, g, b, sp: strength, bright, rate)
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;   // (template, quad, ..., sp: ..., size, tag, group)
inline constexpr vaddr joint_point_to_world = 0x15143134;   // (offset*, out*, matrix)
inline constexpr vaddr joint_points_to_world = 0x15145EA4;  // (offset* list, out* list, matrix, n)
inline constexpr vaddr vec3_perpendicular_basis = 0x15146078;  // (direction*, u*, v*) -> 0 for a zero direction
inline constexpr vaddr spawn_simple_object = 0x15149130;    // (timer, expire, update, draw, sp: flags, kind, size, tag, group)
inline constexpr vaddr object_message_owner_helper = 0x15169850;  // (data, message, owner*, id*, object)

// Ambient emitters.
inline constexpr vaddr sound_play = 0x10010F30;             // (id, volume, pan, 0, sp: flags)
inline constexpr vaddr sound_play_3d = 0x10010F88;          // (id, volume, 0, 0, sp: flags, x, y, z, near, far) -> handle
inline constexpr vaddr sound_update_pan = 0x1000F9D4;       // (handle, x, y, z)
inline constexpr vaddr object_destroy = 0x1516972C;         // (object)
inline constexpr vaddr joint_effect_create = 0x1513418C;    // (48-byte template, payload, tag, group) -> object
inline constexpr vaddr effect_from_template_g255 = 0x151303BC;  // (template, kind, tail size) -> effect
inline constexpr vaddr effect_class41_create = 0x15134DAC;  // (60-byte template, payload) -> object
inline constexpr vaddr effect_from_template = 0x15130280;   // (template, kind, vectors, tail, sp: tag, group) -> effect
inline constexpr vaddr effect_from_template_std = 0x15130374;  // (template, kind, tail, tag, sp: group) -> effect
inline constexpr vaddr wobble_2axis_update = 0x15131828;    // (object, amplitudes, phases, speeds)
inline constexpr vaddr particle_spawn = 0x1513264C;         // (template, lights, word, contact, sp: payload, tag, group)
inline constexpr vaddr particle_spawn_simple = 0x15132A4C;  // (template, lights, word, payload, sp: tag, group)
inline constexpr vaddr particle_integrate = 0x151337C0;     // (particle) -> 1
inline constexpr vaddr decal_on_surface_at = 0x1513C73C;    // (template, kind, mode, triangle, sp: x, y, z, w, h, angle, mirror, word, tag, group)
inline constexpr vaddr cos_byte_angle = 0x151423D8;         // (byte angle) -> f0
inline constexpr vaddr camera_eye_position = 0x15144B34;    // (view) -> eye address
inline constexpr vaddr entity_random_point = 0x151432BC;    // (volume, x*, z*, top*, bottom*)
inline constexpr vaddr scatter_offsets_random = 0x1514470C; // (entity, out vec3)
inline constexpr vaddr dir_from_angles_rad = 0x151436B4;    // (f12 yaw, f14 pitch, length f32, out)
inline constexpr vaddr dir_from_angles = 0x15143794;        // (yaw, pitch byte angles, length f32, out)
inline constexpr vaddr polar_to_xz = 0x15143874;            // (byte angle, radius f32, x*, z*)
inline constexpr vaddr polar_to_xz_rad = 0x1514373C;        // (f12 angle, f14 radius, x*, z*)
inline constexpr vaddr vec3_normalize = 0x15145128;         // (in, out, length*, inverse*) -> 0 for zero
inline constexpr vaddr point_rotate_by_angles = 0x15145CD0; // (pose, inputs, outputs, count)
inline constexpr vaddr object_hidden_in_all_views = 0x151464B8;  // (record) -> 1 hidden
inline constexpr vaddr light_at_position = 0x151602C0;      // (template, position, range, r, sp: g, b, mask, off, size, tag, group)
inline constexpr vaddr dbobj_find = 0x151149AC;             // (id) -> object or 0
inline constexpr vaddr col_select_set = 0x1510F800;         // (set)
inline constexpr vaddr coltree_find_region = 0x1510FD20;    // (x, z) -> leaf or 0
inline constexpr vaddr floor_find_cached = 0x15046C80;      // (point, exclude, lowest f32, contact) -> 1 found

} // namespace game::block3_at

// What the level-object motion, impact, room 19, room 60, light group,
// ambient sound, type-123 and sway routines of this block reach.
namespace game::block3_scenery_at {

inline constexpr vaddr asset_load_inflate = 0x1510D0EC;     // (id, size*, 3, 0) -> data or NULL_ASSET
inline constexpr vaddr segment_override_add = 0x1510D874;   // (key, a, b, segment a, sp: segment b)
inline constexpr vaddr byte_angle_sinf = 0x15048A40;        // (byte angle) -> f0
inline constexpr vaddr dbobj_find = 0x151149AC;             // (id) -> DbObject or 0
inline constexpr vaddr entity_contains_object = 0x150A32B4;  // (entity, x, y, z) -> 1 inside
inline constexpr vaddr entity_set_state = 0x150A2864;       // (id, state)
inline constexpr vaddr entity_find_by_position = 0x150A3444;  // (index, x, y, z)
inline constexpr vaddr func_1514470C = 0x1514470C;          // (entity, out vec3): a random point inside
inline constexpr vaddr vec3_normalize = 0x15145128;         // (in, out, length* or 0, inverse* or 0) -> 0 for a zero vector
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;   // (template, vertices, 10 words) -> object or 0
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;              // () -> f0 in [0, 1)
inline constexpr vaddr quad_from_axes = 0x15140410;         // (sprite, axis A, axis B, view) -> result
inline constexpr vaddr shared_anim_counter_step = 0x151749A0;  // (period, frames)
inline constexpr vaddr char_lookup = 0x15083E90;            // (id) -> record or 0
inline constexpr vaddr light_controllers_message = 0x151616D0;  // (id, code, argument)
inline constexpr vaddr halo_broadcast_byte = 0x151417C4;    // (id byte, code)
inline constexpr vaddr light_set_by_owner = 0x1515F170;     // (owner, state)
inline constexpr vaddr projected_mesh_create = 0x1513BAE8;  // () -> the mesh or 0
inline constexpr vaddr func_15179008 = 0x15179008;          // (view): one step of the weather particles
inline constexpr vaddr char_remove = 0x15060F28;            // (character, mode)
inline constexpr vaddr char_debris_effects = 0x15136C3C;    // (character, 7 words)
inline constexpr vaddr sound_play_character_once = 0x10010630;  // (sound, character, volume, near, sp: far)
inline constexpr vaddr char_mark_finished = 0x15145A50;     // (character)
inline constexpr vaddr func_1507CD64 = 0x1507CD64;          // (character, death kind)
inline constexpr vaddr tex_scroll_set_speed = 0x15196318;  // (set piece, rate s, rate t)
inline constexpr vaddr sound_point_to_listener = 0x100114D0;  // (x, y, z, volume, sp: far, near, pan*, volume*, distance*)
inline constexpr vaddr sound_play = 0x10010F30;             // (id, volume, pan, 0, sp: flags)
inline constexpr vaddr wrap_angle_360 = 0x15144B68;         // f12 degrees -> f0 in [0, 360)
inline constexpr vaddr mtx_from_angles = 0x150A8050;        // (matrix, x, y, z degrees)
inline constexpr vaddr mtx_to_fixed = 0x150A7790;           // (float matrix, fixed matrix)

} // namespace game::block3_scenery_at
