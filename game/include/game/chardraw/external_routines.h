#pragma once
// Console addresses of routines the character drawing calls that other
// subsystems (and the rest of this one, built separately) own; they are
// reached through the function registry until their owners land.
#include "game/kit.h"

namespace game::chardraw_at {

// Game framework, graphics frame and dynamic lights.
inline constexpr vaddr char_type_mesh_tables_build = 0x150028BC;  // (type) -> 1 when an allocation failed
inline constexpr vaddr skel_pose_matrices = 0x150A81D0;  // (cursor*, root, state, skeleton, sp: n, offsets, flags, dy)
inline constexpr vaddr shadow_create = 0x1510D970;       // (kind, owner, mode, flags, sp: extra) -> object
inline constexpr vaddr light_set_emit = 0x1515D914;      // (dl, view, x, y, z, sp: nine words) -> dl
inline constexpr vaddr char_morph_update = 0x1517AD00;   // (a, b, slot)
inline constexpr vaddr effect_asset_release = 0x1518CA04;  // (model number): a model_asset_load's release
inline constexpr vaddr func_150A4B04 = 0x150A4B04;       // (character): its collision mesh
inline constexpr vaddr func_150C3160 = 0x150C3160;       // (dl, character) -> dl: tiles of types 137, 186

// The rest of the character drawing.
inline constexpr vaddr func_1502EAFC = 0x1502EAFC;             // (character): tint step
inline constexpr vaddr func_1502EC34 = 0x1502EC34;             // (character, fog r*, g*, b*, a*)
inline constexpr vaddr char_face_segments = 0x1502F01C;        // (dl, slot) -> dl
inline constexpr vaddr char_face_animate = 0x1502EEF4;         // (slot)
inline constexpr vaddr char_take_owner_state = 0x1502F264;     // (slot)
inline constexpr vaddr chars_ride_update = 0x1502F3C8;
inline constexpr vaddr char_prev_matrices_save = 0x1502F948;   // (character)
inline constexpr vaddr attachments_update = 0x15030468;
inline constexpr vaddr char_draw_attachments = 0x15030F94;     // (dl, character, view, flag) -> dl
inline constexpr vaddr attachments_draw_pass = 0x15030E08;     // (dl, view, kind) -> dl
inline constexpr vaddr func_15033FE0 = 0x15033FE0;             // (offset list, slot): joint channel offsets
inline constexpr vaddr char_pose_post_adjust = 0x150345E4;     // (slot)
inline constexpr vaddr player_band_draw = 0x150368C4;          // (dl, slot, view) -> dl
inline constexpr vaddr char_head_points_update = 0x1503A08C;   // (character)
inline constexpr vaddr func_1503A830 = 0x1503A830;             // (character): look texture offsets
inline constexpr vaddr char_parts_update = 0x1503DF48;         // (slot)

// Character core.
inline constexpr vaddr char_nth_child = 0x15072208;            // (character, n) -> record or 0

} // namespace game::chardraw_at
