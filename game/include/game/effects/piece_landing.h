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

// Particle landing routines -> 1.
GAME_ROUTINE(piece_floor_bounce, 0x151389A8, uint32_t(Out particle, float not_read_a, float not_read_b, float not_read_c, float floor_height, Ptr triangle));
GAME_ROUTINE(piece_floor_bounce_b, 0x15139578, uint32_t(Out particle, float not_read_a, float not_read_b, float not_read_c, float floor_height, Ptr triangle));
// Ribbon restart routine -> 1.
GAME_ROUTINE(segment_burst_init, 0x15137E10, uint32_t(Out emitter));
// Ribbon emit routine -> the burst.
GAME_ROUTINE(segment_burst_step, 0x15137E60, PtrOrNull(Ptr a, Ptr b, Ptr velocity_a, Ptr velocity_b, float time, Ptr emitter));
// out_s1 and out_s4 receive floats, out_s2 an s16, out_s3 a byte.
GAME_ROUTINE(swept_burst_settings, 0x15137F30, void(Ptr a, Ptr b, Ptr velocity_a, Ptr velocity_b, float time, Ptr object, OutTo<float[3]> out_a, OutTo<float[3]> out_b, OutTo<float[3]> out_velocity, OutTo<float> out_s1, OutTo<uint16_t> out_s2, OutTo<uint8_t> out_s3, OutTo<float> out_s4));

} // namespace game
