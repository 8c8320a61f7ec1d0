#pragma once
// Small questions about the ground: the height of one known triangle at a
// point, the static surface nearest a height, a triangle's slope and a
// surface word's kind. A triangle is given as a static CollisionTri record
// (sets 0 and 1) or as a copy of its corners (nine s16: x0, y0, z0, ...,
// the form probes hand floors out in); a corner copy wins when given.
#include "game/collision/world.h"

namespace game {

// corners: nine s16, or 0 for the triangle's own. v0 = height_out when
// (x, z) is inside (the height stored there), 0 otherwise.
GAME_ROUTINE(col_tri_height_at, 0x150A3FC4, PtrOrNull(FloatReg x, FloatReg z, PtrOrNull tri, PtrOrNull corners, OutTo<float> height_out));
// v0 = the nearest set-0 surface at or below y, else the nearest above,
// truncated; -10000 for none.
GAME_ROUTINE(col_height_nearest, 0x1510F8D8, int32_t(int32_t x, int32_t y, int32_t z, OutToOrNull<uint32_t> tri_out));
GAME_ROUTINE(col_surface_slope, 0x1510F820, void(PtrOrNull tri, PtrOrNull corners, OutTo<float> dir_x, OutTo<float> dir_z, uint32_t not_read_a, OutTo<float> grad_x, OutTo<float> grad_z));
// v0 = the surface's kind, the low five bits.
GAME_ROUTINE(col_surface_kind, 0x1510F8CC, uint32_t(uint32_t surface));

} // namespace game
