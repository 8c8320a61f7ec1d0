#pragma once
// The set-up handlers a room entry hands its level entities to, one per
// entity kind through game-data tables. Every handler takes (entity) and
// answers 1. Most first set the entity's set-up bit; the handlers here
// pass the entity on to a second table or an effect creator, or note it in
// a registry later behaviours consult.
#include "game/kit.h"

namespace game {

namespace level_entity_setup {
inline constexpr uint8_t set_up_bit = 0x04;  // in the entity's flag byte (+0x16)
// Second-level handler tables (game data).
inline constexpr vaddr subkind_handlers = 0x80082ECC;  // by the sub-kind byte
inline constexpr uint32_t subkind_count = 23;          // the next table follows 23 words on
inline constexpr vaddr param_handlers = 0x80082F28;    // (entity, rate f32 in a1) by word +0x18
inline constexpr uint32_t param_count = 6;
// Game-data floats.
inline constexpr vaddr param_rate_scale = 0x80096650;
inline constexpr vaddr lit_prop_scale = 0x8009667C;
// Globals the handlers test.
inline constexpr vaddr current_room = 0x800BE9F0;           // word
inline constexpr vaddr last_view_index = 0x80082FA0;        // word: 2 or more for three or four views
inline constexpr vaddr task_progress_bits = 0x800D2E4C;     // word: the script progress bit set
inline constexpr vaddr cutscene_flag = 0x800C35EA;          // byte
inline constexpr vaddr cutscene_mode = 0x800C35E8;          // byte: the first player's entry
inline constexpr uint32_t finale_room = 19;                 // with progress bit 138 set, nothing starts
inline constexpr uint32_t finale_bit_byte = 0x11, finale_bit_mask = 0x04;  // progress bit 138
} // namespace level_entity_setup

// The registries (console globals), cleared or overwritten room by room.
namespace entity_registries {
inline constexpr vaddr slot6_entities = 0x800E0900;  // six entity pointers
inline constexpr uint32_t slot6_count = 6;
inline constexpr vaddr pair_entities = 0x800D9A20;   // two entity pointers
// The area list is the spawn-region list (spawn_regions::list, ::total).
} // namespace entity_registries

GAME_ROUTINE(entity_setup_handler_17, 0x1501374C, uint32_t(Out entity));
// Sub-kinds of 23 or more are beyond the table and call nothing.
GAME_ROUTINE(entity_setup_by_subkind, 0x1501396C, uint32_t(Ptr entity));
GAME_ROUTINE(entity_setup_by_param, 0x15013C38, uint32_t(Out entity));
GAME_ROUTINE(entity_setup_region_lit_effect, 0x15013D38, uint32_t(Out entity));
GAME_ROUTINE(entity_setup_lit_prop, 0x15014144, uint32_t(Ptr entity));
GAME_ROUTINE(entity_register_slot6, 0x15014004, uint32_t(Ptr entity));
GAME_ROUTINE(entity_register_pair, 0x15014040, uint32_t(Out entity));
GAME_ROUTINE(entity_area_list_add, 0x150150A4, uint32_t(Ptr entity));

} // namespace game
