#pragma once
// Whether a bounding sphere (or an ellipsoid with its own vertical radius)
// can be seen from a view, and how deep it lies. View space looks down -z.
#include "game/kit.h"

namespace game {

// The factor by which sphere_view_depth widens the radii for the cone tests.
inline constexpr vaddr sphere_cone_margin = 0x8009F6A0;

// -> 0 when hidden, else the view-space z of the centre rounded to an integer
// (1 when that is 0). Tests the near and far distances and the record's four
// side planes.
GAME_ROUTINE(sphere_in_view, 0x150A6360, int32_t(Ptr viewport, Ptr matrix, float x, float y, float z, float radius, float vertical_radius, float far));
GAME_ROUTINE(sphere_in_view_return, 0x150A64B8, void(CallerRegisters));
// -> the depth -z rounded to an integer when visible, else 0. Tests near, far
// and the view cone factors.
GAME_ROUTINE(sphere_view_depth, 0x150A6210, int32_t(Ptr matrix, float x, float y, float z, float radius, float vertical_radius, float far));
// The shared exit: f20 and f21 come back from t1 and t2.
GAME_ROUTINE(sphere_view_depth_return, 0x150A6354, void(CallerRegisters));

} // namespace game
