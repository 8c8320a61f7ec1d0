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

// (passed on)
RECOMP_FUNC void fog_presets_init(uint8_t* rdram, recomp_context* ctx);
// (code A, code B, passed on, t 0..4096, sp: destination entry or -1)
RECOMP_FUNC void fog_blend(uint8_t* rdram, recomp_context* ctx);
// (unused) -> the level's preset, -1 none
RECOMP_FUNC void room_env_preset(uint8_t* rdram, recomp_context* ctx);
// (passed on)
RECOMP_FUNC void room_environment_update(uint8_t* rdram, recomp_context* ctx);
// (list, room, view) -> list
RECOMP_FUNC void room_draw_hook_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void scene_draw_hook(uint8_t* rdram, recomp_context* ctx);
// (unused) -> 1 when camera 0's eye is above the level's height limit
RECOMP_FUNC void camera_above_level_limit(uint8_t* rdram, recomp_context* ctx);
// (room, argument of the level's frame routine)
RECOMP_FUNC void scene_frame_hooks(uint8_t* rdram, recomp_context* ctx);
// (period, frames)
RECOMP_FUNC void shared_anim_counter_step(uint8_t* rdram, recomp_context* ctx);
// (record)
RECOMP_FUNC void scroll_fade_step(uint8_t* rdram, recomp_context* ctx);

} // namespace game
