#pragma once
// The templated flame and spray puffs thrown by the attachment trail and
// the ground spray: white, timed, moving, fading, mirrored at random. The
// fields that vary per puff are written by the thrower before each spawn.
#include "game/effects/template_effects.h"
#include "game/kit.h"

namespace game::puff_template {

struct Look {
    uint8_t animation;
    int16_t fade_start, fade_rate;
    uint8_t colour_mode_a, colour_mode_b;
    vaddr draw_offset;  // three floats copied in, or 0 for none
};

void write(uint8_t* rdram, vaddr t, const Look& look);
// The flags word with bits 0x80 and 0x40 drawn in that order.
uint32_t mirrored(uint8_t* rdram, recomp_context* ctx, uint32_t flags);

} // namespace game::puff_template
