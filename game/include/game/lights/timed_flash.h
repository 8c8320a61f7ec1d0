#pragma once
// A short flash of light at a point: a timed light (kind 3, no animation)
// made through `light_at_position` by its console address, as the effects
// that flash call it.
#include "game/kit.h"

namespace game {

struct TimedFlash {
    uint32_t life_base, life_span;    // life: base + U % span ticks
    uint32_t range_base, range_span;  // range: base + U % span, drawn after the life
    uint8_t r, g, b;
};

// Builds the light's template and the point's truncated coordinates in a
// console frame and returns the controller made (0 when refused).
uint32_t timed_light_flash(uint8_t* rdram, recomp_context* ctx, vaddr position, const TimedFlash& flash, uint32_t tag,
                           uint32_t group);

} // namespace game
