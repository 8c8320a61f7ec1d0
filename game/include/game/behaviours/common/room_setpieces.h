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

GAME_ROUTINE(room_sound_pairs_setup, 0x1500E890, void());
GAME_ROUTINE(room_setpiece_region_start, 0x1500E8C0, uint32_t());
GAME_ROUTINE(setpiece_pair_start_a, 0x1500EAA0, void());
GAME_ROUTINE(room_hook_empty_b, 0x1500EB20, void());
GAME_ROUTINE(room_setpiece_markers_start, 0x1500EF20, void());
GAME_ROUTINE(setpiece_pair_start_b, 0x1500F210, void());
GAME_ROUTINE(room_setpiece_six_effects, 0x15010110, void());
GAME_ROUTINE(setpiece_pair_start_c, 0x15010240, void());
GAME_ROUTINE(room_flags_reset_a, 0x150104F0, uint32_t());
GAME_ROUTINE(room_state_bytes_reset, 0x15010600, void());
GAME_ROUTINE(room_effect_hook_c_set, 0x15010680, void());
GAME_ROUTINE(room_effect_hook_a_set, 0x150106B0, void());
GAME_ROUTINE(room_dbobj_vertex_effects, 0x15010780, void());
GAME_ROUTINE(room_dbobj_vertex_effect_hook, 0x15010880, uint32_t());
GAME_ROUTINE(room_effect_and_object_53, 0x150109D0, void());
// (character)
GAME_ROUTINE(char_follow_light_object, 0x15010538, uint32_t(Ptr character));
// (entity) -> 1
GAME_ROUTINE(entity_setup_region_object_89, 0x150106D0, uint32_t(Ptr entity));
GAME_ROUTINE(setpiece_quartet_start, 0x15010FB0, uint32_t());
GAME_ROUTINE(room_ambient_sounds_start, 0x15011170, uint32_t());
GAME_ROUTINE(room_sound_fx_setup, 0x15011330, void());
GAME_ROUTINE(room_clear_colour_setup, 0x15011360, void());
// (a, b, c, d)
GAME_ROUTINE(delayed_event_spawn, 0x15011B00, void(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3));
GAME_ROUTINE(room_switch_event, 0x15011B94, uint32_t());
GAME_ROUTINE(effect_block_reset, 0x15011CA0, void());
GAME_ROUTINE(room_object_30, 0x150120B0, uint32_t());

} // namespace game
