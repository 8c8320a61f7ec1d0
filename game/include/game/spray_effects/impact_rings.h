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

GAME_ROUTINE(ring_spawn_pair_variant, 0x151ABE40, void(Ptr centre, PtrOrNull contact, uint32_t pair, uint8_t tag, uint32_t group));
// Ring-spawn callbacks of kinds 11 and 12 -> 1.
GAME_ROUTINE(ring_chunk_spawn, 0x151AC078, uint32_t(uint32_t style, uint32_t index, float x, float y, float z, float centre_x, float centre_y, float centre_z, uint32_t angle, uint32_t first_angle, float radius, uint32_t pair, float value, Ptr context, uint8_t tag));
GAME_ROUTINE(ring_spray_spawn, 0x151AC61C, uint32_t(uint32_t style, uint32_t index, float x, float y, float z, float centre_x, float centre_y, float centre_z, uint32_t angle, uint32_t first_angle, float radius, uint32_t pair, float value, Ptr context, uint8_t tag));
// Chunk landing hooks -> 1.
GAME_ROUTINE(chunk_land_splat, 0x151AC408, uint32_t(Ptr chunk, float not_read_a, float not_read_b, float not_read_c, float floor_height, Ptr triangle));
GAME_ROUTINE(chunk_land_scatter, 0x151AC550, uint32_t(Ptr chunk, float not_read_a, float not_read_b, float not_read_c, float floor_height, Ptr triangle));
// Chunk fade hooks over the last 16 and 32 ticks -> 1.
GAME_ROUTINE(chunk_fade_fast, 0x151AADBC, uint32_t(Ptr chunk));
GAME_ROUTINE(chunk_fade_slow, 0x151AC3CC, uint32_t(Ptr chunk));

} // namespace game
