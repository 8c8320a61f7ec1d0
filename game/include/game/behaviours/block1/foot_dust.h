#pragma once
// Dust at a character's foot: an arc of spawns beside the foot, a flat lit
// ground mark and a handful of dust particles thrown out and up.
#include "game/kit.h"

namespace game {

namespace foot_dust_data {
inline constexpr vaddr arc_user_scale = 0x800A0210, squash = 0x800A0214, gravity = 0x800A0218;
inline constexpr vaddr size_base = 0x800A021C, size_range = 0x800A0220;
} // namespace foot_dust_data

// -> 1; side 1 joint 24, side 2 joint 21.
GAME_ROUTINE(foot_joint_position, 0x150C19C0, uint32_t(OutTo<float[3]> out, Ptr character, uint8_t side));
GAME_ROUTINE(foot_dust_effect, 0x150C1A40, void(Ptr character, uint8_t side, uint32_t not_read_a));

} // namespace game
