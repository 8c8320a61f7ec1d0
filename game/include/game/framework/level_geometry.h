#pragma once
// A room's static geometry: the downloaded table of geometry groups, their
// offsets turned into pointers, the first four groups published (group 0
// the main geometry, group 3 the second collision layer) with drawable
// display lists and loaded textures, and the level's preloaded graphics.
#include "game/kit.h"

namespace game {

namespace level_geometry {
inline constexpr vaddr group_table = 0x800B0E50;
inline constexpr vaddr group_count = 0x800B0E38;       // byte
inline constexpr vaddr group_links = 0x800B0E30;       // word per group
inline constexpr vaddr group_link_counts = 0x800B0E34; // byte per group
inline constexpr vaddr display_lists = 0x800B0E00;     // groups 0-3
inline constexpr vaddr vertex_bases = 0x800B0E10;
inline constexpr vaddr second_tables = 0x800B0E20;
inline constexpr vaddr vertex_counts = 0x800B0E40;
inline constexpr uint32_t published_groups = 4;
inline constexpr uint32_t vertex_start = 0x28;         // a group's vertices follow its header
inline constexpr uint32_t first_shared_room = 69;      // rooms from here take room 0's geometry
inline constexpr vaddr preload_lists = 0x80082B20;     // word per list, game data
} // namespace level_geometry

// Display-list commands the set-up relocates.
namespace dl_command {
inline constexpr uint8_t vertex = 0x01;
inline constexpr uint8_t move_memory = 0xDC;
inline constexpr uint8_t end = 0xDF;
inline constexpr uint8_t move_memory_index = 0x0E;
} // namespace dl_command

GAME_ROUTINE(level_geometry_load, 0x150031EC, void(uint32_t room));
GAME_ROUTINE(level_group_links_relocate, 0x15003120, void(uint32_t group, Out record, uint32_t offset));
GAME_ROUTINE(dl_relocate_group, 0x150049A4, void(Out list, uint32_t adjust, Ptr record));

} // namespace game
