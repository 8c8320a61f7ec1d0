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
// angle, radius) and the pattern's four callback words, and answer 0 to stop
// the pattern.
GAME_ROUTINE(line_spawn_callback, 0x1514C470, void(FloatReg x0, FloatReg y0, float z0, float x1, float y1, float z1, float count, uint8_t kind, uint32_t callback_word, float callback_float, uint32_t callback_word_b, uint8_t callback_byte));
GAME_ROUTINE(ring_step_spawn_callback, 0x1514C2F0, void(FloatReg x, FloatReg y, float z, float radius, uint8_t start, int8_t step, int16_t count, uint8_t kind, uint32_t callback_word, float callback_float, uint32_t callback_word_b, uint8_t callback_byte));
GAME_ROUTINE(ring_spawn_callback, 0x1514C678, void(FloatReg x, FloatReg y, float z, float radius, int16_t angle_a, int16_t angle_b, int16_t count, uint8_t kind, uint32_t callback_word, float callback_float, uint32_t callback_word_b, uint8_t callback_byte));
// heading: its low byte is the byte angle.
GAME_ROUTINE(arc_spawn_callback, 0x1514C858, void(FloatReg x, FloatReg y, float z, float radius, int16_t heading, int16_t angle_a, int16_t angle_b, int16_t count, uint8_t kind, uint32_t callback_word, float callback_float, uint32_t callback_word_b, uint8_t callback_byte));

} // namespace game
