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
RECOMP_FUNC void class94_effect_spawn(uint8_t* rdram, recomp_context* ctx);
// (fade in, hold, fade out)
RECOMP_FUNC void class94_effect_spawn_b(uint8_t* rdram, recomp_context* ctx);
// Screen-sprite callbacks: (object)
RECOMP_FUNC void class94_zoom_fade_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void class94_span_alpha(uint8_t* rdram, recomp_context* ctx);

} // namespace game
