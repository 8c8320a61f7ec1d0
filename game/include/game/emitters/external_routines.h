#pragma once
// Console addresses of globals other subsystems own that the effect asset
// slots, the ambient sets and the colour-level table read.
#include "game/kit.h"

namespace game::emitters_at {

// Frame timing.
inline constexpr vaddr frame_time = 0x800BE9A4;          // float
inline constexpr vaddr frame_time_inverse = 0x800BE9A8;  // float: 1 / frame time, 0 when that is 0
inline constexpr vaddr frame_ticks = 0x800BE9E4;         // word

// Wobble strips and shard bursts.
inline constexpr vaddr frame_parity = 0x800BE9C0;  // byte

} // namespace game::emitters_at
