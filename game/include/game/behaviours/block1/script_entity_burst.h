#pragma once
// A scripted burst between two fixed level entities: lit particles and
// flash effects scattered through both volumes, a view shake and a rumble
// centred on the first.
#include "game/kit.h"

namespace game::script_burst_at {
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;
inline constexpr vaddr scatter_offsets_random = 0x1514470C;  // (entity, out point)
inline constexpr vaddr dir_from_angles = 0x15143794;         // (yaw, pitch, length bits, out)
inline constexpr vaddr particle_spawn = 0x1513264C;          // (template, lights, word, contact, payload, tag, group)
inline constexpr vaddr effect_from_template = 0x15130280;    // (template, kind, contact, tail, tag, group)
inline constexpr vaddr view_shake_at_position = 0x151D5334;
inline constexpr vaddr rumble_at_position = 0x151D5404;
} // namespace game::script_burst_at

namespace game {

namespace script_burst_data {
inline constexpr vaddr entity_indices = 0x8009FE90;  // two bytes: E0, E1
inline constexpr vaddr particle_floats = 0x8009FEFC; // spin base, spin range, size range, size base, speed range, speed base, gravity range, gravity base
inline constexpr vaddr effect_size_factor = 0x8009FF1C, effect_tail = 0x8009FF20;
inline constexpr vaddr effect_speed_range = 0x8009FF24, effect_size_base = 0x8009FF28, effect_size_range = 0x8009FF2C;
inline constexpr vaddr effect_speed_base = 0x8009FF30, effect_gravity_range = 0x8009FF34, effect_gravity_base = 0x8009FF38;
inline constexpr vaddr effect_third_vector = 0x800A5480;
} // namespace script_burst_data

// (tag, group): no result.
GAME_ROUTINE(script_entity_burst, 0x150BD070, uint32_t(uint32_t tag, uint32_t group));

} // namespace game
