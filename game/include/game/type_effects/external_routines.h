#pragma once
// Console addresses of routines other subsystems own that the ranged
// sprays reach through the function registry.
#include "game/kit.h"

namespace game::type_effects_at {

inline constexpr vaddr dir_from_angles = 0x15143794;           // (yaw, pitch, length f32, out)
inline constexpr vaddr effect_from_template_std = 0x15130374;  // (template, kind, tail size, tag, group) -> object or 0
inline constexpr vaddr vec3_damp_wrap = 0x1513170C;            // (effect, previous position) -> 1


// Spawn-by-type handlers and per-type particle spawns.
inline constexpr vaddr object_create = 0x15167A68;
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;  // 12 arguments
inline constexpr vaddr spawn_simple_object_nq = 0x151491F4;  // (life, expire, update, flags, kind, size, tag, group)
inline constexpr vaddr col_surface_kind = 0x1510F8CC;  // (surface word) -> kind
inline constexpr vaddr particle_spawn = 0x1513264C;  // (template, lights, word, contact, tail, tag, group)
inline constexpr vaddr particle_burst_from_ranges = 0x15152190;  // (ranges, ids, scales, n, sp: offset, flag, tag, group)

} // namespace game::type_effects_at
