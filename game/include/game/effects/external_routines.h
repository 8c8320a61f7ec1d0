#pragma once
// Console addresses of routines other subsystems own that the effect system
// reaches through the function registry.
#include "game/kit.h"

namespace game::effects_at {

// Object lists.
inline constexpr vaddr object_create = 0x15167A68;  // (class, group, size, align mode, sp: tag, owner)
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr object_retire = 0x15169804;
inline constexpr vaddr object_unlink_free = 0x15169824;
inline constexpr vaddr object_broadcast_classes = 0x15169260;  // (classes, count, data, message)

// World queries.
inline constexpr vaddr floor_find_cached = 0x15046C80;    // (point, exclude, lowest height, FloorContact) -> found
inline constexpr vaddr pos_in_world_bounds = 0x1514672C;  // (point) -> 1 inside

} // namespace game::effects_at

namespace game::effects_at {

// Assets, display lists and lights.
inline constexpr vaddr asset_download = 0x1502B6BC;        // (size out, relocations, count out, n, path...)
inline constexpr vaddr gfx_dl_load_textures = 0x1510CE60;  // (list, flag, add reference, retention, sp: ids out)
inline constexpr vaddr gfx_dl_relocate = 0x15168E54;       // (display list, base)
inline constexpr vaddr texture_release_list = 0x1510D630;  // (id list)
inline constexpr vaddr light_array_alloc = 0x1515D480;     // (count) -> array
inline constexpr vaddr light_state_alloc = 0x1515D440;     // () -> record

} // namespace game::effects_at

namespace game::effects_at {

// Collision, angles and matrices.
inline constexpr vaddr char_col_probe_sets = 0x15044380;      // (f12 x, f14 y, z, probe, option, ledges) -> hits
inline constexpr vaddr atan2f_positive = 0x150484A0;          // (f12, f14) -> f0
inline constexpr vaddr cos_byte_angle = 0x151423D8;           // (byte angle) -> f0
inline constexpr vaddr mtx_to_fixed = 0x150A7790;             // (float matrix, fixed out)
inline constexpr vaddr mtx_fixed_scaled_rotation = 0x151424F4;  // (out, s, t, 3 angles, 3 scales, x, y, z)
inline constexpr vaddr mtx_fixed_rot_scale2_trans = 0x15142838;  // (out, s, t, 3 angles, x, y, z)
inline constexpr vaddr object_hidden_in_all_views = 0x151464B8;  // (object) -> 1 hidden

// Drawing and sound.
inline constexpr vaddr rs_set_env_color = 0x15142C10;      // (dl, r, g, b, sp: a, sync flag) -> dl
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;  // (dl, set, clear) -> dl
inline constexpr vaddr object_lights_emit = 0x151462C8;    // (dl, block, mode, character, sp: id, view, position, flags, light word) -> dl
inline constexpr vaddr asset_load_inflate = 0x1510D0EC;    // (id, size out, heap owner, 0) -> data
inline constexpr vaddr sound_play_3d = 0x10010F88;         // (id, volume, 0, 0, sp: flags, x, y, z, near, far)

} // namespace game::effects_at

namespace game::effects_at {

// Screen projection, lights at a point and the render-state cache.
// (point, screen out, z*, w*, sp: 1/w*, view) -> 1 when it projects
inline constexpr vaddr world_to_screen = 0x15144CEC;
inline constexpr vaddr light_color_at_point = 0x1515E888;  // (view, x, y, z, sp: 255, rgb out, 0, 0)
inline constexpr vaddr rs_set_combine = 0x1513F4E4;        // (dl, mode, sync flag) -> dl
inline constexpr vaddr rs_set_prim_color = 0x15142CF0;     // (dl, min level, fraction, r, sp: g, b, a, sync flag) -> dl
// (dl, header, frame, mode, sp: s, t, selector, kind, record, sync flag, load) -> dl
inline constexpr vaddr rs_set_texture = 0x15142E24;
inline constexpr vaddr rs_set_othermode = 0x15142FBC;      // (dl, high, low, sync flag) -> dl

} // namespace game::effects_at

namespace game::effects_at {

// Surface geometry.
inline constexpr vaddr triangle_normal = 0x15144E80;      // (packed triangle, in-plane out, edge out, normal out) -> 0 degenerate
inline constexpr vaddr vec3_normalize = 0x15145128;       // (in, out, length* or 0, inverse* or 0) -> 0 for a zero vector
inline constexpr vaddr tri_plane_gradients = 0x1510E388;  // (pointer triangle, packed triangle, g1*, g2*) -> 0 no plane
inline constexpr vaddr rand_u32 = 0x150ADA20;             // () -> 32 random bits

} // namespace game::effects_at

namespace game::effects_at {

// Emitters.
inline constexpr vaddr sound_stop = 0x100111C8;           // (handle)
inline constexpr vaddr trail_spray_message = 0x151BC5A4;  // (object, data, message): owner block in the payload
inline constexpr vaddr arg5_passthrough = 0x151422DC;     // (slot, name, min, max, sp: default, unused file, unused line) -> default

} // namespace game::effects_at

namespace game::effects_at {

// Bursts, chunks and marks of the debris effects.
// (position, velocity, sprite kind, gravity, lifetime, alpha, size, update choice, 2 floats, flag, FloorContact,
//  2 flags, tag, group) -> effect
inline constexpr vaddr drop_effect_create = 0x151D9014;
// (colour kind, position, velocity, size, scale rate, float, gravity, lifetime, alpha, fade start, fade factor,
//  jitter, tag, group) -> effect
inline constexpr vaddr effect_burst_random = 0x151DB5D0;
inline constexpr vaddr debris_chunk_spawn = 0x151DA6F8;
// (kind, size, alpha, triangle, point, lifetime, 2 flags, orientation, tag, group)
inline constexpr vaddr splat_on_surface = 0x151D9B8C;

} // namespace game::effects_at

namespace game::effects_at {

// Floors and directions for the ground bursts.
inline constexpr vaddr floor_search_dynamic = 0x15046460;       // (point, exclude, lowest height, FloorContact) -> found
inline constexpr vaddr floor_contact_from_object = 0x1504715C;  // (FloorContact out, character)
inline constexpr vaddr dir_from_angles = 0x15143794;            // (yaw, pitch byte angles, length, out)
inline constexpr vaddr polar_to_xz = 0x15143874;                // (byte angle, radius, x out, z out)

} // namespace game::effects_at

namespace game::effects_at {

// Screen effects.
// (88-byte template, routine index, overlap-kind list or 0, list count, sp: payload size, tag, group) -> effect or 0
inline constexpr vaddr effect_template_create = 0x1515548C;

} // namespace game::effects_at

namespace game::effects_at {

// Messages of the asset-effect families.
inline constexpr vaddr lamp_message = 0x15109064;  // (effect, data, message)
inline constexpr vaddr char_asset_effect_message = 0x151BA468;   // (effect, data, message)

} // namespace game::effects_at

namespace game::effects_at {

// Break-up effects of characters.
inline constexpr vaddr char_bounds = 0x1515C244;         // (character, centre out, radius out, height out)
// (centre, sprite list, size factors, count, sp: scale, class, burst byte, character, FloorContact, tag, group)
// Built in piece_bursts.cpp; the break-up reaches them through the registry.
inline constexpr vaddr class_piece_burst = 0x1513A24C;
inline constexpr vaddr small_piece_burst = 0x1513A48C;   // (centre, tag, group)
inline constexpr vaddr splat_below_point = 0x15150D1C;   // (ray-splat descriptor, tag, group)
// (centre, lowest floor, radius, FloorContact, sp: count, kind, word, tag, group)
inline constexpr vaddr scatter_on_floor = 0x151A9834;
inline constexpr vaddr debris_spark_burst = 0x151C61A0;  // (centre, FloorContact, tag, group)

} // namespace game::effects_at

namespace game::effects_at {

// Hits and break-apart.
inline constexpr vaddr hit_splatter = 0x15136F50;       // (from, to, direction, variant, sp: tag, group)
inline constexpr vaddr hit_effect_chunks = 0x151C577C;  // (from, to, direction, 3 bytes, tag, group)
inline constexpr vaddr flash_burst_spawn = 0x151C329C;  // (point, tag, group)
inline constexpr vaddr particle_burst_wrap = 0x151036B4;  // (point, tag, group)
inline constexpr vaddr joint_point_to_world = 0x15143134;  // (offset, out, joint matrix)
// (id, x, y, z as 16-bit values, sp: 8 words) -> 16-bit handle
inline constexpr vaddr sound_play_at_position = 0x1000FA64;
inline constexpr vaddr debris_burst_from_ranges = 0x15153F18;  // (angle ranges, descriptor, contact, tag, group)
// The piece generators (break_pieces.cpp), reached through the registry by
// debris class: (character, point, [extra,] FloorContact, tag, group).
inline constexpr vaddr break_pieces_four = 0x1513A6E0;
inline constexpr vaddr break_pieces_four_extra = 0x15138E98;
inline constexpr vaddr break_pieces_scaled = 0x15139768;
inline constexpr vaddr break_pieces_three = 0x15139D74;
inline constexpr vaddr break_pieces_two_sets = 0x1513ABB8;
inline constexpr vaddr break_pieces_two = 0x1513B0F8;
inline constexpr vaddr break_pieces_burst_only = 0x1513A594;
inline constexpr vaddr break_pieces_generic = 0x15138424;  // (character, point, class, FloorContact, tag, group)

} // namespace game::effects_at

namespace game::effects_at {

// Hit splatter.
inline constexpr vaddr vec3_perpendicular_basis = 0x15146078;  // (direction, side out, up out) -> 0 for a zero direction
inline constexpr vaddr effect_template_random_b = 0x151DC034;  // (position, size, shade, setting, variant, tag, group)
// (f12 x, f14 y, z, dx, sp: dy, dz, triangle out, vertices out, hit x*, y*, z*, distance*, index*, object*, max)
inline constexpr vaddr col_segment_test = 0x150AC9C0;
inline constexpr vaddr dbobj_flag_test = 0x15145C90;  // (scenery index) -> 1 set or negative

} // namespace game::effects_at

namespace game::effects_at {

// Parts, pieces and remains of a breaking character.
// (joint matrix, translation x*, y*, z*, sp: angle x*, y*, z*, scale x*, y*, z*)
inline constexpr vaddr mtx_decompose_fixed = 0x1503F404;
inline constexpr vaddr char_find_attachment = 0x1503195C;  // (character, kind, n) -> attachment or 0
// (range descriptor, sprites, size factors, entries, sp: spawn offset, keep group, tag, group)
inline constexpr vaddr particle_burst_from_ranges = 0x15152190;
// (grouped descriptor, sprites, size factors, count, sp: payload, payload size, variant, ages,
//  draw callback, FloorContact, spawn offset, large kind, keep group, tag, group)
inline constexpr vaddr particle_burst_sprite_list = 0x1515080C;
// (position, velocity, size, factor, sp: s32, s16, float, byte, FloorContact, tag, group)
inline constexpr vaddr effect_template_random = 0x151C5F44;
// The pulsing particles: (position, velocity, size, angles, sp: rates, gravity, life, alpha, unused, bounce,
//  fade shift, flag byte, tag, group) -> particle
inline constexpr vaddr func_151B5BF0 = 0x151B5BF0;
inline constexpr vaddr pulse_particle_spawn_b = 0x151B6010;
inline constexpr vaddr char_mark_finished = 0x15145A50;  // (character)
// Built in particles.cpp: (template, light sets, light word, [FloorContact,] payload size, tag, group).
inline constexpr vaddr particle_spawn = 0x1513264C;
inline constexpr vaddr particle_spawn_simple = 0x15132A4C;
// Built in surface_marks.cpp: (f12 size, f14 growth, alpha, grey, sp: lifetime, triangle, position, render,
// lit, tag, group) -> sprite or 0.
inline constexpr vaddr scatter_sprites_random = 0x15136698;

} // namespace game::effects_at
