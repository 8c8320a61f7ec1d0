#pragma once
// What the walk and the compaction of world_dl_build_visible share: their
// console frame and the hand-over from the walk's end to the compaction.
#include "game/gfx/world_walk.h"
#include "routine_frame.h"

namespace game::world_walk_engine {

inline constexpr routine_frame::Layout frame{world_walk_frame::size, 0x10, 0x50, 0x58};

// With the frame open and a1 the output: compacts the world list at s0
// from its start (no state held or written yet) and ends the routine.
void compact_from_start(uint8_t* rdram, recomp_context* ctx);

} // namespace game::world_walk_engine
