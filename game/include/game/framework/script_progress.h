#pragma once
// Story progress around game starts and room changes: wiping it for a new
// game, forgetting the room's scripts when the player leaves, and binding
// the level's room-bound task scripts to the new room.
#include "game/kit.h"

namespace game {

namespace script_progress {
inline constexpr vaddr progress_flags = 0x800D2E50;     // 16 bytes
inline constexpr vaddr used_kinds = 0x800D2E60;         // 9 bytes
inline constexpr vaddr script_states = 0x800D2E70;      // 204 bytes
inline constexpr vaddr level_exit_block = 0x800D2E44;   // byte
inline constexpr vaddr loaded_scripts = 0x800D2F48;     // count, first, last: 12 bytes
inline constexpr vaddr task_count = 0x800D2F3C;         // byte
inline constexpr vaddr task_ids = 0x800D2F40;           // word: s16 ids
inline constexpr vaddr camera_value = 0x800D2DB0;       // float
inline constexpr vaddr camera_value_default = 0x800968C0;
inline constexpr vaddr vm_stack_word = 0x800D3858;
inline constexpr uint16_t room_bound = 0x1000;
} // namespace script_progress

GAME_ROUTINE(game_progress_clear, 0x15017790, void());
GAME_ROUTINE(room_scripts_reset, 0x150177F8, void());
GAME_ROUTINE(scripts_room_rebind, 0x15017868, void());

} // namespace game
