#pragma once
// A puff at one of four joints of a character, chosen by a kind 3..6, with a
// flat glow on the floor below it.
#include "game/kit.h"

namespace game {

namespace joint_effect_data {
inline constexpr vaddr puff_sizes = 0x800A0B30;  // two floats, game data
} // namespace joint_effect_data

// -> 1 with the kind's joint point, 0 (out untouched) for a kind outside 3..6.
GAME_ROUTINE(joint_point_by_kind, 0x150D88E0, uint32_t(OutTo<float[3]> out, Ptr character, uint8_t kind));
GAME_ROUTINE(joint_effect_by_kind, 0x150D8A34, void(Ptr character, uint8_t kind, uint32_t not_read_a));

} // namespace game
