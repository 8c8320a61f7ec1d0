#pragma once
// The room-change and entrance commands: scripts send the player to a room
// and entrance, now or at the next placement, and ask about the entrance
// last used. The command code is an entrance number, the first argument
// the operation.
#include "game/kit.h"

namespace game {

namespace room_commands {
inline constexpr vaddr current_room = 0x800BE9F0;             // s32
inline constexpr vaddr cutscene_flag = 0x800C35EA;            // u8, first player slot
inline constexpr vaddr pending_change_entrance = 0x800C35C4;  // u8: entrance + 1, 0 none
inline constexpr vaddr last_entrance = 0x800C3C98;            // u8
inline constexpr vaddr player_entrances = 0x800C35E8;         // u8 per player slot
inline constexpr vaddr room_entry_flag = 0x800C3672;          // u8
inline constexpr vaddr placement_entrance = 0x800C35C2;       // u8: entrance + 1, 0 none
inline constexpr vaddr placement_room = 0x800C35C3;           // u8
inline constexpr vaddr placement_pending = 0x800C3C99;        // u8
inline constexpr vaddr room_change_hold = 0x800C3C9C;         // u8
inline constexpr int32_t hub_room = 37;                       // the room operations 4 and 5 enter
} // namespace room_commands

// -> 1 after an accepted room entry, else 0.
GAME_ROUTINE(func_1509C440, 0x1509C440, int32_t(uint32_t entrance, int32_t operation, Ptr block));
// -> 0 or 1 (operation 5: the room-entry flag).
GAME_ROUTINE(entrance_state_query, 0x1509C7C8, int32_t(uint32_t entrance, int32_t operation, Ptr block));
// The pending entry position from a character
// and the first camera's facing.
GAME_ROUTINE(entry_position_from_char, 0x1509C8FC, void(uint32_t reference, int32_t which));

} // namespace game
