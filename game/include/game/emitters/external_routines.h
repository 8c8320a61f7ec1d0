#pragma once
// Console addresses of routines other subsystems own that the effect asset
// slots, the ambient sets and the colour-level table reach through the
// function registry.
#include "game/kit.h"

namespace game::emitters_at {

// Assets, textures and display lists.
inline constexpr vaddr asset_download = 0x1502B6BC;

// Eighteen words: count, set, x, y, z, ..., camera, ..., class base, classes,
// slot base, slot mask, ..., two floats, extra.

// Maths.

// Lit display-list effects and the matrices of their callbacks.

// Frame timing.
inline constexpr vaddr frame_time = 0x800BE9A4;          // float
inline constexpr vaddr frame_time_inverse = 0x800BE9A8;  // float: 1 / frame time, 0 when that is 0
inline constexpr vaddr frame_ticks = 0x800BE9E4;         // word


// Attached emitters, their children and joint sprites.
inline constexpr vaddr byte_angle_sinf = 0x15048A40;
inline constexpr vaddr byte_angle_cosf = 0x150489B0;

// Wobble strips and shard bursts.
inline constexpr vaddr frame_parity = 0x800BE9C0;  // byte

} // namespace game::emitters_at
