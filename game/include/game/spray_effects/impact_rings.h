#pragma once
// The impact ring pair: a table-driven splash where something lands or
// steps, up to a ring of flying debris chunks, a ring of sprays and a
// ground sprite, in the room's effect look; and the landing and fade hooks
// of the chunks it throws.
#include "game/record_view.h"

namespace game {

namespace impact_ring_data {
inline constexpr vaddr pairs = 0x800A9020;        // 5 signed bytes a row: ring 1, chunk, ring 2, spray, sprite
inline constexpr vaddr rings_a = 0x800A9040;      // 8 bytes: radius, least count, count range
inline constexpr vaddr chunks = 0x800A9068;       // 48 bytes
inline constexpr vaddr rings_b = 0x800A9158;
inline constexpr vaddr sprays = 0x800A9180;       // 44 bytes
inline constexpr vaddr sprites = 0x800A925C;      // 12 bytes: size, value, float
inline constexpr vaddr look_fades = 0x800AB404;   // byte per look: chunks fade
inline constexpr vaddr look_models = 0x800AB3F4;  // byte per look: the chunk model
inline constexpr uint32_t chunk_kind = 11, spray_kind = 12;
inline constexpr uint32_t chunk_size = 48, spray_size = 44, sprite_size = 12, ring_size = 8;
} // namespace impact_ring_data

// (centre, FloorContact or 0, pair index, tag, sp: group).
RECOMP_FUNC void ring_spawn_pair_variant(uint8_t* rdram, recomp_context* ctx);
// Ring-spawn callbacks of kinds 11 and 12 -> 1.
RECOMP_FUNC void ring_chunk_spawn(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ring_spray_spawn(uint8_t* rdram, recomp_context* ctx);
// Chunk landing hooks: (chunk, -, -, -, sp: height bits, triangle) -> 1.
RECOMP_FUNC void chunk_land_splat(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void chunk_land_scatter(uint8_t* rdram, recomp_context* ctx);
// Chunk fade hooks over the last 16 and 32 ticks: (chunk) -> 1.
RECOMP_FUNC void chunk_fade_fast(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void chunk_fade_slow(uint8_t* rdram, recomp_context* ctx);

} // namespace game
