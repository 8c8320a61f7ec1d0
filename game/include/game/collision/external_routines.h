#pragma once
// Console addresses of routines other subsystems own that the collision
// routines call through the function registry.
#include "game/kit.h"

namespace game::collision_at {

// (x, z, u32* count_b, y) -> objects gathered into dynamic_ids_a.
inline constexpr vaddr col_gather_dynamic = 0x150A64C8;
// (x_lo, z_lo, u32* count_b, skip_object, sp: x_hi, z_hi, y_lo, y_hi).
inline constexpr vaddr col_gather_dynamic_impl = 0x150A6568;
// (camera number): rewrites that camera's visibility bit in the active tree.
inline constexpr vaddr region_visibility_decode = 0x150A6760;
// (camera number): room 60's own visibility adjustment.
inline constexpr vaddr room60_region_view_bit = 0x150F33F8;
// (CollisionTri*, s16 corners[9] or 0, f32* gx, f32* gz) -> 1, or 0 with
// both gradients 0.
inline constexpr vaddr tri_plane_gradients = 0x1510E388;

} // namespace game::collision_at
