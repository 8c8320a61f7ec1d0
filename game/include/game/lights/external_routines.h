#pragma once
// Console addresses of routines and data other subsystems own that the
// dynamic lights reach through the function registry.
#include "game/kit.h"

namespace game::lights_at {

// Maths and trigonometry (floats in f12/f14 or as argument words).
inline constexpr vaddr sinf = 0x15047D60;             // (f12 radians) -> f0
inline constexpr vaddr wrap_angle_360 = 0x15144B68;   // (f12) -> f0 in [0, period]
inline constexpr vaddr mtx_from_angles = 0x150A8050;  // (matrix, ax, ay, az degrees)
inline constexpr vaddr mtx_xform_point = 0x150A7960;  // (matrix, x, y, z, sp: &x', &y', &z')
inline constexpr vaddr vec3_normalize = 0x15145128;   // (in, out, &length, &inverse) -> 0 for a zero vector
inline constexpr vaddr joint_point_to_world = 0x15143134;   // (offset, out, joint matrix)
inline constexpr vaddr joint_points_to_world = 0x15145EA4;  // (offsets, outputs, joint matrix, count)
inline constexpr vaddr point_rotate_by_angles = 0x15145CD0;  // (record, points, results, count)
inline constexpr vaddr arg5_passthrough = 0x151422DC;  // (slot, name, min, max, sp: default, unused file, unused line) -> default

// Random numbers, object lists, the database and the level.
inline constexpr vaddr object_create = 0x15167A68;  // (class, group, size, align mode, sp: tag, owner)
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr object_retire = 0x15169804;
inline constexpr vaddr object_unlink_free = 0x15169824;
inline constexpr vaddr object_broadcast_class = 0x1516944C;    // (class, data, message)
inline constexpr vaddr object_broadcast_classes = 0x15169260;  // (classes, count, data, message)
inline constexpr vaddr broadcast_message4 = 0x151403A8;        // (data, message)
inline constexpr vaddr spawn_simple_object = 0x15149130;  // (timer, expire, update, query, sp: flags, kind, payload, tag, group)
inline constexpr vaddr dbobj_find = 0x151149AC;           // (id) -> DbObject or 0
inline constexpr vaddr level_backdrop_select = 0x1511172C;  // (variant)
inline constexpr vaddr entity_volume_test = 0x150A1DA0;     // (object, entity, use radius) -> 0 inside
inline constexpr vaddr effect_table_float = 0x15188010;     // (index, &float)

// Characters and sound.
inline constexpr vaddr char_attachment_remove = 0x1514EDF0;  // (owner, character)
inline constexpr vaddr ray_cast_world_chars = 0x15081690;    // 15 words, see the beam kind
inline constexpr vaddr sound_play_3d = 0x10010F88;  // (id, volume, value, byte, sp: word, x, y, z, near, far)

} // namespace game::lights_at

namespace game::lights_at {

// Fades, the iris and the cutscene byte the class-52 pass gates on.
inline constexpr vaddr iris_is_clear = 0x15181CC8;  // (view) -> 1 when the view's closure is 0.0
inline constexpr vaddr fade_level = 0x1517EF00;     // (channel) -> 0..255
inline constexpr vaddr cutscene_flag = 0x800C35EA;  // byte: 1 while a cutscene runs

// Hits and kills of characters, and the level entities' shapes.
inline constexpr vaddr char_hit_from_object = 0x1505D024;  // (character, flags, amount, attacker or -1)
inline constexpr vaddr char_debris_effects = 0x15136C3C;   // (character, 1, 1, 1, sp: 1, 0, 255, 1)
inline constexpr vaddr char_mark_finished = 0x15145A50;    // (character)
inline constexpr vaddr char_kill = 0x1507CD64;             // (character, death kind)
inline constexpr vaddr dist2d_approx = 0x150AD960;         // (x0, z0, x1, z1) -> integer
inline constexpr vaddr rect_arc_emitter_find = 0x15105C24;     // (entity) -> its plate arc emitter or 0
inline constexpr vaddr entity_shape_volume = 0x1514462C;   // (entity) -> f0
inline constexpr vaddr object_scale_by_mode = 0x15144598;  // (entity) -> f0 floor area

// Cameras, vectors and the quad effects' matrices and texture loads.
inline constexpr vaddr camera_records = 0x800DBFF0;      // word: the CameraRecord array
inline constexpr vaddr camera_eye_position = 0x15144B34;  // (viewport) -> address of three floats
inline constexpr vaddr vec3_length = 0x15143E64;          // (address of three floats) -> f0
inline constexpr vaddr cosf = 0x15047C00;                 // (f12 radians) -> f0
inline constexpr vaddr byte_angle_sinf = 0x15048A40;      // (256-step angle) -> f0
inline constexpr vaddr byte_angle_cosf = 0x150489B0;
inline constexpr vaddr fast_sinf = 0x150AD78C;            // (f12 radians) -> f0
inline constexpr vaddr fast_cosf = 0x150AD780;
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr anim_surface_set_point = 0x1517E05C;     // (x, y, z)
inline constexpr vaddr mtx_fixed_rot_trans = 0x15043E68;        // (matrix, 3 angles, 3 translations)
inline constexpr vaddr mtx_fixed_rot_scale_trans = 0x15043D90;  // (matrix, 3 angles, 3 scales, 3 translations)
inline constexpr vaddr util_mtx_fixed_to_float = 0x151EFEB8;    // (float matrix out, fixed matrix)
inline constexpr vaddr object_create_from_template56 = 0x15167D84;  // (template, class choice, extra, byte, sp: tag, group)
inline constexpr vaddr sprite_draw = 0x15094F70;     // (list, header, frame, slot, sp: 5 words) -> list
inline constexpr vaddr rs_set_othermode = 0x15142FBC;  // (list, high, low, pending-sync byte) -> list

} // namespace game::lights_at
