#pragma once
// How visible a character is: a master alpha with prioritised fades, a
// per-view hide and show for up to four player views, and once a frame the
// fade step and the activity decision that lets far or unseen characters
// cost almost nothing.
#include "game/kit.h"

namespace game {

namespace visibility_data {
inline constexpr uint32_t max_views = 4;
inline constexpr uint8_t view_step = 50;       // view alpha change per frame
inline constexpr uint8_t fade_speed = 32;      // commands 4 and 5
inline constexpr uint8_t slow_fade_speed = 8;  // command 6
inline constexpr vaddr view_matrices = 0x800D9C10;  // 64 bytes per view
inline constexpr vaddr activity_far_limit = 0x80099694;  // float, game data
inline constexpr uint32_t placement_radius = 0x2A;  // RoomPlacement u16: activation radius
} // namespace visibility_data

// Fade commands.
namespace fade {
inline constexpr uint8_t set_now = 1;
inline constexpr uint8_t to_level = 2;
inline constexpr uint8_t in = 4;
inline constexpr uint8_t out_and_respawn = 5;  // removed with its placement freed
inline constexpr uint8_t out_and_remove = 6;
inline constexpr uint8_t hide_in_view = 8;
inline constexpr uint8_t show_in_view = 9;
inline constexpr uint8_t next_view_change_now = 10;
} // namespace fade

GAME_ROUTINE(char_fade, 0x1506160C, void(Out character, uint8_t command, uint8_t level, uint8_t speed, uint8_t view));
// -> alpha
GAME_ROUTINE(char_view_alpha, 0x1506196C, uint32_t(Ptr character, uint32_t view));
GAME_ROUTINE(char_visibility_reset, 0x150615DC, void(Out character));
GAME_ROUTINE(chars_activity_update, 0x150619A8, void());
// May remove it.
GAME_ROUTINE(char_fade_update, 0x150617BC, void(Out character));
// -> 1 active, 0 not
GAME_ROUTINE(char_activity_test, 0x150623F4, uint32_t(Ptr character));

} // namespace game
