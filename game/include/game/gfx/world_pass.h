#pragma once
// A view's world: the view preamble, look-at and light records, the level
// colour tint, the room's texture bindings, the visible part of the room's
// main geometry list and its second and third lists, and the view's light
// set. Also the per-view level tint and its pulse.
#include "game/kit.h"

namespace game {

namespace world_pass_state {
inline constexpr vaddr level_prim_colours = 0x800D9B68;   // 3 bytes per view
inline constexpr vaddr level_env_colours = 0x800D9B78;
inline constexpr vaddr colour_pulse_phases = 0x800D9E70;  // u16, 6 bytes per view
inline constexpr vaddr colour_pulse_speeds = 0x800D9E88;  // 3 bytes per view
inline constexpr vaddr colour_pulse_depths = 0x800D9E98;
inline constexpr vaddr colour_pulse_levels = 0x800D9EA8;
inline constexpr vaddr colour_pulse_default_target = 0x800D9EB4;
inline constexpr vaddr colour_pulse_targets = 0x800D9EB8;
inline constexpr vaddr cutscene_world_hidden = 0x800C3662;
inline constexpr vaddr col_trees_ready = 0x800DBE62;
inline constexpr vaddr view_ambient_records = 0x800D9BD0;  // 16 per view, 8 per parity
inline constexpr vaddr view_light_sets = 0x800D9E10;       // word per view
inline constexpr vaddr view_light_set_size = 0x800D9E20;   // byte
inline constexpr vaddr light_cache_byte = 0x800D9E21;
inline constexpr vaddr light_cache_block = 0x800D9E28;
inline constexpr vaddr room_geometry_lists = 0x800B0E00;   // word per block
inline constexpr vaddr view_matrices = 0x800D9C10;         // 64 bytes per view
inline constexpr vaddr ambient_color_changed = 0x800DCD7C;
inline constexpr uint32_t no_geometry_room = 5;
inline constexpr uint32_t texture_scroll_room = 53;
} // namespace world_pass_state

GAME_ROUTINE(func_1510B9D0, 0x1510B9D0, Ptr(Out list, int16_t view));
GAME_ROUTINE(level_colour_pulse, 0x1510CB10, void(uint32_t view));
GAME_ROUTINE(gfx_level_colours, 0x1510CDB8, Ptr(Out list, uint32_t prim_alpha, uint32_t env_alpha, uint32_t view));

} // namespace game
