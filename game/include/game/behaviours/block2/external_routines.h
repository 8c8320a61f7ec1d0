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
inline constexpr vaddr music_crossfade = 0x1000D96C;        // (track, handle, 0) -> handle
// Kernel and objects.
inline constexpr vaddr util_random = 0x151EF610;            // () -> signed 32-bit value
inline constexpr vaddr object_destroy = 0x1516972C;         // (object)
inline constexpr vaddr object_create_from_template56 = 0x15167D84;  // (template, 0, 0, -1, sp: tag, group)
// Characters and collision.
inline constexpr vaddr char_lookup = 0x15083E90;            // (id) -> record or 0
inline constexpr vaddr ray_cast_world_chars = 0x15081690;   // (from, x, y, z, sp: dx, dy, dz, hit, length, ...)
inline constexpr vaddr move_towards_xz = 0x1505A250;        // (character, dx f32, dz f32, rate f32, sp: x*, z*)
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
inline constexpr vaddr rs_set_texture = 0x15142E24;
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;
inline constexpr vaddr rs_set_combine = 0x1513F4E4;
inline constexpr vaddr rs_set_env_color = 0x15142C10;
inline constexpr vaddr rs_set_othermode = 0x15142FBC;

} // namespace game::block2_at
