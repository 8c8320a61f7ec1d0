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

namespace game::hud_at {

// The HUD meters' and the radar's neighbours.
inline constexpr vaddr sound_play = 0x10010F30;            // (id, volume, pan, 0, sp: flags)
inline constexpr vaddr heap_set_tag = 0x100043B4;          // (block, tag)
inline constexpr vaddr model_asset_load = 0x1502FE10;      // (id, table*, count*, vertices*, sp: 3 words) -> 1 failed
inline constexpr vaddr mtx_decompose = 0x1503E5F8;         // (float matrix, x*, y*, z*, sp: angle x*, y*, z*, scale x*, y*, z*)
inline constexpr vaddr mtx_from_angles = 0x150A8050;       // (float matrix, rx, ry, rz)
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr asset_load_inflate = 0x1510D0EC;    // (id, size*, keep level, 0) -> data or 0x80000000
inline constexpr vaddr effect_asset_release = 0x1518CA04;  // (id)
inline constexpr vaddr asset_load_into = 0x1502B7F0;       // (out*, n, path...)
inline constexpr vaddr util_mtx_fixed_to_float = 0x151EFEB8;  // (float out, fixed)
inline constexpr vaddr util_mtx_float_to_fixed = 0x151EFD00;  // (float, fixed out)
inline constexpr vaddr mtx_mul = 0x150A7A48;               // (a, b, out)
// The multiplayer HUD, drawn by its own Part: (list) -> list.
inline constexpr vaddr mp_hud_draw = 0x150918EC;

} // namespace game::hud_at
