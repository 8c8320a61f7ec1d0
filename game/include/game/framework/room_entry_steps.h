#pragma once
// Small steps of a room entry: the room's multiplayer setting and view
// count, the players' starting statistics, the cleared character records
// and the players' body sizes, the conversation state and the conversation
// texts the cartridge holds, the players' start points and the sound tables
// of the room's character kinds.
#include "game/kit.h"

namespace game {

namespace room_entry_data {
inline constexpr vaddr player_stats = 0x800D213C;        // 16 records of 28 bytes
inline constexpr vaddr stats_defaults = 0x80087260;      // s8 values, game data
inline constexpr vaddr stats_reset_word = 0x800D2132;    // u16
inline constexpr vaddr talk_state = 0x800D1940;
inline constexpr vaddr talk_texts = 0x800BE580;          // 67 bits in 9 bytes
inline constexpr uint32_t talk_text_kinds = 67;
inline constexpr vaddr talk_text_variant = 0x800BEAAB;
inline constexpr vaddr script_flags = 0x800D18C0;
inline constexpr vaddr start_masks = 0x800D2120;         // two words
inline constexpr vaddr start_count = 0x800D2128;
inline constexpr vaddr player_starts = 0x800D212C;
inline constexpr uint32_t start_record_size = 24;
inline constexpr vaddr sound_table_count = 0x800BE590;   // byte
inline constexpr vaddr sound_table_kinds = 0x800BE598;   // 8 halfwords
inline constexpr vaddr sound_tables = 0x800BE5A8;        // 8 words
inline constexpr uint32_t sound_table_capacity = 8;
inline constexpr uint32_t character_kinds = 187;
} // namespace room_entry_data

// players: the views of the game mode.
GAME_ROUTINE(func_15015F40, 0x15015F40, void(int16_t players, uint32_t room));
GAME_ROUTINE(player_stats_init, 0x15017300, void(int16_t mode, int16_t mask));
GAME_ROUTINE(player_stats_init_hook, 0x1501748C, void(uint32_t mask));
GAME_ROUTINE(characters_reset, 0x150162B0, void());
GAME_ROUTINE(player_body_size_set, 0x15016370, void());
GAME_ROUTINE(talk_state_reset, 0x15016500, void());
GAME_ROUTINE(talk_texts_scan, 0x15016588, void());
GAME_ROUTINE(script_flags_clear, 0x15016670, void());
GAME_ROUTINE(player_starts_forget, 0x15016680, void());
GAME_ROUTINE(player_starts_load, 0x15016690, void(uint32_t room));
GAME_ROUTINE(room_sound_tables_load, 0x15016850, void());

// A room without start points has one made from the first placement of its
// table (or a fixed point without one).
void start_point_from_placement(uint8_t* rdram, vaddr start, vaddr placement);

} // namespace game
