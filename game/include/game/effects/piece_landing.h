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
RECOMP_FUNC void piece_floor_bounce(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void piece_floor_bounce_b(uint8_t* rdram, recomp_context* ctx);
// Ribbon restart routine: (emitter) -> 1.
RECOMP_FUNC void segment_burst_init(uint8_t* rdram, recomp_context* ctx);
// Ribbon emit routine: (end a, end b, velocity a, velocity b, sp: time, emitter) -> the burst.
RECOMP_FUNC void segment_burst_step(uint8_t* rdram, recomp_context* ctx);
// (end a, end b, velocity a, velocity b, sp: time, object, out a, out b, out
// velocity, out s1 (f32), out s2 (s16), out s3 (byte), out s4 (f32)).
RECOMP_FUNC void swept_burst_settings(uint8_t* rdram, recomp_context* ctx);

} // namespace game
