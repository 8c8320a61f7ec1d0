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

GAME_ROUTINE(char_joint_effect, 0x15193660, void(PtrOrNull character, uint8_t tag, uint32_t group));
GAME_ROUTINE(effect_class41_wrap, 0x151937F4, void(PtrOrNull character, uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(spray_rate_routine, 0x151938E4, uint32_t(Out emitter));  // -> 1
GAME_ROUTINE(spray_chunk_spawn, 0x151938FC, void(Ptr a, Ptr b, Ptr not_read_a, Ptr not_read_b, float t, Ptr emitter));
GAME_ROUTINE(joint_effect_rearm, 0x151927C0, uint32_t(Out effect));  // -> old word +0x14

} // namespace game
