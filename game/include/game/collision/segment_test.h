#pragma once
// Line of sight against the world: the nearest collision triangle a ray
// meets, first in the static world of set 0 (marching leaf by leaf along
// the ray's ground track and stopping at the first leaf with a hit), then
// among the dynamic objects of set 2, within an optional maximum distance.
#include "game/collision/world.h"

namespace game {

// (f32 x, f32 y, f32 z: the start, in f12, f14 and a2; f32 dx, dy, dz: the
// direction, a3 and the stack; then u32* out_tri, s16 out_vertices[9],
// f32* out_x, out_y, out_z, f32* out_distance, s32* out_object (-1 for a
// static hit), u32* out_word, f32 max_distance (0 unlimited)) -> 1 on a hit,
// 0 otherwise. Every output may be 0 and is written only on a hit. Set 2 is
// active afterwards (set 0 after an all-zero direction).
GAME_ROUTINE(col_segment_test, 0x150AC9C0, uint32_t(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, OutOrNull triangle, OutOrNull vertices, OutOrNull hit_x, OutOrNull hit_y, OutOrNull hit_z, OutOrNull distance, OutOrNull object_index, OutOrNull surface, float max_distance));

} // namespace game
