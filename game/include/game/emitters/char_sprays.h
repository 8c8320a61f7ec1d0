#pragma once
// A burst of lit pieces from a character's joint 10, and the spray emitter
// on its joint 0 that throws pieces while the character moves fast out of
// water; with the rearm routine of the class-40 joint effect.
#include "game/kit.h"

namespace game {

namespace spray_data {
inline constexpr vaddr burst_floats = 0x800A81C0;  // game data floats through 0x800A8208
inline constexpr vaddr spray_spread = 0x800A81E8, speed_threshold = 0x800A81EC;
inline constexpr uint32_t descriptor_size = 118, class41_template_size = 60;
inline constexpr uint32_t piece_template_size = 88, motion_size = 56;
inline constexpr uint32_t emitter_owner = 0x1C, emitter_spread = 0x74;
} // namespace spray_data

RECOMP_FUNC void char_joint_effect(uint8_t* rdram, recomp_context* ctx);    // (character, tag, group)
RECOMP_FUNC void effect_class41_wrap(uint8_t* rdram, recomp_context* ctx);  // (character, unused, unused)
RECOMP_FUNC void spray_rate_routine(uint8_t* rdram, recomp_context* ctx);   // (emitter) -> 1
// (point A, point B, velocity A, velocity B, sp: fraction f32 word, emitter)
RECOMP_FUNC void spray_chunk_spawn(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint_effect_rearm(uint8_t* rdram, recomp_context* ctx);   // (effect) -> old word +0x14

} // namespace game
