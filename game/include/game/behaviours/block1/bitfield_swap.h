#pragma once
// An in-place rewrite of a memory region 64 bits at a time: the bits one
// game-data mask selects stay, the bits a second mask selects are copied
// five places up and five places down, the rest are dropped (the masks pick
// packed 5-bit fields, which the shift moves onto their neighbours).
#include "game/kit.h"

namespace game {

namespace bitfield_swap_data {
inline constexpr vaddr moved_mask = 0x8009F8D0;  // doubleword, game data
inline constexpr vaddr kept_mask = 0x8009F8D8;   // doubleword, game data
inline constexpr uint32_t region_size = 126144;  // 7,884 steps of 16 bytes
} // namespace bitfield_swap_data

// The 126,144 bytes from start.
GAME_ROUTINE(bitfield_swap_region, 0x150AF790, void(uint32_t not_read_a, Out start));
// Steps of two doublewords while start < end, the first step
// before any test.
GAME_ROUTINE(bitfield_swap_range, 0x150B1DB0, void(Out start, Ptr end));

} // namespace game
