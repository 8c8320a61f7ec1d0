#pragma once
// Emitter presets: spawners that start a known particle effect with one
// call by filling particle_emitter_create's arguments from a fixed set.
#include "game/kit.h"

namespace game {

namespace emitter_preset_data {
inline constexpr vaddr emitter_cooldowns = 0x800DD2A0;  // four bytes, one per player slot
inline constexpr uint32_t cooldown_slots = 4;
inline constexpr vaddr frame_steps = 0x800BE9A0;        // byte
inline constexpr uint8_t burning_type = 58;
} // namespace emitter_preset_data

// A blending trail following the floats at the position.
GAME_ROUTINE(emitter_preset_spawn_a, 0x1516E778,
             void(Ptr position, uint32_t life, uint32_t sprite, uint8_t tag, uint32_t group));
GAME_ROUTINE(emitter_preset_spawn_b, 0x1516F1C0, void(uint32_t slot, uint32_t life, uint8_t tag, uint32_t group));
// The timer and timed action are the second emitter's.
GAME_ROUTINE(emitter_preset_spawn_c, 0x1516F2F8,
             void(uint8_t slot, uint32_t life, uint32_t timer, uint32_t timed_action, uint8_t tag, uint32_t group));
// Cooldown-limited.
GAME_ROUTINE(emitter_preset_spawn_d, 0x1516EED4, void(uint32_t slot, int32_t threshold, uint8_t tag, uint32_t group));
// Characters of type 58 only.
GAME_ROUTINE(emitter_preset_spawn_e, 0x1516ED68, void(uint32_t slot, uint32_t life, uint8_t tag, uint32_t group));
GAME_ROUTINE(emitter_preset_spawn_f, 0x1516F548,
             void(int16_t x, int16_t y, int16_t z, uint16_t life, uint8_t speed_x_high, int16_t speed_y,
                  uint8_t speed_z_high, int16_t size, int16_t size_range, uint32_t scatter, uint32_t puff_kind_1,
                  uint32_t puff_kind_2, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, uint8_t tag,
                  uint32_t group));
GAME_ROUTINE(emitter_preset_sparks, 0x1516FA88,
             void(int16_t x, int16_t y, int16_t z, uint32_t class_flag, uint8_t tag, uint32_t group));
// Two heat-ramp streams.
GAME_ROUTINE(char_emitter_create, 0x1516FE1C, void(uint32_t slot, uint16_t life, uint8_t tag, uint32_t group));
// Once a frame: each cooldown byte rises by frame_steps up to 255.
GAME_ROUTINE(emitter_cooldowns_tick, 0x1516D400, void());

} // namespace game
