#pragma once
// Console addresses of routines other subsystems own that the block-2
// behaviours reach through the function registry.
#include "game/kit.h"

namespace game::block2_at {

inline constexpr vaddr char_find_attachment = 0x1503195C;         // (character, kind, n) -> attachment or 0
inline constexpr vaddr char_find_attachment_kind22 = 0x1515C0F8;  // (character) -> address of a vector or 0
inline constexpr vaddr halo_create = 0x151407D0;   // (data, size, template, h0, sp: h1, h2, flip, gate, tag, group)
inline constexpr vaddr effect_from_template = 0x15130280;  // (template, kind, FloorContact, payload, tag, group)
inline constexpr vaddr vec3_damp_per_tick = 0x15131958;    // (vector, factor f32)
inline constexpr vaddr object_destroy = 0x1516972C;        // (object)
inline constexpr vaddr object_broadcast_about = 0x1516962C;  // (class, character, message)
inline constexpr vaddr effect_class41_create = 0x15134DAC;   // (60-byte template, payload size)
inline constexpr vaddr effect_burst_random = 0x151DB5D0;     // (preset, position, velocity, scale, ...: 14 words)
inline constexpr vaddr drop_effect_create = 0x151D9014;      // one puff: 16 words
inline constexpr vaddr char_bounds = 0x1515C244;             // (character, centre*, radius*, height*)
inline constexpr vaddr floor_contact_from_object = 0x1504715C;  // (36-byte contact, character)
inline constexpr vaddr sound_play_at_position = 0x1000FA64;
inline constexpr vaddr sound_stop_positional_by_owner = 0x1000FD38;  // (callback, data1, data2)
inline constexpr vaddr sound_stop = 0x100111C8;                      // (handle)
inline constexpr vaddr frame_scratch_get = 0x151D5D60;  // (slots, view, half size, result*, fresh* or 0)
inline constexpr vaddr camera_eye_position = 0x15144B34;  // (view) -> address of the eye's x, y, z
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

} // namespace game::block2_at
