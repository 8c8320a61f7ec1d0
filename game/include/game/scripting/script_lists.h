#pragma once
// The loaded scripts: one heap block each (image, then its zeroed data block),
// kept in a list sorted by id, and the passes that run their five entry
// points: 0 at load, 1 at start and room entry, 2 every frame, 3 at unload,
// 4 once their task is done. Also the task pass of a room and the autosave
// request made when progress changes.
#include "game/kit.h"

namespace game {

namespace script_lists {
inline constexpr vaddr script_list = 0x800D2F48;       // u16 count, then first and last
inline constexpr vaddr list_first = 0x800D2F4C;
inline constexpr vaddr list_last = 0x800D2F50;
inline constexpr vaddr room_script_count = 0x800D2F3C; // u8
inline constexpr vaddr room_script_ids = 0x800D2F40;   // word: u16 ids
inline constexpr vaddr script_current_id = 0x800D2E48;
inline constexpr vaddr task_pass_request = 0x800D2F58;
inline constexpr vaddr autosave_pending = 0x800D2E43;  // u8
inline constexpr vaddr autosave_blocked = 0x800D2E44;  // u8
inline constexpr vaddr progress_flags = 0x800D2E68;    // u8: bit 3 read by the progress command
inline constexpr vaddr progress_command_request = 0x800D2E69;
inline constexpr vaddr current_room = 0x800BE9F0;
inline constexpr vaddr pending_room = 0x800BE9F4;
inline constexpr vaddr resume_room = 0x800BE3DF;       // u8 the players' room transfer reads
inline constexpr vaddr pending_entry = 0x800C35C4;     // u8: no save while set
inline constexpr vaddr save_slot = 0x8008FDA8;         // s8
inline constexpr vaddr multiplayer_mode = 0x800BE616;
inline constexpr uint32_t asset_dir = 0x14;            // scripts' asset directory
// Flag bits of the header's first halfword.
inline constexpr uint16_t no_room_entry = 0x0400;
inline constexpr uint16_t keep_data = 0x0800;
inline constexpr uint16_t room_bound = 0x1000;
inline constexpr uint16_t room_local = 0x2000;
inline constexpr uint16_t start_flag = 0x4000;
inline constexpr uint16_t finished = 0x8000;
// Task state bytes as the passes set them.
inline constexpr uint8_t state_unloaded = 0;
inline constexpr uint8_t state_ran = 1;
inline constexpr uint8_t state_away = 2;
inline constexpr uint8_t state_done = 3;
// run_phase while scripts run.
inline constexpr uint32_t phase_tasks = 0x05000000;
inline constexpr uint32_t phase_entry = 0x06000000;  // + 0 load, 1 unload, 2 completion, 3 start, 4 pass
} // namespace script_lists

// -> header or 0.
GAME_ROUTINE(script_find, 0x1509B704, PtrOrNull(int16_t id));
// -> data block or 0.
GAME_ROUTINE(script_data, 0x1509B570, PtrOrNull(int16_t id));
// -> header or 0.
GAME_ROUTINE(script_load, 0x1509B5AC, PtrOrNull(int16_t id, int32_t flag));
// -> a new block not in the list, or 0 when the cartridge gives none.
GAME_ROUTINE(script_read, 0x1509B8FC, PtrOrNull(int16_t id));
// -> the final block with its data block, or 0.
GAME_ROUTINE(script_block_prepare, 0x1509B950, PtrOrNull(Out image));
GAME_ROUTINE(script_list_insert, 0x1509B810, void(Out script));
GAME_ROUTINE(script_unload, 0x1509B764, void(Out script));
// kind 1, 2 or 4.
GAME_ROUTINE(scripts_frame_update, 0x1509BBA0, void(int32_t kind));
// force 0 or 1.
GAME_ROUTINE(scripts_run_pass, 0x1509BA04, void(int32_t force));
GAME_ROUTINE(task_exec_pass, 0x1509B4A0, void(int16_t not_read_a, int32_t flag));
GAME_ROUTINE(script_progress_command, 0x1509C228, void());
GAME_ROUTINE(room_allows_autosave, 0x1509C2A4, int32_t());
GAME_ROUTINE(progress_autosave_check, 0x1509C3A0, void());

} // namespace game
