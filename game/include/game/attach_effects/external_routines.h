#pragma once
// Console addresses of globals other subsystems own that the
// character attachment lists, their handlers, the motion tracker, the spawn
// patterns, sprite handlers, bursts and the textured quad read.
#include "game/kit.h"

namespace game::attach_at {

// Frame timing.
inline constexpr vaddr frame_time = 0x800BE9A4;      // float: this frame's time step
inline constexpr vaddr frame_ticks = 0x800BE9E4;     // word: whole ticks of this frame
inline constexpr vaddr frame_time_inv = 0x800BE9A8;  // float: 1 / frame time, 0 when that is 0

// Effect system: sprites, particles, sprite frames and colours.
inline constexpr vaddr vertex_shading_table = 0x800A4AA0;    // game data: the standard sprite shading

} // namespace game::attach_at
