#pragma once
// Landing routines of thrown pieces that leave a surface mark, and the
// restart and emit routines of ribbons that throw bursts out of the swept
// segment.
#include "game/kit.h"

namespace game {

namespace piece_landing_data {
// Game-data floats.
inline constexpr vaddr mark_size_base = 0x800A4870, mark_size_range = 0x800A486C;
inline constexpr vaddr mark_size_base_b = 0x800A48FC, mark_size_range_b = 0x800A48F8;
inline constexpr vaddr burst_speed_scale = 0x800A4828;    // the ribbon's speed factor
inline constexpr vaddr burst_gravity_scale = 0x800A482C;
// Scale y of a piece selects its mark: this value leaves none.
inline constexpr float no_mark = 2.0f;
} // namespace piece_landing_data

// Particle landing routines: (particle, previous x, y, z, sp: floor height,
// floor triangle) -> 1.
GAME_ROUTINE(piece_floor_bounce, 0x151389A8, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, float w4, uint32_t w5));
GAME_ROUTINE(piece_floor_bounce_b, 0x15139578, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, float w4, uint32_t w5));
// Ribbon restart routine: (emitter) -> 1.
GAME_ROUTINE(segment_burst_init, 0x15137E10, uint32_t(Out emitter));
// Ribbon emit routine: (end a, end b, velocity a, velocity b, sp: time, emitter) -> the burst.
GAME_ROUTINE(segment_burst_step, 0x15137E60, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5));
// (end a, end b, velocity a, velocity b, sp: time, object, out a, out b, out
// velocity, out s1 (f32), out s2 (s16), out s3 (byte), out s4 (f32)).
GAME_ROUTINE(swept_burst_settings, 0x15137F30, float(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12));

} // namespace game
