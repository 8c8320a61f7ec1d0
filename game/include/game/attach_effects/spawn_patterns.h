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
RECOMP_FUNC void line_spawn_callback(uint8_t* rdram, recomp_context* ctx);
// (x f12, y f14, z, radius, sp: start angle, step s8, count s16, kind, w1, f1, w2, b1)
RECOMP_FUNC void ring_step_spawn_callback(uint8_t* rdram, recomp_context* ctx);
// (x f12, y f14, z, radius, sp: angle A, angle B, count, kind, w1, f1, w2, b1)
RECOMP_FUNC void ring_spawn_callback(uint8_t* rdram, recomp_context* ctx);
// (x f12, y f14, z, radius, sp: heading, angle A, angle B, count, kind, w1, f1, w2, b1)
RECOMP_FUNC void arc_spawn_callback(uint8_t* rdram, recomp_context* ctx);

} // namespace game
