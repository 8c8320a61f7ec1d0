#pragma once
// Per-frame scene settings from the level information: the fog and view
// presets and the frame's environment record, the level's own frame and draw
// routines, the backdrop colour, and two small steps object behaviours share.
#include "game/kit.h"

namespace game {

namespace scene_state {
inline constexpr vaddr fog_presets = 0x8008CC70;     // 16 bytes per preset, game data
inline constexpr uint32_t fog_preset_count = 9;      // up to the level routine tables
inline constexpr vaddr env_current = 0x800DD2E4;
inline constexpr vaddr env_blend_factor = 0x800DD2F0;
inline constexpr vaddr level_names_preset = 0x800DD2E0;
inline constexpr vaddr level_frame_routines = 0x8008CD04;  // word per index, game data
inline constexpr vaddr level_draw_routines = 0x8008CD74;
inline constexpr vaddr level_draw_routines_b = 0x8008CD7C;
inline constexpr vaddr level_info_header = 0x800B0DF0;
inline constexpr vaddr backdrop_colour = 0x800DBEA8;
inline constexpr vaddr hook_matrix = 0x80089470;
inline constexpr vaddr tile_offset_args = 0x800B0E00;      // two words
inline constexpr vaddr mp_room_flag = 0x800BE616;
inline constexpr vaddr glyph_phase = 0x800CBD4E;           // u16
inline constexpr vaddr shared_anim_ticks = 0x800DD406;
inline constexpr vaddr shared_anim_frame = 0x800DD405;

// Level information fields read here.
inline constexpr uint32_t info_far = 0x00;
inline constexpr uint32_t info_near = 0x02;
inline constexpr uint32_t info_colour = 0x05;
inline constexpr uint32_t info_frame_routine = 0x0B;
inline constexpr uint32_t info_draw_routine = 0x0C;
inline constexpr uint32_t info_draw_routine_b = 0x0D;
inline constexpr uint32_t info_height_limited = 0x14;
inline constexpr uint32_t info_height_limit = 0x16;
inline constexpr uint32_t info_fog_params = 0x3A;          // four u16
inline constexpr uint32_t info_fog_colour = 0x42;          // four bytes
inline constexpr uint32_t info_preset = 0x46;              // s8, -1 none

// Preset codes that stand for other entries.
inline constexpr uint32_t code_entry1 = 0x7C;
inline constexpr uint32_t code_entry2 = 0x7D;
inline constexpr uint32_t code_level = 0x7E;
inline constexpr uint32_t code_entry2_b = 0x7F;
inline constexpr int32_t to_current = -1;
} // namespace scene_state

GAME_ROUTINE(fog_presets_init, 0x151732E0, void(uint32_t passed));
// blend 0..4096; destination -1: the current fog record, else a preset entry.
GAME_ROUTINE(fog_blend, 0x151733E4, void(uint32_t code_a, uint32_t code_b, uint32_t passed, uint32_t blend, int32_t destination));
// -> the level's preset, -1 none.
GAME_ROUTINE(room_env_preset, 0x15173994, int32_t(uint32_t not_read_a));
GAME_ROUTINE(room_environment_update, 0x151738C4, void(uint32_t passed));
GAME_ROUTINE(room_draw_hook_b, 0x15174B48, Ptr(Out list, uint32_t not_read_a, int16_t view));
GAME_ROUTINE(scene_draw_hook, 0x15174AA4, Ptr(Out list, uint32_t not_read_a, uint32_t view));
// -> 1 when camera 0's eye is above the level's height limit.
GAME_ROUTINE(camera_above_level_limit, 0x15178E50, uint32_t(uint32_t not_read_a));
// argument: handed to the level's frame routine.
GAME_ROUTINE(scene_frame_hooks, 0x151749F8, void(uint32_t not_read_a, uint32_t argument));
GAME_ROUTINE(shared_anim_counter_step, 0x151749A0, void(uint32_t period, uint32_t frames));
GAME_ROUTINE(scroll_fade_step, 0x15174920, void(Out record));

} // namespace game
