#pragma once
// One-shot particle bursts: dust along the edges of a quadrilateral or a
// rectangle moving outward, a ring spreading out, sparks thrown upward, and
// the surface spray with its own behaviour.
#include "game/kit.h"

namespace game {

namespace particle_burst_data {
inline constexpr vaddr edge_burst_rise_spreads = 0x8008CC00;  // three floats by colour index
inline constexpr vaddr edge_burst_colours = 0x8008CC0C;       // three r, g, b by colour index
inline constexpr vaddr ring_burst_colour = 0x8008CC20;        // one r, g, b
inline constexpr vaddr edge_size_factor = 0x800A6E84;         // float
inline constexpr vaddr player_yaw = 0x800CC34A;               // u16: CharacterRecord 0 +0x7A
inline constexpr uint32_t edge_colours = 3;
} // namespace particle_burst_data

// (corners: four float points, centre x, centre z, puff kind, sp: scale,
// colour index, count A, count B, tag, group)
RECOMP_FUNC void particle_burst_spawn(uint8_t* rdram, recomp_context* ctx);
// (DbObject, half x, half z, sp: offset x, y, z, colour index, puff kind,
// count A, count B, scale, tag, group)
RECOMP_FUNC void rect_edge_burst(uint8_t* rdram, recomp_context* ctx);
// (x f12, y f14, z, radius, sp: size base, size spread, colour index,
// count, tag, group)
RECOMP_FUNC void particle_ring_burst(uint8_t* rdram, recomp_context* ctx);
// (x, y, z, count, sp: speed float, tag, group)
RECOMP_FUNC void particle_spark_burst(uint8_t* rdram, recomp_context* ctx);
// (x, y, z, byte angle, sp: single, tag, group)
RECOMP_FUNC void surface_emitter_spawn(uint8_t* rdram, recomp_context* ctx);
// (particle) -> 1 when finished: behaviour kind 6.
RECOMP_FUNC void surface_spray_behaviour(uint8_t* rdram, recomp_context* ctx);

// Puffs on the floor round (x, z), count of them, each at offsets of
// -32..31 and of a size from size / 2 to size: plain white puff particles
// that neither move nor rise. Nothing for a size below 12.
void floor_puffs_spawn(uint8_t* rdram, recomp_context* ctx, float size, int32_t x, int32_t y, int32_t z,
                       int32_t count);

} // namespace game
