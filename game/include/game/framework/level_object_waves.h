#pragma once
// Level objects whose surface ripples: up to two wave animators per level,
// each driving one of the vertex wave kernels over a DbObject's mesh every
// frame and then placing the mesh at the object.
#include "game/kit.h"

namespace game {

inline constexpr vaddr dbobj_waves = 0x800DD410;       // two DbObjectWave pointers
inline constexpr vaddr dbobj_wave_count = 0x800DD418;  // byte, where a third pointer would sit
inline constexpr uint32_t dbobj_wave_capacity = 2;

namespace dbobj_wave {
inline constexpr uint32_t size = 44;
inline constexpr uint32_t id = 0x00, flags = 0x01, shared = 0x02, weight_factor = 0x04, amplitude = 0x08,
                          radius = 0x0C, centre = 0x0E, time = 0x14, step = 0x16, phase_scale = 0x17,
                          colours = 0x18, weights = 0x20, phases = 0x24, angles = 0x28;
inline constexpr uint8_t mode_bits = 0x03, weighted = 0x04, directional = 0x10;
inline constexpr uint32_t kernel_state = 4;  // the kernels' wave state lies 4 bytes into the record
} // namespace dbobj_wave

namespace dbobj_wave_data {
inline constexpr vaddr phase_per_unit_radius = 0x800A71C0;  // game data floats
inline constexpr vaddr phase_per_unit = 0x800A71C4;
inline constexpr vaddr direction_to_radians = 0x800A71C8;
inline constexpr vaddr direction_to_byte = 0x800A71CC;
inline constexpr vaddr slope_to_byte = 0x800A71D0;
} // namespace dbobj_wave_data

GAME_ROUTINE(dbobj_wave_create, 0x15177410, void(uint8_t flags, uint8_t id, int16_t x, int16_t y, int16_t z, float direction, uint16_t radius, float amplitude, int8_t step, int8_t phase_scale, uint8_t colour_1, uint8_t colour_2, uint8_t colour_3, uint8_t colour_4, uint8_t colour_5, uint8_t colour_6));
GAME_ROUTINE(dbobj_waves_update, 0x15177A94, void());
// Empties the table at a level change; the records go with the level's blocks.
GAME_ROUTINE(dbobj_waves_clear, 0x15012780, void());

} // namespace game
