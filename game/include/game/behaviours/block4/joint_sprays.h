#pragma once
// A follow streak at a joint with a random size and lifetime, and the spray
// that leaves a character's joint 14 with such a streak.
#include "game/kit.h"

namespace game {

namespace joint_spray_data {
inline constexpr vaddr sprite_floats = 0x800A203C;  // length spread, base; width spread, base; companion base
inline constexpr vaddr points = 0x800A1D30;         // L1, V, L2, L3: 3 floats each
inline constexpr uint32_t joint = 14;
} // namespace joint_spray_data

// (character, joint, point A, point B, companion position, sp: tag, group).
RECOMP_FUNC void joint_follow_sprite(uint8_t* rdram, recomp_context* ctx);
// (character, tag, group).
RECOMP_FUNC void type_spawn_joint_spray(uint8_t* rdram, recomp_context* ctx);

} // namespace game
