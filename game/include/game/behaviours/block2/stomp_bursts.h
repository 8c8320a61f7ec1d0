#pragma once
// Ground bursts of the character code: the stomp print's per-frame spread
// and fade, and the two wide dust and debris rings a landing character
// throws on the floor under it.
#include "game/kit.h"

namespace game {

namespace stomp_data {
inline constexpr vaddr landing_depth = 0x800A07B0;  // float: how far below the character the floor may lie
inline constexpr uint32_t dust_ring_kind = 23, debris_ring_kind = 24;
inline constexpr uint32_t print_tail = 0x128;
} // namespace stomp_data

// (print sprite) -> 1: spreads while its life is above the tail's mark,
// and in its last 32 ticks its alpha falls to 8 per tick left (never rises).
RECOMP_FUNC void stomp_dust_sprite_update(uint8_t* rdram, recomp_context* ctx);
// (character, tag, unused): two rings on the floor under the character.
RECOMP_FUNC void char_floor_ring_burst(uint8_t* rdram, recomp_context* ctx);

} // namespace game
