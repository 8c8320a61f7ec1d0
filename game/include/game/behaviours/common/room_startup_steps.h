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

RECOMP_FUNC void asset_refcounts_clear(uint8_t* rdram, recomp_context* ctx);
// () -> v0 the room's effect variant (2, 5 or 6).
RECOMP_FUNC void room_effect_variant_pick(uint8_t* rdram, recomp_context* ctx);
// One orthographic projection per view, sized to the view.
RECOMP_FUNC void viewport_ortho_setup(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_class29_object_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_flag_bytes_clear(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_effect_block_reset(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void empty_routine_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void empty_routine_b(uint8_t* rdram, recomp_context* ctx);

} // namespace game
