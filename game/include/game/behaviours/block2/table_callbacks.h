#pragma once
// Two callbacks the game's handler tables reach: one fills a matrix with
// the identity, one copies a scaled byte into its object. Both answer 1.
#include "game/kit.h"

namespace game {

namespace block2_callback_data {
inline constexpr vaddr byte_scale = 0x800A04C0;  // float, game data
} // namespace block2_callback_data

// -> 1: the identity fixed-point matrix.
GAME_ROUTINE(matrix_identity_callback, 0x150C773C, uint32_t(Out destination, uint32_t not_read_a));
// -> 1: object byte +0x70 = the byte +0x2F of the record behind object +0x170
// and then +0x14, times the scale, low 8 bits.
GAME_ROUTINE(byte_scale_callback, 0x150C7670, uint32_t(Out object));

} // namespace game
