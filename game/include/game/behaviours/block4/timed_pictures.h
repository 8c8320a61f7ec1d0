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

// The spans are ticks, kept as 16-bit values.
GAME_ROUTINE(class94_effect_spawn, 0x150F5420, void(int32_t fade_in, int32_t hold, int32_t fade_out, int8_t variant));
GAME_ROUTINE(class94_effect_spawn_b, 0x1510A930, void(int32_t fade_in, int32_t hold, int32_t fade_out));
// Screen-sprite callbacks.
GAME_ROUTINE(class94_zoom_fade_update, 0x150F5590, void(Out object));
GAME_ROUTINE(class94_span_alpha, 0x150F55C8, void(Out object));

} // namespace game
