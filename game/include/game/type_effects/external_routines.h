#pragma once
// Console addresses of routines other subsystems own that the ranged
// sprays reach through the function registry.
#include "game/kit.h"

namespace game::type_effects_at {

inline constexpr vaddr dir_from_angles = 0x15143794;           // (yaw, pitch, length f32, out)
inline constexpr vaddr effect_from_template_std = 0x15130374;  // (template, kind, tail size, tag, group) -> object or 0
inline constexpr vaddr vec3_damp_wrap = 0x1513170C;            // (effect, unused previous position) -> 1


// Spawn-by-type handlers and per-type particle spawns.
inline constexpr vaddr object_create = 0x15167A68;
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;  // 12 arguments
inline constexpr vaddr spawn_simple_object_nq = 0x151491F4;  // (life, expire, update, flags, kind, size, tag, group)
inline constexpr vaddr col_surface_kind = 0x1510F8CC;  // (surface word) -> kind
inline constexpr vaddr particle_spawn = 0x1513264C;  // (template, lights, word, contact, tail, tag, group)
inline constexpr vaddr particle_burst_from_ranges = 0x15152190;  // (ranges, ids, scales, n, sp: offset, flag, tag, group)

// The per-type hit, kill and reaction handlers.
inline constexpr vaddr floor_contact_from_object = 0x1504715C;  // (contact out, character)
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr char_alloc_slot = 0x1505ED34;         // () -> a reset record
inline constexpr vaddr player_drop_held_item = 0x15063B64;   // (character)
inline constexpr vaddr func_1507CD64 = 0x1507CD64;           // (character, death kind)
inline constexpr vaddr char_drop_items = 0x1507DE4C;         // (character)
inline constexpr vaddr char_attach = 0x15083568;             // (character, set, scale f32 bits, 0)
inline constexpr vaddr char_anim_state_init = 0x150838EC;    // (record, animation, option, rate bits)
inline constexpr vaddr char_death_spray_burst = 0x150B06B0;  // (victim, source, tag, group)
inline constexpr vaddr effect_class41_pair = 0x150C7020;     // (character, duration, unused tag, unused group)
inline constexpr vaddr freeze_cutaway_create = 0x15104170;   // (mode, player, focus)
inline constexpr vaddr func_15134070 = 0x15134070;           // (character) -> debris class
inline constexpr vaddr char_debris_effects = 0x15136C3C;     // (character, splats, scatter, pieces, sp: spray, fewer pieces, tag, group)
inline constexpr vaddr func_15137610 = 0x15137610;           // (character, point 1, point 2, direction, tag, group)
inline constexpr vaddr break_apart_sound_effect = 0x15138120;  // (character, class, 0)
inline constexpr vaddr char_break_apart_simple = 0x15138BC0;   // (character, tag, group)
inline constexpr vaddr polar_to_xz_rad = 0x1514373C;         // (f12 angle, f14 radius, x*, z*)
inline constexpr vaddr char_mark_finished = 0x15145A50;      // (character)
inline constexpr vaddr split_half_pulse = 0x150D10E4;        // (character, side byte)
inline constexpr vaddr complex_burst_effect = 0x1514B364;    // (position, contact, tag, group)
inline constexpr vaddr debris_burst_from_ranges = 0x15153F18;  // (angles, ranges, contact, tag, group)
inline constexpr vaddr flash_overlay_create = 0x15182670;    // (r, g, b, a, sp: ticks, view, tag, group)
inline constexpr vaddr char_effect_attach = 0x1518F51C;      // 10 arguments -> effect or 0
inline constexpr vaddr func_1518D1C0 = 0x1518D1C0;           // (owner, kind, duration, purge, sp: tag, unused group, unused block)
inline constexpr vaddr broadcast_class_62_42 = 0x15190518;   // (character)
inline constexpr vaddr joint_trail_start_a = 0x151AE7B0;     // (character, rate bits, lifetime, tag, sp: group)
inline constexpr vaddr joint_trail_start_b = 0x151AF270;     // (character, tag, group)
inline constexpr vaddr char_burst_by_class = 0x151B01B8;     // (source, character)
inline constexpr vaddr char_drip_emitter_spawn = 0x151B09BC;  // (source, character, life, tag, sp: group)
inline constexpr vaddr joint_effect_by_class = 0x151B4CD0;   // (character, tag, group)
inline constexpr vaddr group5_setpiece_burst = 0x151C0098;   // (position, character, 1, tag, sp: group)
inline constexpr vaddr flash_burst_spawn = 0x151C329C;       // (position, tag, group)
inline constexpr vaddr rumble_start = 0x151D8868;            // (descriptor, extra, tag, group)
inline constexpr vaddr debris_effect_burst_b = 0x151DC260;   // (position, contact, kind, tag, sp: group)
inline constexpr vaddr debris_and_effect_burst = 0x151DC484;  // (position, contact, kind, tag, sp: group)

// Side trails and wake arms.
inline constexpr vaddr floor_find_cached_dynamic = 0x15045800;  // (point, 0, limit bits, contact) -> 1 found
inline constexpr vaddr rs_set_combine = 0x1513F4E4;        // (list, mode, flag*) -> list
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;  // (list, set, clear) -> list
inline constexpr vaddr rs_set_env_color = 0x15142C10;      // (list, r, g, b, sp: a, flag*) -> list
inline constexpr vaddr rs_set_prim_color = 0x15142CF0;     // (list, level, fraction, r, sp: g, b, a, flag*) -> list
inline constexpr vaddr rs_set_texture = 0x15142E24;        // 11 arguments -> list
inline constexpr vaddr rs_set_othermode = 0x15142FBC;      // (list, high, low, flag*) -> list
inline constexpr vaddr cos_byte_angle = 0x151423D8;        // (byte angle) -> f0
inline constexpr vaddr byte_angle_from_halfword = 0x15143E08;  // (character) -> byte angle
inline constexpr vaddr lit_object_destroy_retire = 0x151478F4;
inline constexpr vaddr lit_object_destroy_free = 0x15147928;
inline constexpr vaddr lit_object_create = 0x15147A80;     // 11 arguments -> object or 0
inline constexpr vaddr frame_scratch_get = 0x151D5D60;     // (slots, view, size, out*, sp: fresh*)
inline constexpr vaddr camera_eye_position = 0x15144B34;   // (view) -> eye x, y, z address
inline constexpr vaddr segment_closest_point = 0x15145548; // (origin*, direction*, point*, out*, sp: t* or 0)
inline constexpr vaddr room_effect_variant = 0x151D8E20;   // () -> byte

// Sprite puffs and sphere pieces.
inline constexpr vaddr object_create_from_template56 = 0x15167D84;  // (template, 0, extra, end hook, sp: tag, group)

} // namespace game::type_effects_at
