#pragma once
// The room's vertex colours as the level was built, taken at room start so
// that light groups can later blend every listed vertex between this base
// and a target colour; and the environment colours of the level's first
// display list.
#include "game/kit.h"

namespace game {

// The buffers' words are colour_groups' (game/framework/colour_blends.h):
// base_colours (four set starts, the first also the buffer's base),
// saved_colours (per light group) and object_first_colour (per DbObject).
namespace colour_snapshot {
inline constexpr vaddr captured_count = 0x800BE528;   // u16: colours in the buffer so far
inline constexpr vaddr env_colours = 0x800BE530;      // 3 bytes per recorded command
inline constexpr vaddr env_command_index = 0x800BE550; // u16 per recorded command
inline constexpr vaddr env_count = 0x800BE564;        // byte
inline constexpr uint32_t env_capacity = 10;          // the index table ends at the count
inline constexpr uint32_t vertex_size = 16, vertex_colour = 0x0C;
inline constexpr uint16_t no_vertices = 0xFFFF;
// A light group's record.
inline constexpr uint32_t group_record_size = 12;
inline constexpr uint32_t record_targets = 0x00, record_indexes = 0x04, record_count = 0x08;
inline constexpr uint8_t set_env_colour = 0xFB, end_list = 0xDF;
} // namespace colour_snapshot

GAME_ROUTINE(level_vertex_colors_snapshot, 0x150127B0, void());
// Each vertex's red, green and blue appended.
GAME_ROUTINE(vertex_colours_capture, 0x15012C84, void(Ptr vertices, uint32_t count));
// The environment-colour commands of the list itself, not of lists it calls.
GAME_ROUTINE(dl_env_colours_capture, 0x15012ED8, void(Ptr list));

} // namespace game
