#pragma once
// Handler objects that emit effects for as long as they live: puffs at a
// fixed point, and two independent streams of templated sprites (the first
// swaying sideways).
#include "game/debris_effects/random_effects.h"
#include "game/kit.h"

namespace game {

namespace effect_streams {
inline constexpr uint8_t point_update_handler = 73;
inline constexpr uint32_t point_payload = 16;
inline constexpr uint32_t timer_1 = 0x28, timer_2 = 0x2A;  // signed 16-bit ticks
inline constexpr uint32_t sway_tail = 0x70;
inline constexpr uint8_t sway_routine = 6;
} // namespace effect_streams

// The emitter takes the source object's tag and group; -> non-zero when made.
GAME_ROUTINE(point_effect_emitter_spawn_b, 0x150B1EE0,
             uint32_t(Ptr source, Ptr point, uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(point_effect_emitter_update_b, 0x150AF328, void(Out emitter));
GAME_ROUTINE(twin_sprite_stream_update, 0x150AF7C4, void(Out object));

} // namespace game
