#pragma once
// Console addresses of the frame's globals that the framework's scene
// effects (emitter positions, animated surfaces, ambient flyers, particle
// clusters, tumbling pieces and chunks, lens flares, depth probes and
// weather) share.
#include "game/kit.h"

namespace game::scene_fx_data {
inline constexpr vaddr frame_ticks = 0x800BE9E4;     // word: whole ticks of this frame
inline constexpr vaddr anim_hold = 0x800BEAC0;       // byte: the scene's per-tick animation stands
inline constexpr vaddr cutscene_flag = 0x800C35EA;   // byte per player slot
inline constexpr vaddr second_view_test = 0x800D2138;  // word: 1 also tests viewport 1
} // namespace game::scene_fx_data

