#pragma once
// The match, race and HUD command dispatchers that scripts reach through the
// dispatcher tables: (code, sub-command, argument block) -> result; argument
// word n (n >= 1) stands at block + 4 + 4n.
#include "game/kit.h"

namespace game {

namespace match_commands {
inline constexpr uint32_t command_count = 27, query_count = 22;
inline constexpr vaddr smooth_value = 0x800D2FD8;     // float[6]
inline constexpr vaddr smooth_velocity = 0x800D2FC0;  // float[6]
inline constexpr uint32_t smooth_count = 6;
inline constexpr vaddr hud_clock_value = 0x800D2450;  // s32
inline constexpr vaddr game_option_bits = 0x8008FDBC; // u16
inline constexpr vaddr bot_level = 0x800E0BD0;        // s8
inline constexpr vaddr setup_bytes = 0x800E0BE0;      // s8[8]
inline constexpr vaddr countdown_format = 0x8009F300; // game data
} // namespace match_commands

GAME_ROUTINE(script_command_misc, 0x1509DFC4, int32_t(uint32_t code, int32_t sub, Ptr block));
GAME_ROUTINE(func_1509E3DC, 0x1509E3DC, int32_t(uint32_t code, int32_t sub, Ptr block));

} // namespace game
