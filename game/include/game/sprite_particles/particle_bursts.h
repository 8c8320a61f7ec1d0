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
GAME_ROUTINE(particle_burst_spawn, 0x151700D8, void(Ptr at, float a1, float a2, uint32_t puff_kind, float w4, uint32_t colour, uint32_t w6, uint32_t w7, uint32_t tag, uint32_t group));
// (DbObject, half x, half z, sp: offset x, y, z, colour index, puff kind,
// count A, count B, scale, tag, group)
GAME_ROUTINE(rect_edge_burst, 0x151717FC, void(Ptr object, float a1, float a2, float a3, float w4, float w5, uint32_t colour, uint32_t puff_kind, uint32_t w8, uint32_t w9, float w10, uint32_t tag, uint32_t group));
// (x f12, y f14, z, radius, sp: size base, size spread, colour index,
// count, tag, group)
GAME_ROUTINE(particle_ring_burst, 0x151718F0, void(FloatReg a0, FloatReg a1, float a2, float a3, uint32_t w4, float w5, uint32_t w6, uint32_t w7, uint32_t tag, uint32_t group));
// (x, y, z, count, sp: speed float, tag, group)
GAME_ROUTINE(particle_spark_burst, 0x151709B4, void(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, float w4, uint32_t tag, uint32_t group));
// (x, y, z, byte angle, sp: single, tag, group)
GAME_ROUTINE(surface_emitter_spawn, 0x15170500, uint32_t(uint32_t x, uint32_t y, uint32_t z, uint32_t a3, uint32_t single, uint32_t tag, uint32_t group));
// (particle) -> 1 when finished: behaviour kind 6.
GAME_ROUTINE(surface_spray_behaviour, 0x151707E0, uint32_t(Out a0));

// Puffs on the floor round (x, z), count of them, each at offsets of
// -32..31 and of a size from size / 2 to size: plain white puff particles
// that neither move nor rise. Nothing for a size below 12.
void floor_puffs_spawn(uint8_t* rdram, recomp_context* ctx, float size, int32_t x, int32_t y, int32_t z,
                       int32_t count);

} // namespace game
