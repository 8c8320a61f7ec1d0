#pragma once
// Console addresses of routines and globals other subsystems own that the
// text, sprite and HUD routines use.
#include "game/kit.h"

namespace game::hud_at {

// The game's natural logarithm: (x f12) -> f0.
inline constexpr vaddr logf = 0x1504A620;

// Whole two-tick steps of this frame (byte).
inline constexpr vaddr frame_half_ticks = 0x800BE9A0;

// The world collision's queries (their owner's routines, reached by
// address).
inline constexpr vaddr coltree_query_point = 0x150A3A70;     // (x, z) -> hits
inline constexpr vaddr col_tri_height_at = 0x150A3FC4;       // (x f12, z f14, tri, corners, sp: height*) -> 0 outside
inline constexpr vaddr col_query_dynamic_list = 0x150A43E0;  // (x, z, n, ids) -> hits
inline constexpr vaddr col_update_dynamic_meshes = 0x150A44F0;  // (n, ids, mode)
inline constexpr vaddr col_query_char_meshes = 0x150A4FA0;   // (x, z) -> hits
inline constexpr vaddr col_gather_dynamic_lists = 0x150A6500;  // (x, z, count B*, exclude) -> count A
inline constexpr vaddr col_box_triangle_test = 0x150AAD98;   // func_150AAD98: nine floats
inline constexpr vaddr col_sweep_dynamic = 0x150AB1F0;       // (x f12, y f14, z, character, sp: option)
inline constexpr vaddr ledge_search = 0x150AC3E4;            // (x f12, y f14, z, character, sp: 0)
inline constexpr vaddr col_select_set = 0x1510F800;          // (set)

// Character services the hazard zones reach.
inline constexpr vaddr char_hit_from_object = 0x1505D024;    // (character, flags, yaw, owner)
inline constexpr vaddr area_attack_at = 0x1505D1C4;          // (x f12, y f14, z, radius, sp: ...)
// (effect asset id) -> the address of its first display list, or 0.
inline constexpr vaddr effect_asset_load = 0x1518C900;

} // namespace game::hud_at
