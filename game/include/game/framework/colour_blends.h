#pragma once
// Room lighting changes by recolouring vertices: a colour group's items list
// vertices with target colours, and a blend moves each listed vertex from its
// base colour toward its target in the vertex buffer the next frame draws.
#include "game/kit.h"

namespace game {

namespace colour_groups {
inline constexpr vaddr item_counts = 0x800B0E34;     // word -> byte per group
inline constexpr vaddr items = 0x800B0E30;           // word -> word per group -> 12-byte items
inline constexpr vaddr level_vertices = 0x800B0E10;  // word: the level geometry's vertex buffer
inline constexpr vaddr base_colours = 0x800BE510;    // word -> 3 bytes per vertex
inline constexpr vaddr object_first_colour = 0x800BE524;  // word -> u16 per DbObject
inline constexpr vaddr saved_colours = 0x800BE520;   // word -> per group -> per item -> 3 bytes per vertex
inline constexpr uint32_t level_flags = 0x21;        // byte of the level info header
inline constexpr uint8_t level_has_groups = 0x01, objects_have_groups = 0x02, from_saved = 0x04;
inline constexpr uint32_t all_items = 0xFF;
} // namespace colour_groups

// Mode 0 level, 1 object; blend 0..256; item 0xFF: all.
GAME_ROUTINE(dbobj_group_draw_impl, 0x151739B0, void(uint32_t group, uint32_t mode, uint32_t blend, uint32_t item, uint32_t object));
GAME_ROUTINE(level_group_draw, 0x15173C60, void(uint32_t blend, uint32_t item));
GAME_ROUTINE(dbobj_draw_group, 0x15173C90, void(uint32_t blend, uint32_t item, uint32_t id));

} // namespace game
