#pragma once
// The script and game control commands: scripts finish tasks, start and
// stop scripts, change rooms, fade the screens, hand over to the front end
// and ask about the game's state. The command code is the id of the script
// concerned, which is also its task number.
#include "game/kit.h"

namespace game {

namespace control_commands {
inline constexpr vaddr game_flag_bits = 0x800D2E60;       // 72 bits
inline constexpr uint32_t game_flag_count = 72;
inline constexpr vaddr task_done_skip = 0x80087411;       // u8 game data: a one-shot skip of command 1
inline constexpr vaddr script_timing_marks = 0x800D3000;  // u32[2]
inline constexpr vaddr transition_mode = 0x800DDE38;      // u8
inline constexpr vaddr player_action_bits = 0x800E9D00;   // u32
inline constexpr vaddr character_flag_words = 0x800D2120; // u32[2]
inline constexpr vaddr last_view_index = 0x80082FA0;      // s32: highest viewport number
inline constexpr vaddr next_room = 0x800BE3DF;            // s8
inline constexpr vaddr next_entrance = 0x800BE3E0;        // u8
inline constexpr vaddr previous_room = 0x800BE9F8;        // s32
inline constexpr vaddr participant_count = 0x8008FD8C;    // s8
inline constexpr vaddr human_player_count = 0x8008FD90;   // s8
inline constexpr vaddr player_setup_bytes = 0x80087270;   // s8 per player: 10 not in play
inline constexpr vaddr players_out = 0x800D18A0;          // u16
inline constexpr vaddr pad_pressed = 0x800BE930;          // u16 per controller
inline constexpr vaddr pad_records = 0x800BE918;          // 6 bytes per controller: u16 held first
inline constexpr uint32_t controller_count = 4;
inline constexpr vaddr frontend_screen = 0x800E0B94;      // u8
inline constexpr vaddr frontend_setup_byte = 0x800E0BB1;  // s8
inline constexpr vaddr frontend_return_flag = 0x800D2E40; // u8
inline constexpr vaddr text_format = 0x8009F4A0;          // game data: command 22's format
inline constexpr uint32_t max_weights = 32;               // the weighted choice's limit
} // namespace control_commands

// -> per command.
GAME_ROUTINE(func_1509F850, 0x1509F850, int32_t(uint32_t code, int32_t sub, Ptr block));
// -> the answer.
GAME_ROUTINE(func_1509FE0C, 0x1509FE0C, int32_t(uint32_t code, int32_t sub, Ptr block));

} // namespace game
