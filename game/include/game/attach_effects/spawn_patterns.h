#pragma once
// Effects placed repeatedly along a line, a horizontal ring or an upright
// arc: the pattern routines compute the points and hand each to the spawn
// callback its kind names in the game's table, which makes the effect and
// may stop the pattern.
#include "game/kit.h"

namespace game {

namespace spawn_pattern_data {
inline constexpr vaddr spawn_callback_table = 0x8008AA00;  // game data: a routine word per kind byte, 0 none
} // namespace spawn_pattern_data

// The pattern code each callback receives first.
enum class SpawnPattern : uint32_t { line = 0, stepped_ring = 1, random_arc = 2, random_vertical_arc = 3 };

// Callbacks get (pattern, index, x, y, z, origin x, y, z, angle, second
// angle, radius, w1, f1, w2, b1) and answer 0 to stop the pattern.
//
// (x0 f12, y0 f14, z0, x1, sp: y1, z1, count f32, kind, w1, f1, w2, b1)
GAME_ROUTINE(line_spawn_callback, 0x1514C470, void(FloatReg a0, FloatReg a1, float a2, float a3, float w4, float w5, float w6, uint32_t w7, uint32_t w8, float w9, uint32_t w10, uint32_t w11));
// (x f12, y f14, z, radius, sp: start angle, step s8, count s16, kind, w1, f1, w2, b1)
GAME_ROUTINE(ring_step_spawn_callback, 0x1514C2F0, void(FloatReg a0, FloatReg a1, float a2, float a3, uint32_t start, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, float w9, uint32_t w10, uint32_t w11));
// (x f12, y f14, z, radius, sp: angle A, angle B, count, kind, w1, f1, w2, b1)
GAME_ROUTINE(ring_spawn_callback, 0x1514C678, void(FloatReg a0, FloatReg a1, float a2, float a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, float w9, uint32_t w10, uint32_t w11));
// (x f12, y f14, z, radius, sp: heading, angle A, angle B, count, kind, w1, f1, w2, b1)
GAME_ROUTINE(arc_spawn_callback, 0x1514C858, float(FloatReg a0, FloatReg a1, float a2, float a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, float w10, uint32_t w11, uint32_t w12));

} // namespace game
