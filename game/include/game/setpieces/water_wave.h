#pragma once
// The water surfaces of rooms 4 and 19: a travelling cosine wave lifts and
// shades the mesh (room 4 also squeezes it toward the shore and pulses its
// alpha; one room-19 surface turns its texture), and shore foam strips shift
// their texture with the wave of a linked surface.
#include "game/kit.h"

namespace game {

namespace wave_state {
inline constexpr uint32_t size = 28;
inline constexpr uint32_t phases = 0x00, accumulator = 0x04, speed = 0x06, amplitude = 0x08, effect = 0x0C;
inline constexpr uint32_t pulse = 0x10, pulse_offset = 0x11, pulse_on = 0x12, modulation = 0x13;
inline constexpr uint32_t angle = 0x14, base_st = 0x18;
} // namespace wave_state

namespace water_wave_data {
inline constexpr vaddr origin_z = 0x800A31F4, turn_rate = 0x800A31F8, room4_phase_scale = 0x800A31FC;
inline constexpr vaddr squeeze_floor = 0x800A3200, shore_line = 0x800A3204;
inline constexpr vaddr room19_effect_word = 0x800902D8;
inline constexpr vaddr foam_table = 0x80089444;  // 20-byte rows (game data; +0x11 written)
inline constexpr uint32_t foam_row_size = 20;
inline constexpr uint32_t state = 0x7C;          // DbObject: WaveState / the foam's base s list
inline constexpr uint32_t foam_speed = 0x80, foam_position = 0x84;
} // namespace water_wave_data

GAME_ROUTINE(wave_origin_z, 0x1511CB2C, void(Ptr not_read_a, OutTo<float> out));
GAME_ROUTINE(water_wave_update, 0x1511CB44, void(Out object));
GAME_ROUTINE(shore_foam_update, 0x1511D394, void(Out object));

} // namespace game
