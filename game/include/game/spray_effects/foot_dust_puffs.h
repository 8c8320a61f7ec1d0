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
RECOMP_FUNC void foot_dust_spawn(uint8_t* rdram, recomp_context* ctx);
// Update handler 21: (emitter).
RECOMP_FUNC void foot_dust_update(uint8_t* rdram, recomp_context* ctx);
// (emitter, data, message).
RECOMP_FUNC void foot_dust_message(uint8_t* rdram, recomp_context* ctx);
// Ring callbacks: (count, index, x, y, sp: z, centre, angle, first bound,
// radius, 3 words, tag) -> 1.
RECOMP_FUNC void dust_puff_ring_callback(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ring_chunk_callback(uint8_t* rdram, recomp_context* ctx);
// Per-frame hook 6 of templated effects: (effect) -> 1.
RECOMP_FUNC void dust_puff_damp_hook(uint8_t* rdram, recomp_context* ctx);

} // namespace game
