#pragma once
// Timed zones: small boxes in the world that live for a number of frames
// and every frame test whether the player's character is inside, running
// their effect when it is. One singly linked list of heap blocks, appended
// at the tail, counted down once a frame.
#include "game/record_view.h"

namespace game {

#define GAME_TIMED_BLOCK_FIELDS(X)                                                 \
    X(next, 0x00, uint32_t, 1)                                                     \
    X(timer, 0x04, int16_t, 1)         /* frames left; -1 never expires */         \
    X(centre, 0x06, int16_t, 3)                                                    \
    X(test_kind, 0x0C, uint8_t, 1)                                                 \
    X(effect_kind, 0x0D, uint8_t, 1)                                               \
    X(delay, 0x0E, uint8_t, 1)         /* frames before the first test */          \
    X(half_length, 0x10, int16_t, 1)   /* along the facing; the attack's radius */ \
    X(half_width, 0x12, int16_t, 1)                                                \
    X(half_height, 0x14, int16_t, 1)                                               \
    X(yaw, 0x16, uint8_t, 1)           /* 256 to a turn */                         \
    X(linked_position, 0x18, uint32_t, 1)  /* three s16 */                         \
    X(linked_size, 0x1C, uint32_t, 1)      /* one s16 */

namespace timed_block {
inline constexpr uint32_t size = 32;
inline constexpr int16_t forever = -1;
GAME_TIMED_BLOCK_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_TIMED_BLOCK_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace timed_block

namespace timed_zone_data {
inline constexpr vaddr timed_blocks = 0x800CBE00;         // word: the first entry
inline constexpr vaddr timed_block_tests = 0x80085E80;    // routine per test kind, game data
inline constexpr vaddr timed_block_effects = 0x80085E8C;  // routine per effect kind, game data
inline constexpr uint8_t linked_test = 1;
} // namespace timed_zone_data

GAME_ROUTINE(timed_block_alloc, 0x15044964, PtrOrNull(int32_t size, uint8_t test, int16_t timer, uint8_t delay, uint8_t effect, int16_t x, int16_t y, int16_t z));
GAME_ROUTINE(timed_block_create, 0x150448D0, PtrOrNull(int16_t timer, uint8_t delay, uint8_t effect, int16_t half_length, int16_t half_width, int16_t half_height, uint8_t yaw, Ptr linked_position, Ptr linked_size));
GAME_ROUTINE(timed_blocks_tick, 0x15044A28, void());
// 1 when the player's character is inside.
GAME_ROUTINE(timed_block_test_box, 0x15044B78, int32_t(Ptr block));
GAME_ROUTINE(timed_block_test_linked, 0x15044CE4, int32_t(Out block));
// Effects: (entry).
GAME_ROUTINE(timed_block_area_attack, 0x15044D40, int32_t(Ptr block));
GAME_ROUTINE(timed_block_hit_player, 0x15044DE8, void(Ptr block));
GAME_ROUTINE(timed_block_hit_player_f5, 0x15044DA0, void(Ptr block));
GAME_ROUTINE(timed_block_hit_player_f40, 0x15044E40, void(Ptr block));
GAME_ROUTINE(timed_block_hit_player_f1, 0x15044E88, void(Ptr block));

} // namespace game
