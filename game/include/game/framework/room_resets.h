#pragma once
// Memory-layout values and per-room state outside the room's tables: the two
// frame display lists and their fill limit, the screen layout tables, the
// voice-stream player's state, the game-mode block and the HUD state.
#include "game/kit.h"

namespace game {

namespace room_resets {
inline constexpr vaddr frame_display_lists = 0x800BE9C8;  // one word per frame parity
inline constexpr vaddr frame_dl_limit = 0x800BEBA4;       // s32, commands
inline constexpr uint32_t default_list_commands = 8000;
inline constexpr uint32_t list_margin = 400;
inline constexpr vaddr voice_stream = 0x800E0D80;         // 160 bytes
inline constexpr uint32_t voice_stream_size = 160;
inline constexpr vaddr pan_gains = 0x8002BC10;            // 128 s16, game data
inline constexpr vaddr hud_projection = 0x800D23D0;       // FixedMatrix
inline constexpr vaddr hud_persp_norm = 0x800D2454;       // u16
inline constexpr vaddr hud_meter_pos_source = 0x8009DCB4; // 3 s16, game data
inline constexpr vaddr hud_far_plane = 0x800968B0;        // float, game data
} // namespace room_resets

GAME_ROUTINE(dl_pools_setup, 0x15015E80, void());
GAME_ROUTINE(screen_mode_setup, 0x15015FBC, void(int32_t width, int32_t height));
GAME_ROUTINE(voice_stream_setup, 0x15016170, void(Out heap));
GAME_ROUTINE(game_mode_block_clear, 0x15017498, void());
GAME_ROUTINE(hud_health_meter_init, 0x150175E0, void());
GAME_ROUTINE(hud_state_reset, 0x15017640, void());

} // namespace game
