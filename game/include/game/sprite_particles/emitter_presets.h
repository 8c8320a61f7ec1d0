#pragma once
// Emitter presets: spawners that start a known particle effect with one
// call by filling particle_emitter_create's arguments from a fixed set.
#include "game/kit.h"

namespace game {

namespace emitter_preset_data {
inline constexpr vaddr emitter_cooldowns = 0x800DD2A0;  // four bytes, one per player slot
inline constexpr uint32_t cooldown_slots = 4;
inline constexpr vaddr frame_steps = 0x800BE9A0;        // byte
inline constexpr vaddr sound_settings_routine = 0x1000EBC4;
inline constexpr uint8_t burning_type = 58;
} // namespace emitter_preset_data

// (position address, life, sprite, tag, group): a blending trail.
RECOMP_FUNC void emitter_preset_spawn_a(uint8_t* rdram, recomp_context* ctx);
// (slot, life, tag, group)
RECOMP_FUNC void emitter_preset_spawn_b(uint8_t* rdram, recomp_context* ctx);
// (slot, life, second's particle timer, second's timed action, sp: tag, group)
RECOMP_FUNC void emitter_preset_spawn_c(uint8_t* rdram, recomp_context* ctx);
// (slot, threshold, tag, group): cooldown-limited.
RECOMP_FUNC void emitter_preset_spawn_d(uint8_t* rdram, recomp_context* ctx);
// (slot, life, tag, group): characters of type 58 only.
RECOMP_FUNC void emitter_preset_spawn_e(uint8_t* rdram, recomp_context* ctx);
// (x, y, z, life, sp: x speed high, vertical speed, z speed high, size, size
// range, scatter, puff kind 1, puff kind 2, three unused, tag, group)
RECOMP_FUNC void emitter_preset_spawn_f(uint8_t* rdram, recomp_context* ctx);
// (x, y, z, class flag, sp: tag, group)
RECOMP_FUNC void emitter_preset_sparks(uint8_t* rdram, recomp_context* ctx);
// (slot, life, tag, group): two heat-ramp streams.
RECOMP_FUNC void char_emitter_create(uint8_t* rdram, recomp_context* ctx);
// Once a frame: each cooldown byte rises by frame_steps up to 255.
RECOMP_FUNC void emitter_cooldowns_tick(uint8_t* rdram, recomp_context* ctx);

} // namespace game
