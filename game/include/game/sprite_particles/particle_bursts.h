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

// Four corners of three floats.
GAME_ROUTINE(particle_burst_spawn, 0x151700D8,
             void(Ptr corners, float centre_x, float centre_z, uint8_t puff_kind, float scale, uint32_t colour,
                  int32_t count_a, int32_t count_b, uint8_t tag, uint32_t group));
GAME_ROUTINE(rect_edge_burst, 0x151717FC,
             void(Ptr object, float half_x, float half_z, float offset_x, float offset_y, float offset_z,
                  uint32_t colour, uint32_t puff_kind, int32_t count_a, int32_t count_b, float scale, uint8_t tag,
                  uint32_t group));
GAME_ROUTINE(particle_ring_burst, 0x151718F0,
             void(FloatReg x, FloatReg y, float z, float radius, int32_t size_base, float size_spread, uint32_t colour,
                  int32_t count, uint8_t tag, uint32_t group));
GAME_ROUTINE(particle_spark_burst, 0x151709B4,
             void(int16_t x, int16_t y, int16_t z, int32_t count, float speed, uint8_t tag, uint32_t group));
GAME_ROUTINE(surface_emitter_spawn, 0x15170500,
             void(int16_t x, int16_t y, int16_t z, uint8_t angle, uint32_t single, uint8_t tag, uint32_t group));
// -> 1 when finished: behaviour kind 6.
GAME_ROUTINE(surface_spray_behaviour, 0x151707E0, uint32_t(Out particle));

} // namespace game
