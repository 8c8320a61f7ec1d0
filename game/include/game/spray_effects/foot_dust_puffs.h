#pragma once
// Dust at a character's feet: a short-lived emitter (simple object kind
// 17) that puffs dust near one foot or the other, the ring callback that
// makes the same puffs round a ring and its damping hook, and a ring
// callback that throws one debris chunk a point.
#include "game/record_view.h"

namespace game {

#define GAME_FOOT_DUST_EMITTER_FIELDS(X)  \
    X(character, 0x28, uint32_t, 1)       \
    X(character_id, 0x2C, uint8_t, 1)     \
    X(owed, 0x30, float, 1)

namespace foot_dust_emitter {
GAME_FOOT_DUST_EMITTER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_FOOT_DUST_EMITTER_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t payload_size = 12;
inline constexpr uint8_t kind = 17, update = 21;
} // namespace foot_dust_emitter

namespace foot_dust_puff_data {
inline constexpr vaddr rate = 0x800AA300;       // base, scale
inline constexpr vaddr dust = 0x800AA308;       // template float, damping, speed range, base, scale
inline constexpr vaddr foot_a = 0x8008FAD0, foot_b = 0x8008FADC;  // offsets on joints 32 and 25
inline constexpr vaddr ring = 0x800AA110;       // speed range, scale, template float, damping
inline constexpr vaddr chunk = 0x800AA28C;      // speed range, base, motion, size range, size base
inline constexpr uint32_t tail = 0xA8;          // the puff's damping factor
inline constexpr uint8_t dust_hook = 10, ring_hook = 6;
} // namespace foot_dust_puff_data

GAME_ROUTINE(foot_dust_spawn, 0x151B1AB0, void(Ptr character));
// Update handler 21.
GAME_ROUTINE(foot_dust_update, 0x151B1B34, void(Out emitter));
GAME_ROUTINE(foot_dust_message, 0x151B1FAC, void(Out emitter, Ptr data, uint8_t message));
// Ring callbacks -> 1.
GAME_ROUTINE(dust_puff_ring_callback, 0x151AFC88, uint32_t(uint32_t style, uint32_t index, float x, float y, float z, float centre_x, float centre_y, float centre_z, uint32_t angle, uint32_t first_angle, float radius, uint32_t word, float value, uint32_t second_word, uint8_t tag));
GAME_ROUTINE(ring_chunk_callback, 0x151B0050, uint32_t(uint32_t style, uint32_t index, float x, float y, float z, float centre_x, float centre_y, float centre_z, uint32_t angle, uint32_t first_angle, float radius, uint32_t word, float value, uint32_t second_word, uint8_t tag));
// Per-frame hook 6 of templated effects -> 1.
GAME_ROUTINE(dust_puff_damp_hook, 0x151AFEA4, uint32_t(Out effect));

} // namespace game
