#pragma once
// Fixed steps of a room's entry that each put one piece of per-room state
// into a known value: the asset use counts, the room's effect variant, the
// per-view screen-space projections, the room's class-29 list and a few
// cleared bytes; two empty table fillers.
#include "game/kit.h"

namespace game {

namespace room_startup_data {
inline constexpr uint32_t cleared_asset_counts = 483;   // assets 0..482; higher counts stay
inline constexpr vaddr viewport_ortho_mtx = 0x800DCC10;  // FixedMatrix per view
inline constexpr uint32_t matrix_size = 64;
inline constexpr vaddr ortho_far = 0x80096560;           // float, game data
inline constexpr vaddr room_class29_object = 0x80088750; // word: the object or 0
inline constexpr vaddr lamp_states = 0x800BE500;     // 5 bytes of later behaviours
inline constexpr uint32_t lamp_state_count = 5;
// The variant: 2 in these rooms, 6 in room 40, 5 elsewhere.
inline constexpr uint32_t variant_2_rooms[] = {0, 44, 55};
inline constexpr uint32_t variant_6_room = 40;
} // namespace room_startup_data

GAME_ROUTINE(asset_refcounts_clear, 0x15012F90, void());
// -> the room's effect variant (2, 5 or 6).
GAME_ROUTINE(room_effect_variant_pick, 0x15012720, uint32_t());
// One orthographic projection per view, sized to the view.
GAME_ROUTINE(viewport_ortho_setup, 0x15012370, void());
GAME_ROUTINE(room_class29_object_create, 0x15012470, void());
GAME_ROUTINE(room_flag_bytes_clear, 0x15011C40, void());
GAME_ROUTINE(room_effect_block_reset, 0x15011D40, void());
GAME_ROUTINE(empty_routine_a, 0x150102C0, void());
GAME_ROUTINE(empty_routine_b, 0x150106A0, void());

} // namespace game
