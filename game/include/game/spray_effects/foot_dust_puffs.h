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

// (character).
GAME_ROUTINE(foot_dust_spawn, 0x151B1AB0, void(Ptr c));
// Update handler 21: (emitter).
GAME_ROUTINE(foot_dust_update, 0x151B1B34, void(Out e));
// (emitter, data, message).
GAME_ROUTINE(foot_dust_message, 0x151B1FAC, void(Ptr e, Ptr data, uint32_t msg));
// Ring callbacks: (count, index, x, y, sp: z, centre, angle, first bound,
// radius, 3 words, tag) -> 1.
GAME_ROUTINE(dust_puff_ring_callback, 0x151AFC88, uint32_t(uint32_t a0, uint32_t a1, float a2, float a3, float w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t angle, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12, uint32_t w13, uint32_t tag));
GAME_ROUTINE(ring_chunk_callback, 0x151B0050, uint32_t(uint32_t a0, uint32_t a1, float a2, float a3, float w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t angle, uint32_t bound, uint32_t w10, uint32_t w11, uint32_t w12, uint32_t w13, uint32_t tag));
// Per-frame hook 6 of templated effects: (effect) -> 1.
GAME_ROUTINE(dust_puff_damp_hook, 0x151AFEA4, uint32_t(Out e));

} // namespace game
