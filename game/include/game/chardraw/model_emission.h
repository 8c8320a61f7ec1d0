#pragma once
// One posed character into display-list commands for one view and draw
// mode: its type made ready, its joint matrices and its copy of the model
// bound to segments 3 and 1, render mode, culling and lighting, the light
// set, then each visible part with the level's colours, the distance fog
// and the character's tint. Also the values that feed the colours, the
// texture-scroll tiles and the per-type keep-alive countdown.
#include "game/kit.h"

namespace game {

namespace emission_data {
inline constexpr vaddr level_prim_colours = 0x800D9B68;   // 3 bytes per view
inline constexpr vaddr level_env_colours = 0x800D9B78;    // 3 bytes per view
inline constexpr vaddr level_fog_colour = 0x800DD2E4;     // 3 bytes
inline constexpr vaddr level_fog_range = 0x800DD2E8;      // 2 x u16: start, end
inline constexpr vaddr world_clip_matrices = 0x800D2CA8;  // 64 bytes per view
inline constexpr vaddr view_depth_near = 0x800D9B1C;      // float
inline constexpr vaddr view_depth_far = 0x800D9B20;       // float
inline constexpr vaddr ambient_changed = 0x800DCD7C;      // word
inline constexpr vaddr light_flag = 0x800D9900;           // byte
inline constexpr vaddr light_argument = 0x800D9E28;
inline constexpr vaddr char_identity_matrix = 0x800C3E98; // 64 bytes, fixed point
inline constexpr vaddr opaque_mode_list = 0x80083140;     // game data display lists
inline constexpr vaddr translucent_mode_list = 0x80082FC0;
inline constexpr vaddr alternate_mode_list = 0x800832C0;  // modes 3 and 5
inline constexpr vaddr setup_list = 0x80084160;
inline constexpr vaddr restore_list = 0x80084190;
inline constexpr vaddr fog_near_default = 0x80096DE8;     // floats, game data
inline constexpr vaddr fog_far_default = 0x80096DEC;
inline constexpr vaddr fog_scale = 0x80096DF0;
inline constexpr vaddr fog_w_default = 0x80096DF4;
inline constexpr vaddr preload_flag = 0x80038080;         // byte
inline constexpr uint32_t level_fog_flag = 0x3E;          // level info u16: the level has distance fog
inline constexpr uint32_t placement_keep_alive = 0x2E;    // placement byte: seconds of keep-alive
} // namespace emission_data

// Draw modes.
namespace draw_mode {
inline constexpr uint32_t mirrored = 0, opaque = 1, translucent = 2, alternate = 3, afterimage = 4, list_entry = 5,
                          overlay = 6;
} // namespace draw_mode

GAME_ROUTINE(char_draw_model, 0x1502CCFC, Ptr(Out dl, uint32_t slot, int16_t view, Ptr matrices, uint8_t alpha, Ptr values, uint32_t mode, uint32_t setup));
GAME_ROUTINE(char_draw_colours, 0x1502CC34, void(Ptr character, uint32_t view, uint32_t not_read_a, Ptr values, OutTo<uint32_t> prim_red, OutTo<uint32_t> prim_green, OutTo<uint32_t> prim_blue, OutTo<uint32_t> env_red, OutTo<uint32_t> env_green, OutTo<uint32_t> env_blue, OutTo<uint32_t> fog_red, OutTo<uint32_t> fog_green, OutTo<uint32_t> fog_blue, OutTo<uint32_t> fog_alpha));
// Words 0..2.
GAME_ROUTINE(char_light_shade, 0x1502D54C, void(uint32_t slot, OutTo<uint32_t[4]> values));
// Word 3, 255 no fog.
GAME_ROUTINE(char_fog_level, 0x1502D630, void(Ptr character, OutTo<uint32_t[4]> values, int16_t view));
GAME_ROUTINE(char_texture_scroll_tiles, 0x1502F9FC, Ptr(Out dl, uint32_t slot));
GAME_ROUTINE(char_type_keep_alive, 0x1502FD70, void(Ptr character));

} // namespace game
