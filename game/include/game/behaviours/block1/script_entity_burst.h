#pragma once
// A scripted burst between two fixed level entities: lit particles and
// flash effects scattered through both volumes, a view shake and a rumble
// centred on the first.
#include "game/kit.h"

namespace game {

namespace script_burst_data {
inline constexpr vaddr entity_indices = 0x8009FE90;  // two bytes: E0, E1
inline constexpr vaddr particle_floats = 0x8009FEFC; // spin base, spin range, size range, size base, speed range, speed base, gravity range, gravity base
inline constexpr vaddr effect_size_factor = 0x8009FF1C, effect_tail = 0x8009FF20;
inline constexpr vaddr effect_speed_range = 0x8009FF24, effect_size_base = 0x8009FF28, effect_size_range = 0x8009FF2C;
inline constexpr vaddr effect_speed_base = 0x8009FF30, effect_gravity_range = 0x8009FF34, effect_gravity_base = 0x8009FF38;
inline constexpr vaddr effect_third_vector = 0x800A5480;
} // namespace script_burst_data

GAME_ROUTINE(script_entity_burst, 0x150BD070, void(uint8_t tag, uint32_t group));

} // namespace game
