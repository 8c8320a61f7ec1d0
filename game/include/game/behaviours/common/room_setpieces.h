#pragma once
// Room routines started through the game's tables: set-piece pairs on the
// level's display lists, region objects, positioned sounds, vertex effects on
// level objects, marker and event handler objects, effect hooks the hit
// effects call, and resets of room state bytes.
#include "game/kit.h"

namespace game {

namespace room_setpiece_data {
inline constexpr vaddr ambient_floats = 0x800DCD94;  // three floats, then the cycle angle
inline constexpr vaddr quartet_block = 0x800BE4F0;
inline constexpr vaddr quartet_region = 0x800D9A40;
inline constexpr vaddr sound_fx_amount = 0x80041FD8;
inline constexpr vaddr camera_records = 0x800DBFF0;
} // namespace room_setpiece_data

RECOMP_FUNC void room_sound_pairs_setup(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_setpiece_region_start(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void setpiece_pair_start_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_hook_empty_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_setpiece_markers_start(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void setpiece_pair_start_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_setpiece_six_effects(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void setpiece_pair_start_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_flags_reset_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_state_bytes_reset(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_effect_hook_c_set(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_effect_hook_a_set(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_dbobj_vertex_effects(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_dbobj_vertex_effect_hook(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_effect_and_object_53(uint8_t* rdram, recomp_context* ctx);
// (character)
RECOMP_FUNC void char_follow_light_object(uint8_t* rdram, recomp_context* ctx);
// (entity) -> 1
RECOMP_FUNC void entity_setup_region_object_89(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void setpiece_quartet_start(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_ambient_sounds_start(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_sound_fx_setup(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_clear_colour_setup(uint8_t* rdram, recomp_context* ctx);
// (a, b, c, d)
RECOMP_FUNC void delayed_event_spawn(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_switch_event(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void effect_block_reset(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_object_30(uint8_t* rdram, recomp_context* ctx);

} // namespace game
