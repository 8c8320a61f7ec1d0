#pragma once
// Per-frame callbacks of class-5 puffs that shape their last ticks from the
// ramp block behind their template: the alpha fades, the size grows and the
// second colour darkens as the remaining time runs down.
#include "game/record_view.h"

namespace game {

#define GAME_PUFF_END_RAMP_FIELDS(X)          \
    X(template_word4, 0x14, uint32_t, 1)      \
    X(hook, 0x2F, int8_t, 1)                  \
    X(sizes, 0x34, int16_t, 2)                \
    X(remaining, 0x38, int16_t, 1)            \
    X(alpha, 0x3F, uint8_t, 1)                \
    X(second_colour, 0x40, uint8_t, 3)        \
    X(flags, 0x44, uint16_t, 1)               \
    X(colour_start, 0x50, int16_t, 1)         \
    X(colour_step, 0x52, int16_t, 1)          \
    X(fade_start, 0x54, int16_t, 1)           \
    X(fade_step, 0x56, int16_t, 1)            \
    X(growth_start, 0x58, int16_t, 1)         \
    X(growth, 0x5A, int16_t, 1)

namespace puff_end_ramp {
GAME_PUFF_END_RAMP_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_PUFF_END_RAMP_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr int8_t dark_hook = 21;
inline constexpr uint32_t end = 0x5C;
} // namespace puff_end_ramp

GAME_ROUTINE(effect_end_ramp_dark, 0x151A77C0, void(Out puff));
GAME_ROUTINE(effect_end_ramp, 0x151A787C, void(Out puff));

} // namespace game
