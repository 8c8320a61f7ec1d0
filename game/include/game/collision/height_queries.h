#pragma once
// Small questions about the ground: the height of one known triangle at a
// point, the static surface nearest a height, a triangle's slope and a
// surface word's kind. A triangle is given as a static CollisionTri record
// (sets 0 and 1) or as a copy of its corners (nine s16: x0, y0, z0, ...,
// the form probes hand floors out in); a corner copy wins when given.
#include "game/collision/world.h"

namespace game {

// (f32 x, f32 z, CollisionTri*, s16 corners[9] or 0, sp+0x10: f32* height)
// -> the height pointer when (x, z) is inside (the height stored there), 0
// otherwise.
GAME_ROUTINE(col_tri_height_at, 0x150A3FC4, uint32_t(FloatReg a0, FloatReg a1, PtrOrNull tri, Ptr corners, Out height_out));
// (s32 x, s32 y, s32 z, u32* tri or 0) -> the nearest set-0 surface at or
// below y, else the nearest above, truncated; -10000 for none.
GAME_ROUTINE(col_height_nearest, 0x1510F8D8, uint32_t(uint32_t x, uint32_t y, uint32_t z, OutOrNull tri_out));
// (tri, corners, f32* dir_x, f32* dir_z, -, sp+0x14: f32* grad_x,
// sp+0x18: f32* grad_z)
GAME_ROUTINE(col_surface_slope, 0x1510F820, void(Ptr tri, uint32_t corners, Out dir_x, Out dir_z, uint32_t w4, Out grad_x, Out grad_z));
// (surface word) -> its kind, the low five bits.
GAME_ROUTINE(col_surface_kind, 0x1510F8CC, uint32_t(uint32_t a0));

} // namespace game
