#pragma once
// Console addresses of routines and data other subsystems own that the
// spray, remains and lit-prop effects reach through the function registry.
#include "game/kit.h"

namespace game::spray_at {

inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;

// Effect creators and their pieces.
inline constexpr vaddr effect_from_template = 0x15130280;     // (template, kind, FloorContact, tail size, tag, group)
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;     // 12 words -> sprite or 0
inline constexpr vaddr sprite_quad_beam_turned = 0x1513FA70;  // (sprite, viewport) -> vertex block or 0
inline constexpr vaddr effect_class42_create = 0x15134908;    // (block, payload size, tag, group) -> piece or 0
inline constexpr vaddr effect_spray_random = 0x151A26EC;      // 17 words
inline constexpr vaddr dir_from_angles = 0x15143794;          // (yaw, pitch byte angles, length f32, out)

// This subsystem's own, reached by address (the handler tables of game data
// name them by index).
inline constexpr vaddr tracer_sprite_spawn = 0x151B8400;
inline constexpr vaddr tracer_sprite_follow = 0x151B85AC;
inline constexpr vaddr tracer_sprite_quad = 0x151B863C;
inline constexpr vaddr projectile_trail_piece = 0x151B8668;
inline constexpr vaddr projectile_trail_droplet = 0x151B86F4;
inline constexpr vaddr projectile_flash_spawn = 0x151B8908;

// The effect holder's hooks and the impact ring pair.
inline constexpr vaddr sound_play_for_object = 0x10010FFC;   // (0, id, volume, 0, sp: 0, character)
inline constexpr vaddr floor_find_cached_dynamic = 0x15045800;  // (point, 0, limit bits, contact) -> 1 found
inline constexpr vaddr joint_effect_create = 0x1513418C;     // (template, payload, tag, group)
inline constexpr vaddr decal_on_surface_at = 0x1513C73C;     // (template, hook, end hook, triangle, x, y, z, w, h, turn, mirror, 32, tag, group)
inline constexpr vaddr decal_set_handler_kinds = 0x1513F6C0;  // (decal, hook, end hook)
inline constexpr vaddr char_step_residue_start = 0x15141DA4;  // (character, group, entry)
inline constexpr vaddr lit_model_chunk_create = 0x15147DA0;  // 15 arguments -> object or 0
inline constexpr vaddr broadcast_event_b = 0x15147D64;       // (data, message)
inline constexpr vaddr broadcast_event = 0x151494E0;         // (data, message)
inline constexpr vaddr ring_spawn_callback = 0x1514C678;     // (x f12, y f14, z, radius, sp: angle A, angle B, count, kind, 4 words)
inline constexpr vaddr bubble_spawn_damped = 0x1515A238;     // 11 arguments: a splash drop
inline constexpr vaddr char_water_contact = 0x1515A920;      // (character, out) -> 1 with a FloorContact
inline constexpr vaddr object_broadcast_class = 0x1516944C;  // (class, data, message)
inline constexpr vaddr char_drip_emitter_create = 0x15190770;  // (block, extra, tag, group)
inline constexpr vaddr wake_arms_start = 0x1519F3B8;         // (holder)
inline constexpr vaddr side_trail_pair_stop = 0x1519F400;    // (holder)
inline constexpr vaddr drop_effect_create = 0x151D9014;      // 16 arguments
inline constexpr vaddr splat_on_surface = 0x151D9B8C;        // 11 arguments
inline constexpr vaddr sprite_burst_random = 0x151DAB58;     // (look, size, alpha, point, sp: option, tag, group)
inline constexpr vaddr splat_scatter = 0x151DBCBC;           // (look, size, alpha, triangle, sp: point, tag, group)
inline constexpr vaddr room_effect_variant = 0x151D8E20;     // () -> byte
inline constexpr vaddr tinted_sprite_spawn = 0x151DBE80;     // (look, size, float, s16, sp: point, triangle, alpha, flag, tag, group)

// Joint ribbon trails and the character trail set.
inline constexpr vaddr joint_point_to_world = 0x15143134;    // (offset, out, joint matrix)
inline constexpr vaddr lit_object_create = 0x15147A80;       // 11 arguments -> object or 0
inline constexpr vaddr spawn_simple_object_nq = 0x151491F4;  // (life, expire, update, flags, sp: kind, size, tag, group)
inline constexpr vaddr object_destroy = 0x1516972C;          // (object)
inline constexpr vaddr frame_scratch_get = 0x151D5D60;       // (slots, view, size, out*, sp: fresh*)
inline constexpr vaddr rs_set_combine = 0x1513F4E4;          // (list, mode, flag*) -> list
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;    // (list, set, clear) -> list
inline constexpr vaddr rs_set_env_color = 0x15142C10;        // (list, r, g, b, sp: a, flag*) -> list
inline constexpr vaddr rs_set_prim_color = 0x15142CF0;       // (list, level, fraction, r, sp: g, b, a, flag*) -> list
inline constexpr vaddr rs_set_texture = 0x15142E24;          // 11 arguments -> list
inline constexpr vaddr rs_set_othermode = 0x15142FBC;        // (list, high, low, flag*) -> list
inline constexpr vaddr ring_effect_burst = 0x15153634;       // (descriptor, template byte, tag, group)
inline constexpr vaddr sound_play_character_voice = 0x10010154;  // (id, character, volume, near, sp: far)
inline constexpr vaddr light_at_character = 0x15160A58;      // (character, joint, offset*, 13 words)

// Object and follow trails.
inline constexpr vaddr camera_eye_position = 0x15144B34;     // (view) -> address of the eye's x, y, z
inline constexpr vaddr mtx_from_angles = 0x150A8050;         // (float matrix, x, y, z degrees)
inline constexpr vaddr mtx_xform_point = 0x150A7960;         // (matrix, x, y, z, sp: x*, y*, z*)
inline constexpr vaddr lit_object_destroy_retire = 0x151478F4;  // (object)
inline constexpr vaddr lit_object_destroy_free = 0x15147928;    // (object)

// Lamps, splashes, pulsing particles, sprite hooks and bobbing.
inline constexpr vaddr particle_spawn_simple = 0x15132A4C;   // (template, light sets, light word, tail size, tag, group)
inline constexpr vaddr particle_move_simple = 0x15133894;    // the standard particle step: (particle) -> keep
inline constexpr vaddr sinf_at = 0x15047D60, cosf_at = 0x15047C00;  // radians
inline constexpr vaddr byte_angle_sinf = 0x15048A40, byte_angle_cosf = 0x150489B0;
inline constexpr vaddr wrap_angle_360 = 0x15144B68;          // f12 degrees -> f0 in [0, 360)
inline constexpr vaddr sound_play_3d = 0x10010F88;           // (id, volume, 0, 0, sp: flags, x, y, z, near, far)
inline constexpr vaddr sound_stop = 0x100111C8;              // (handle)
inline constexpr vaddr light_controller_create = 0x1516037C;  // (template, light, block size, tag, sp: group)
inline constexpr vaddr halo_create = 0x151407D0;  // (follow data, size, template, 4 words, gate, tag, group)
inline constexpr vaddr col_select_set = 0x1510F800;          // (set)
inline constexpr vaddr coltree_find_region = 0x1510FD20;     // (x, z) -> leaf or 0
inline constexpr vaddr object_create = 0x15167A68;           // (class, group, size, alignment, tag, heap owner)
inline constexpr vaddr object_create_from_template56 = 0x15167D84;  // (template, alt class, extra, end hook, sp: tag, group)
inline constexpr vaddr floor_decal_create = 0x15171D4C;      // (x f12, y f14, z, 11 words)
inline constexpr vaddr drop_wobble_step = 0x151D9450;  // (effect, unused previous position) -> 1

} // namespace game::spray_at
