#pragma once
// Line of sight against the world: the nearest collision triangle a ray
// meets, first in the static world of set 0 (marching leaf by leaf along
// the ray's ground track and stopping at the first leaf with a hit), then
// among the dynamic objects of set 2, within an optional maximum distance.
#include "game/collision/world.h"

namespace game {

// out_vertices: nine s16; out_object: -1 for a static hit; max_distance 0:
// unlimited. v0 = 1 on a hit, 0 otherwise; every output is written only on a
// hit. Set 2 is active afterwards (set 0 after an all-zero direction).
GAME_ROUTINE(col_segment_test, 0x150AC9C0, uint32_t(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, OutToOrNull<uint32_t> out_tri, OutToOrNull<int16_t[9]> out_vertices, OutToOrNull<float> out_x, OutToOrNull<float> out_y, OutToOrNull<float> out_z, OutToOrNull<float> out_distance, OutToOrNull<vaddr> out_object, OutToOrNull<uint32_t> out_word, float max_distance));

} // namespace game
