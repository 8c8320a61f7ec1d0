#pragma once
// Console addresses of routines other subsystems own that the ranged
// sprays reach through the function registry.
#include "game/kit.h"

namespace game::type_effects_at {



// Spawn-by-type handlers and per-type particle spawns.

// The per-type hit, kill and reaction handlers.
inline constexpr vaddr debris_effect_burst_b = 0x151DC260;
inline constexpr vaddr debris_and_effect_burst = 0x151DC484;

// Side trails and wake arms.
inline constexpr vaddr rs_set_combine = 0x1513F4E4;
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;
inline constexpr vaddr rs_set_env_color = 0x15142C10;
inline constexpr vaddr rs_set_texture = 0x15142E24;
inline constexpr vaddr rs_set_othermode = 0x15142FBC;


} // namespace game::type_effects_at
