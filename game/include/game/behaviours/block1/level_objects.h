#pragma once
// Block 1's level-object routines: the player's contact hits from two
// scenery objects, a view-relative handler on an entity's floor span, the
// follow block of a light tied to an object, the lift, the swing tied to
// character 20, the piece that turns once, and the sinking pair.
#include "game/kit.h"

namespace game {

namespace level_object_data {
inline constexpr vaddr current_room = 0x800BE9F0;      // s32
inline constexpr vaddr cutscene_flag = 0x800C35EA;     // u8: 1 while a cutscene runs
inline constexpr vaddr cutscene_number = 0x800C35E8;   // u8: the running cutscene
inline constexpr vaddr room_first_frame = 0x800BE9B4;  // u8: non-zero on a room's first frame
inline constexpr vaddr frame_time = 0x800BE9A4;        // float
inline constexpr vaddr frame_ticks = 0x800BE9E4;       // s32
inline constexpr vaddr frame_parity = 0x800BE9C0;      // u8
inline constexpr vaddr view_of_room = 0x800BE9EB;      // u8: low byte of the per-room word 0x800BE9E8
inline constexpr vaddr lift_floats = 0x800A0110;       // five floats, game data
inline constexpr vaddr swing_floats = 0x800A0124;      // four floats, game data
inline constexpr vaddr swing_event_word = 0x800902B8;  // game data
inline constexpr vaddr room_placements = 0x800D20FC;   // word: 48-byte records
inline constexpr uint32_t weather_room = 6;
inline constexpr uint32_t swing_character = 20;
} // namespace level_object_data

// Hits a player touching either object, the first wins.
GAME_ROUTINE(player_dbobj_contact_hit, 0x150AF200, void(uint8_t first, uint8_t second));
// Room 6's weather step and its pair, every other room its own pair.
GAME_ROUTINE(room_dbobj_contact_routine, 0x150B003C, void(uint32_t not_read_a));
GAME_ROUTINE(view_relative_handler_spawn_span, 0x150AF2E0, void(Ptr character, Ptr entity));
// A 24-byte block; -> 1 when the object exists.
GAME_ROUTINE(dbobj_follow_block_fill, 0x150B060C, uint32_t(uint8_t id, Out block));

// Set-piece handlers.
GAME_ROUTINE(dbobj_lift_update, 0x150BF21C, void(Out object));
GAME_ROUTINE(dbobj_swing_char_sync, 0x150BF760, void(Out object));
GAME_ROUTINE(dbobj_turn_once_update, 0x150BE210, void(Out object));
GAME_ROUTINE(dbobj_sinking_pair_update, 0x150BFA7C, void(Out object));

} // namespace game
