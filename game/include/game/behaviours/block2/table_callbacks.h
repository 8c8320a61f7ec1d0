#pragma once
// Two callbacks the game's handler tables reach: one fills a matrix with
// the identity, one copies a scaled byte into its object. Both answer 1.
#include "game/kit.h"

namespace game {

namespace block2_callback_data {
inline constexpr vaddr byte_scale = 0x800A04C0;  // float, game data
} // namespace block2_callback_data

// (destination fixed matrix, not used) -> v0 1.
RECOMP_FUNC void matrix_identity_callback(uint8_t* rdram, recomp_context* ctx);
// (object) -> v0 1: object byte +0x70 = the byte +0x2F of the record behind
// object +0x170 and then +0x14, times the scale, low 8 bits.
RECOMP_FUNC void byte_scale_callback(uint8_t* rdram, recomp_context* ctx);

} // namespace game
