#pragma once
// Console addresses of routines other subsystems own that the firing,
// shot, bolt and impact effects reach through the function registry.
#include "game/kit.h"

namespace game::fire_at {

// Maths, angles and joints.

// World and characters.
inline constexpr vaddr col_segment_test = 0x150AC9C0;

// Sound.
inline constexpr vaddr sound_post_request = 0x1000E7A0;
inline constexpr vaddr sound_nearest_source = 0x100114D0;

// Objects, effects, lights.
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;

// Subsystem 48's effects, scratch, rumble, shake and attacks.
inline constexpr vaddr char_take_hit_effects = 0x151D4DAC;
inline constexpr vaddr ray_char_hit_test = 0x151D5B6C;

// Effects of other subsystems still reached only by address.
// Companions of a weapon bolt.

// What the character-bound effect sets build on.
inline constexpr vaddr rs_set_texture = 0x15142E24, rs_set_env_color = 0x15142C10, rs_set_combine = 0x1513F4E4,
                       rs_set_geometry_mode = 0x15142B7C, rs_set_othermode = 0x15142FBC;

} // namespace game::fire_at

namespace game::fire_at {

// Deaths, impacts and the explosion's floor ring.

} // namespace game::fire_at
