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

GAME_ROUTINE(joint_follow_sprite, 0x150FEC28,
             void(Ptr character, uint8_t joint, Ptr a, Ptr b, Ptr position, uint8_t tag, int32_t group));
GAME_ROUTINE(type_spawn_joint_spray, 0x150FB324, void(Ptr character, uint8_t tag, int32_t group));

} // namespace game
