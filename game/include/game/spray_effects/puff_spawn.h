#pragma once
// A short-lived class-43 puff thrown backwards from a moving point, and the
// two frame hooks that fade, shrink and finally darken it from the ramp of
// six values the spawner leaves in its tail.
#include "game/record_view.h"

namespace game {

namespace puff_spawn_data {
inline constexpr vaddr speed = 0x800A8D60;          // game data: displacement to velocity
inline constexpr vaddr inverse_frame_time = 0x800BE9A8;
inline constexpr uint32_t tail = 0xA8, tail_size = 12;
} // namespace puff_spawn_data

// Offsets in the effect object (the template sits from +0x10 on).
#define GAME_PUFF_SPAWN_FIELDS(X)      \
    X(look, 0x18, uint16_t, 1)         \
    X(remaining, 0x1A, int16_t, 1)     \
    X(alpha, 0x2B, uint8_t, 1)         \
    X(shade, 0x2C, uint8_t, 1)         \
    X(sizes, 0x38, float, 2)           \
    X(modes, 0x70, uint8_t, 2)         \
    X(hook, 0x72, int8_t, 1)           \
    X(switch_start, 0xA8, int16_t, 1)  \
    X(colour_step, 0xAA, int16_t, 1)   \
    X(fade_start, 0xAC, int16_t, 1)    \
    X(fade_step, 0xAE, int16_t, 1)     \
    X(shrink_start, 0xB0, int16_t, 1)  \
    X(shrink_rate, 0xB2, int16_t, 1)

namespace puff_spawn {
GAME_PUFF_SPAWN_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_PUFF_SPAWN_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t end = 0xB4;
} // namespace puff_spawn

GAME_ROUTINE(puff_effect_spawn, 0x151A4638, void(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, Ptr owner));
// Templated-effect frame hooks -> 1.
GAME_ROUTINE(puff_effect_hook_first, 0x151A483C, uint32_t(Out effect, uint32_t not_read_a));
GAME_ROUTINE(puff_effect_hook_second, 0x151A4900, uint32_t(Out effect, uint32_t not_read_a));

} // namespace game
