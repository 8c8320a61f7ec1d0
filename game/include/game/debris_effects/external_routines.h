#pragma once
// Console addresses of routines and data other subsystems own that the
// debris, rumble and screen-pass effects reach through the function registry.
#include "game/kit.h"

namespace game::debris_at {

// Kernel and framework.
inline constexpr vaddr asset_load = 0x1502B5C8;  // (&bytes out, path length, path...) -> data or 0
inline constexpr vaddr rand_u32 = 0x150ADA20;

// Object lists.
inline constexpr vaddr object_create = 0x15167A68;  // (class, group, size, align mode, tag, owner)
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr object_retire = 0x15169804;
inline constexpr vaddr object_unlink_free = 0x15169824;
inline constexpr vaddr object_broadcast_classes = 0x15169260;  // (classes, count, data, message)

// Controller service.
inline constexpr vaddr rumble_pulse_set = 0x1501C010;  // (player, strength 0..8)
inline constexpr vaddr rumble_stop = 0x1501C17C;       // (player)

// Views, fades and shakes.
inline constexpr vaddr camera_eye_position = 0x15144B34;  // (view) -> address of the eye's x, y, z
inline constexpr vaddr fade_level = 0x1517EF00;           // (view) -> non-zero while faded
inline constexpr vaddr iris_is_clear = 0x15181CC8;        // (view) -> 1 when no iris wipe
inline constexpr vaddr func_15164F0C = 0x15164F0C;        // (kind, view, block, tag, group): a view shake

// This subsystem's own routines that others reach by address.
inline constexpr vaddr rumble_any_pack_in_mask = 0x151D87E0;
inline constexpr vaddr rumble_start = 0x151D8868;
inline constexpr vaddr rumble_distance_strength = 0x151D8C00;
inline constexpr vaddr rumble_class_broadcast = 0x151D8DB4;

} // namespace game::debris_at

namespace game::debris_at {

// Lit objects, bursts and floors.
inline constexpr vaddr lit_model_chunk_create = 0x15147DA0;  // 15 arguments -> object or 0
inline constexpr vaddr debris_burst_from_ranges = 0x15153F18;  // (angles, ranges, floor, tag, group)
inline constexpr vaddr effect_burst_directed = 0x15150178;     // (angles, ranges, floor, tag, group)
inline constexpr vaddr floor_contact_from_object = 0x1504715C;  // (FloorContact out, object)

} // namespace game::debris_at

namespace game::debris_at {

inline constexpr vaddr white_flash_burst = 0x151DC6A0;    // (position, tag, group)
inline constexpr vaddr spawn_simple_object = 0x15149130;  // (timer, expire, update, draw, flags, kind, payload size, tag, group)

} // namespace game::debris_at

namespace game::debris_at {

inline constexpr vaddr effect_from_template = 0x15130280;  // (template, kind, FloorContact, tail size, tag, group)
inline constexpr vaddr rand_unit = 0x150ADA68;
// This subsystem's own, reached by address.
inline constexpr vaddr drop_effect_create = 0x151D9014;
inline constexpr vaddr drop_wobble_step = 0x151D9450;
inline constexpr vaddr effect_land_step = 0x151D9534;  // (drop, previous position) -> 1 keeps it

} // namespace game::debris_at

namespace game::debris_at {

inline constexpr vaddr floor_find_cached = 0x15046C80;    // (point, flags, lowest height, FloorContact) -> found
inline constexpr vaddr pos_in_world_bounds = 0x1514672C;  // (position) -> 1 inside
inline constexpr vaddr decal_create_flat = 0x1513C5B0;    // (template, 3 angles, x, y, z, w, h, 0, 0, 0, tag, group)
inline constexpr vaddr decal_on_surface_at = 0x1513C73C;  // (template, 0, 0, triangle, x, y, z, w, h, rotation, mirror, 0, tag, group)
// This subsystem's marks, reached by address.
inline constexpr vaddr splat_on_surface = 0x151D9B8C;
inline constexpr vaddr splat_with_sprite = 0x151D9FC0;
inline constexpr vaddr splat_sprite_create = 0x151DA08C;
inline constexpr vaddr sprite_burst_random = 0x151DAB58;
inline constexpr vaddr splat_scatter = 0x151DBCBC;

} // namespace game::debris_at

namespace game::debris_at {

// Effect creators, maths and weapons.
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;    // 12 arguments -> sprite or 0
inline constexpr vaddr sprite_effect_create_b = 0x1513D668;  // 15 arguments, placed at a point -> sprite or 0
inline constexpr vaddr effect_drag_xz = 0x15131918;          // (velocity, factor bits)
inline constexpr vaddr decal_on_surface = 0x1513C650;        // 16 arguments -> decal or 0
inline constexpr vaddr triangle_normal = 0x15144E80;         // (triangle, out, out, normal) -> 0 degenerate
inline constexpr vaddr vec3_normalize = 0x15145128;          // (in, out, length* or 0, inverse* or 0)
inline constexpr vaddr vec3_dot = 0x15144A74;                // (a, b) -> f0
inline constexpr vaddr vec3_cross = 0x151450B4;              // (a, b, out)
inline constexpr vaddr atan2f_positive = 0x150484A0;         // (y f12, x f14) -> f0 in [0, a turn)
inline constexpr vaddr func_1507C3E0 = 0x1507C3E0;           // (character, height*, radius*, radius*)
inline constexpr vaddr area_attack_at = 0x1505D1C4;          // (x f12, y f14, z, kind, slot, facing, byte, reference)
inline constexpr vaddr light_at_position = 0x151602C0;       // 11 arguments -> controller or 0
// This subsystem's own, reached by address.
inline constexpr vaddr effect_burst_random = 0x151DB5D0;
inline constexpr vaddr effect_template_random_b = 0x151DC034;

} // namespace game::debris_at

namespace game::debris_at {

// Hits, rays and character services.
inline constexpr vaddr surface_hit_sound = 0x151C2050;     // (shooter, point, direction, surface word, sp: distance f32)
inline constexpr vaddr char_drop_items = 0x1507DE4C;       // (character)
inline constexpr vaddr char_hit_from_object = 0x1505D024;  // (character, flags, yaw, attacker slot or -1)
inline constexpr vaddr func_15138C80 = 0x15138C80;         // (character, tag, group): break-apart debris
inline constexpr vaddr func_15137610 = 0x15137610;         // (character, from, to, direction, sp: tag, group): hit effect
inline constexpr vaddr ray_cast_world_chars = 0x15081690;  // 15 words
inline constexpr vaddr player_target_state = 0x150636A4;   // (character) -> the hit character or 0
inline constexpr vaddr ray_sphere_intersect = 0x151452C4;  // (origin, direction, centre, radius f32, hit 1, hit 2, t1*, t2*) -> 1 met
inline constexpr vaddr aim_offset_ahead = 0x15145740;      // (character, aim, 1000-unit aim or 0, tilted or 0, sp: pitch f32)
inline constexpr vaddr aim_line_plane_point = 0x151D5174;  // (character, ..., out-point*, out-direction*, plane or 0)
inline constexpr vaddr char_bounds = 0x1515C244;           // (character, centre out, radius out, height out)
inline constexpr vaddr char_spark_glow_burst = 0x150D6730;  // (character, tag, group)

// Maths.
inline constexpr vaddr mtx_decompose_fixed = 0x1503F404;    // (matrix, tx*, ty*, tz*, sp: 3 angle*, 3 scale*)
inline constexpr vaddr joint_point_to_world = 0x15143134;   // (offset or 0, out, joint matrix)
inline constexpr vaddr joint_points_to_world = 0x15145EA4;  // (offset* list, out* list, joint matrix, n)
inline constexpr vaddr dir_from_angles = 0x15143794;        // (yaw, pitch byte angles, length f32, out)
inline constexpr vaddr angles_from_vector = 0x15145974;     // (vector, yaw* degrees, pitch* degrees or 0)
inline constexpr vaddr wrap_angle_360 = 0x15144B68;         // (f12) -> f0
inline constexpr vaddr sinf = 0x15047D60;                   // (f12) -> f0
inline constexpr vaddr col_segment_test = 0x150AC9C0;       // (f12 x, f14 y, z, dx, dy, dz, tri*, vertices, x*, y*, z*, distance*, object*, word*, max)
inline constexpr vaddr dbobj_flag_test = 0x15145C90;        // (scenery index) -> 1 set or negative

// Sounds.
inline constexpr vaddr sound_play_at_position = 0x1000FA64;       // (id, x, y, z, sp: volume, far, near, callback, data1, data2, flags, pitch)
inline constexpr vaddr sound_play_3d_impl = 0x10010E78;           // (handle, id, volume, pitch, sp: fx, ignored, x, y, z, near, far)
inline constexpr vaddr sound_play_character_voice = 0x10010154;   // (id, character, volume, near, sp: far)
inline constexpr vaddr sound_stop_character_effect = 0x10010A3C;  // (character)

// Particles, bursts and marks.
inline constexpr vaddr particle_spawn_simple = 0x15132A4C;       // (template, lights, light word, tail, sp: tag, group)
inline constexpr vaddr ring_burst_sin = 0x15151A38;              // (descriptor, tag, group)
inline constexpr vaddr splat_below_point = 0x15150D1C;           // (descriptor, tag, group)
inline constexpr vaddr lit_piece_burst = 0x15152B38;             // (descriptor, tag, group)
inline constexpr vaddr burst_spawn_ranged = 0x1514FCE8;          // (descriptor, tag, group)
inline constexpr vaddr particle_burst_sprite_list = 0x1515080C;  // 15 words
inline constexpr vaddr particle_burst_from_ranges = 0x15152190;  // (ranges, ids, scales, n, sp: offset f32, switch, tag, group)
inline constexpr vaddr particle_ring_spawn = 0x151541B8;         // (position, f32 x3, sp: height f32, tag, group)
inline constexpr vaddr scatter_on_floor = 0x151A9834;            // (centre, lowest f32, radius f32, contact, sp: count, kind, word, tag, group)
inline constexpr vaddr surface_kind_decal = 0x15102920;          // (size f32, 0xFF, triangle*, point, sp: life, 1, 1, 0, tag, group)

// This subsystem's own, reached by address.
inline constexpr vaddr char_take_hit_effects = 0x151D4DAC;
inline constexpr vaddr char_muzzle_point = 0x151D5A18;
inline constexpr vaddr burst_preset_spawn = 0x151D5514;
inline constexpr vaddr light_flash_random = 0x151D3FF4;
inline constexpr vaddr char_spray_effect = 0x151D4408;

} // namespace game::debris_at

namespace game::debris_at {

// The fixed bursts' spawners of other subsystems.
inline constexpr vaddr follow_sprite_companion = 0x15103254;  // (life, alpha, size f32, position, sp: mask, tag, group)
inline constexpr vaddr light_flash_random_b = 0x151D3F14;     // (position, tag, group)
inline constexpr vaddr flash_overlay_create = 0x15182670;     // (r, g, b, level, sp: fade ticks, 0, tag, group)
// What the ribbons (streams, wavy ribbons, ground trails) call.
inline constexpr vaddr broadcast_event = 0x151494E0;            // (data, code)
inline constexpr vaddr lit_object_create = 0x15147A80;          // (desc, tail, point size, first, sp: second, draw, 0, 0, 0, tag, group)
inline constexpr vaddr lit_object_destroy_retire = 0x151478F4;  // (object)
inline constexpr vaddr lit_object_destroy_free = 0x15147928;    // (object)
inline constexpr vaddr simple_object_destroy_retire = 0x1514933C;
inline constexpr vaddr simple_object_destroy_free = 0x15149368;
inline constexpr vaddr destroy_retire_wrap_b = 0x1513173C;      // (effect)
inline constexpr vaddr destroy_free_wrap = 0x1513175C;          // (effect)
inline constexpr vaddr object_message_owner_helper = 0x15169850;  // (data, code, owner*, id*, sp: object)
inline constexpr vaddr frame_scratch_get = 0x151D5D60;          // (slots, view, bytes, out*, fresh* or 0)
inline constexpr vaddr rs_set_texture = 0x15142E24;             // (dl, record, 0, 0, 0, 0, number, 0, 0, sync*, 3) -> dl
inline constexpr vaddr rs_set_combine = 0x1513F4E4;             // (dl, mode, sync*) -> dl
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;       // (dl, set, clear) -> dl
inline constexpr vaddr rs_set_othermode = 0x15142FBC;           // (dl, high, low, sync*) -> dl
inline constexpr vaddr rs_set_env_color = 0x15142C10;           // (dl, r, g, b, a, sync*) -> dl
inline constexpr vaddr vec3_length = 0x15143E64;                // (v) -> f0
inline constexpr vaddr wrap_float_range = 0x15144528;           // (f12 value, f14 high, a2 low bits) -> f0
inline constexpr vaddr col_surface_kind = 0x1510F8CC;           // (surface word) -> kind
inline constexpr vaddr char_bounds_b = 0x1515C1A0;              // (character, centre out, radius*, height*)
inline constexpr vaddr cone_spray_items = 0x1514FF44;           // (cone, descriptor, floor, tag, group)
inline constexpr vaddr debris_chunk_burst_b = 0x15153CCC;       // (cone, descriptor, floor, tag, group)
inline constexpr vaddr cone_frame_prepare = 0x1514F6E8;         // (cone) -> 0 on a zero axis
inline constexpr vaddr cone_frame_random_dir = 0x1514F808;      // (cone, speed f32, out)
// This subsystem's own, reached by address.
inline constexpr vaddr column_create = 0x151CD4C0;
inline constexpr vaddr column_stop = 0x151CE47C;
inline constexpr vaddr stream_find_by_channel = 0x151CE634;
inline constexpr vaddr streak_create = 0x151CEAAC;
inline constexpr vaddr ribbon_anchor_position = 0x151CEC10;
inline constexpr vaddr ground_trail_create = 0x151D1448;
inline constexpr vaddr ground_trail_release = 0x151D13E0;

} // namespace game::debris_at
