#pragma once
// A room change: the start of a game in a room, and the transition set-up
// that frees the old room's memory and builds the new room step by step.
#include "game/kit.h"

namespace game {

namespace room_state {
inline constexpr vaddr pending_room = 0x800BE9F4;
inline constexpr vaddr previous_room = 0x800BE9F8;
inline constexpr vaddr room_entry_frame = 0x800BE9B4;     // byte: 2 after a game start, 1 after a transition
inline constexpr vaddr mp_room_flag = 0x800BE616;         // byte: the room is a multiplayer arena
inline constexpr vaddr game_mode = 0x800D2138;            // first word of the 524-byte game-mode block
inline constexpr uint32_t game_mode_block_size = 524;
inline constexpr vaddr active_player_mask = 0x800D2340;   // u16
inline constexpr vaddr mode_views = 0x80087280;           // s8 per game mode, game data
inline constexpr vaddr pending_entrance = 0x800DD2C0;     // byte per player slot
inline constexpr vaddr restart_pending = 0x800D18A8;      // byte
inline constexpr vaddr resume_room = 0x800BE3DF;          // s8
inline constexpr vaddr resume_entrance = 0x800BE3E0;      // byte
inline constexpr vaddr framebuffer_clear_request = 0x800BE9ED;
inline constexpr vaddr rumble_probe_request = 0x800BE938;
inline constexpr vaddr frame_time_history_pos = 0x800BE619;
inline constexpr vaddr frame_time_history_fill = 0x800BE61A;
inline constexpr vaddr time_divisor = 0x800BEA0C;
inline constexpr vaddr task_progress_bits = 0x800D2E4C;   // word: the progress bit set
inline constexpr vaddr player_count = 0x8008FD8C;         // s8, set by the front end
inline constexpr vaddr mp_player_count = 0x8008FD90;      // s8
inline constexpr vaddr frontend_screen = 0x800E0B94;      // byte
inline constexpr vaddr frontend_entrance = 0x800E0BD1;    // byte
inline constexpr vaddr start_mode = 0x800E0B99;           // byte
inline constexpr vaddr transition_mode = 0x800DDE38;      // byte
inline constexpr vaddr motor_stop_request = 0x800E0A00;   // byte
inline constexpr vaddr audio_flush_request = 0x8003E384;  // word
inline constexpr vaddr halo_count = 0x800DC9F0;
inline constexpr vaddr trail_pair_delay = 0x800E0920;
inline constexpr vaddr level_exit_request = 0x800D2E43;   // byte
inline constexpr vaddr stats_op9_value = 0x800BE3E4;      // word
inline constexpr vaddr hud_health_target = 0x800D2456;    // byte, then the shown value
} // namespace room_state

// Starts a game in the room.
GAME_ROUTINE(room_change, 0x15007A70, void(int16_t mode, int16_t mask, int16_t room));
// The transition set-up: builds pending_room.
GAME_ROUTINE(func_15007B3C, 0x15007B3C, void());
GAME_ROUTINE(room_lists_clear, 0x150081E4, void());
GAME_ROUTINE(entry_request_clear, 0x15008230, void());
GAME_ROUTINE(player_ref_reset, 0x15008A10, void());
// -> 1: a room region object from a placed record.
GAME_ROUTINE(region_object_from_record, 0x15008BF0, uint32_t(Out record));

} // namespace game
