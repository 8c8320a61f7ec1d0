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

// (size, test kind, timer, delay, sp: effect kind, x, y, z) -> entry or 0.
RECOMP_FUNC void timed_block_alloc(uint8_t* rdram, recomp_context* ctx);
// (timer, delay, effect kind, half length, sp: half width, half height, yaw,
// linked position, linked size) -> entry or 0.
RECOMP_FUNC void timed_block_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void timed_blocks_tick(uint8_t* rdram, recomp_context* ctx);
// (entry) -> 1 when the player's character is inside.
RECOMP_FUNC void timed_block_test_box(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void timed_block_test_linked(uint8_t* rdram, recomp_context* ctx);
// Effects: (entry).
RECOMP_FUNC void timed_block_area_attack(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void timed_block_hit_player(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void timed_block_hit_player_f5(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void timed_block_hit_player_f40(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void timed_block_hit_player_f1(uint8_t* rdram, recomp_context* ctx);

} // namespace game
