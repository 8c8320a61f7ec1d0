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

// (views of the game mode, room)
RECOMP_FUNC void func_15015F40(uint8_t* rdram, recomp_context* ctx);
// (game mode, player mask)
RECOMP_FUNC void player_stats_init(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_stats_init_hook(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void characters_reset(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_body_size_set(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void talk_state_reset(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void talk_texts_scan(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_flags_clear(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_starts_forget(uint8_t* rdram, recomp_context* ctx);
// (room)
RECOMP_FUNC void player_starts_load(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_sound_tables_load(uint8_t* rdram, recomp_context* ctx);

// A room without start points has one made from the first placement of its
// table (or a fixed point without one).
void start_point_from_placement(uint8_t* rdram, vaddr start, vaddr placement);

} // namespace game
