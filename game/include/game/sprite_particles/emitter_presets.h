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

// (position address, life, sprite, tag, group): a blending trail.
GAME_ROUTINE(emitter_preset_spawn_a, 0x1516E778, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t tag, uint32_t group));
// (slot, life, tag, group)
GAME_ROUTINE(emitter_preset_spawn_b, 0x1516F1C0, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3));
// (slot, life, second's particle timer, second's timed action, sp: tag, group)
GAME_ROUTINE(emitter_preset_spawn_c, 0x1516F2F8, uint32_t(uint32_t slot, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t tag, uint32_t group));
// (slot, threshold, tag, group): cooldown-limited.
GAME_ROUTINE(emitter_preset_spawn_d, 0x1516EED4, void(uint32_t slot, uint32_t a1, uint32_t a2, uint32_t a3));
// (slot, life, tag, group): characters of type 58 only.
GAME_ROUTINE(emitter_preset_spawn_e, 0x1516ED68, void(uint32_t slot, uint32_t a1, uint32_t a2, uint32_t a3));
// (x, y, z, life, sp: x speed high, vertical speed, z speed high, size, size
// range, scatter, puff kind 1, puff kind 2, three unused, tag, group)
GAME_ROUTINE(emitter_preset_spawn_f, 0x1516F548, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12, uint32_t w13, uint32_t w14, uint32_t w15, uint32_t w16));
// (x, y, z, class flag, sp: tag, group)
GAME_ROUTINE(emitter_preset_sparks, 0x1516FA88, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t tag, uint32_t group));
// (slot, life, tag, group): two heat-ramp streams.
GAME_ROUTINE(char_emitter_create, 0x1516FE1C, void(uint32_t slot, uint32_t a1, uint32_t tag, uint32_t group));
// Once a frame: each cooldown byte rises by frame_steps up to 255.
GAME_ROUTINE(emitter_cooldowns_tick, 0x1516D400, void());

} // namespace game
