#pragma once
// Console addresses of routines other subsystems own that the ranged
// sprays reach through the function registry.
#include "game/kit.h"

namespace game::type_effects_at {

inline constexpr vaddr dir_from_angles = 0x15143794;           // (yaw, pitch, length f32, out)
inline constexpr vaddr effect_from_template_std = 0x15130374;  // (template, kind, tail size, tag, group) -> object or 0
inline constexpr vaddr vec3_damp_wrap = 0x1513170C;            // (effect, previous position) -> 1

} // namespace game::type_effects_at
