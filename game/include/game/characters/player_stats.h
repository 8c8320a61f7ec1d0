#pragma once
// What outlives a player's character: one PlayerStats record per player
// number 0..15 (setup code, lives, the health the HUD shows, a counter), the
// mask of players taking part, and the routines that read and change them.
#include "game/record_view.h"

namespace game {

#define GAME_PLAYER_STATS_FIELDS(X)            \
    X(setup_code, 0x00, uint32_t, 1) /* field 1 */ \
    X(second_word, 0x04, uint32_t, 1) /* 2 */  \
    X(lives, 0x08, int8_t, 1)        /* 3 */   \
    X(health, 0x09, int8_t, 1)       /* 4 */   \
    X(fifth_value, 0x0A, uint8_t, 1) /* 5 */   \
    X(counter, 0x0C, uint32_t, 1)    /* 6: points in multiplayer */

namespace player_stats {
inline constexpr uint32_t size = 28;
inline constexpr vaddr records = 0x800D213C;
inline constexpr uint32_t record_count = 16;
inline constexpr vaddr players_active_mask = 0x800D2340;  // u16: bit n, player n takes part
inline constexpr vaddr life_lost_pending = 0x800D18A8;    // byte
inline constexpr vaddr play_options = 0x8008FDBC;         // u16: bit 0 lives are not lost
inline constexpr vaddr mp_match_over = 0x800E0C20;        // s8
GAME_PLAYER_STATS_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_PLAYER_STATS_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace player_stats

constexpr vaddr player_stats_of(uint32_t player) { return player_stats::records + player * player_stats::size; }

// -> the field, 0 for players outside the records.
GAME_ROUTINE(func_150859AC, 0x150859AC, int32_t(int16_t player, int16_t field));
GAME_ROUTINE(func_15085710, 0x15085710, void(int16_t player, int16_t operation, uint32_t value));
// The health of the active players 0..3 into their records.
GAME_ROUTINE(player_stats_tick, 0x15085ABC, void(uint16_t mask));
// -> its PlayerState mode byte.
GAME_ROUTINE(player_mode_byte, 0x15085420, uint8_t(Ptr character));
GAME_ROUTINE(char_give_item, 0x15081E0C, void(Out character, uint16_t item, uint8_t flag));

} // namespace game
