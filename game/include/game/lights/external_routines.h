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
inline constexpr vaddr arg5_passthrough = 0x151422DC;  // (slot, name, min, max, sp: default, file, line) -> default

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
