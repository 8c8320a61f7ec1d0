#pragma once
// Loading a room's contents: the character placements (player templates
// first, then the room's own) with the players' choices, the per-placement
// scripts, the level entity table, the level-object groups and the room's
// record list.
#include "game/characters/placements.h"
#include "game/kit.h"

namespace game {

namespace room_data {
inline constexpr vaddr placement_table = 0x800D20FC;      // RoomPlacement records
inline constexpr vaddr placement_count = 0x800D2100;      // byte
inline constexpr vaddr template_count = 0x800D2101;       // byte
inline constexpr vaddr placement_script_ptrs = 0x800D2104;
inline constexpr vaddr placement_kinds = 0x800D2108;
inline constexpr vaddr placement_alive = 0x800D210C;
inline constexpr vaddr placement_words = 0x800D2110;
inline constexpr vaddr placement_spare_word = 0x800D1548;
inline constexpr uint32_t templates_rom = 0x1A33F0;        // 5 records
inline constexpr uint32_t arena_templates_rom = 0x1A34E0;  // 16 records
inline constexpr uint32_t arena_templates_end = 0x1A37E0;
inline constexpr vaddr choice_scales = 0x80096800;         // two floats, game data
inline constexpr vaddr entity_count = 0x800D3094;
inline constexpr vaddr entities = 0x800D3098;
inline constexpr uint32_t entity_size = 52;
inline constexpr vaddr entity_start_list = 0x800D3270;
inline constexpr vaddr entity_start_count = 0x800D3274;
inline constexpr vaddr entity_masks = 0x800D30F0;           // 384 bytes
inline constexpr vaddr remembered_entities = 0x800D30D0;    // 32 bytes
inline constexpr vaddr dbobj_groups = 0x800D23C0;
inline constexpr vaddr dbobj_group_records = 0x80087380;
inline constexpr uint32_t dbobj_group_size = 24;
inline constexpr vaddr room_record_list = 0x800D18B0;
} // namespace room_data

// Byte offsets in a 48-byte RoomPlacement.
namespace placement {
inline constexpr uint32_t absent = 0x02;
inline constexpr uint32_t sub_kind = 0x03;
inline constexpr uint32_t type = 0x04;
inline constexpr uint32_t pos = 0x06;        // 3 s16
inline constexpr uint32_t facing = 0x0C;
inline constexpr uint32_t param_0d = 0x0D;
inline constexpr uint32_t flag_0e = 0x0E;
inline constexpr uint32_t param_10 = 0x10;
inline constexpr uint32_t flags = 0x18;
inline constexpr uint32_t scale = 0x20;      // 2 floats
inline constexpr uint32_t id = 0x28;
} // namespace placement

GAME_ROUTINE(func_150169A0, 0x150169A0, void(int32_t room));
GAME_ROUTINE(placement_scripts_load, 0x15017114, void(uint32_t room));
GAME_ROUTINE(level_entities_load, 0x15017930, void(uint32_t room));
GAME_ROUTINE(dbobj_groups_load, 0x15017578, void(uint32_t room));
// Adds n to every kind-2 reference of the groups.
GAME_ROUTINE(dbobj_groups_rebase, 0x150174C0, void(int32_t n));
GAME_ROUTINE(room_record_list_load, 0x150163D0, void(uint32_t room));

} // namespace game
