#pragma once
// Timed screen pictures: class-94 objects that fade in, hold and fade out
// (and may zoom in as their time runs out) over three spans in ticks.
#include "game/kit.h"

namespace game {

namespace timed_picture {
// Object offsets of the spans (in the screen sprite's callback words).
inline constexpr uint32_t fade_in = 0x18, hold = 0x1A, fade_out = 0x1C, total = 0x1E;
inline constexpr int8_t zoom_fade_callback = 9, span_alpha_callback = 10;
} // namespace timed_picture

// (fade in, hold, fade out, variant byte)
GAME_ROUTINE(class94_effect_spawn, 0x150F5420, uint32_t(uint32_t a, uint32_t b, uint32_t c, uint32_t variant));
// (fade in, hold, fade out)
GAME_ROUTINE(class94_effect_spawn_b, 0x1510A930, uint32_t(uint32_t a, uint32_t b, uint32_t c));
// Screen-sprite callbacks: (object)
GAME_ROUTINE(class94_zoom_fade_update, 0x150F5590, void(Out o));
GAME_ROUTINE(class94_span_alpha, 0x150F55C8, void(Out o));

} // namespace game
