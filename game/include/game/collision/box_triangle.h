#pragma once
// Whether a triangle touches an axis-aligned box centred at the origin of a
// local frame: outcodes against the box's 6 face, 12 edge and 8 corner
// planes, then the triangle's edges against the faces, then the box's four
// diagonals against the triangle. Results: 0 touches, 1 no contact. The
// only memory written is the triangle's plane in col_plane (hud/vectors.h):
// at a touch found by a vertex or an edge, and before the diagonal stage.
#include "game/gfx/matrix.h"

namespace game {

// Game data: the margin of the point-in-triangle bounds.
inline constexpr vaddr box_test_margin = 0x8009F6E0;

// V1, V2, V3 in the box frame, half extents h (hx non-zero); the diagonal
// ratios come from probe_box.
int32_t tri_box_overlap(uint8_t* rdram, const Vec3 v[3], const Vec3& h);

// As tri_box_overlap with the half extents of probe_box.
GAME_ROUTINE(col_box_tri_test, 0x150AAD98, uint32_t(FloatReg v1x, FloatReg v1y, float v1z, float v2x, float v2y, float v2z, float v3x, float v3y, float v3z));

} // namespace game
