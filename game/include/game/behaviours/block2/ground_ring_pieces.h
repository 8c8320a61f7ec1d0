#pragma once
// The pieces the ground bursts' rings throw: dust puffs (templated effects
// damped by a tail factor) and debris chunks (particles), one routine each
// over a table of the sets of constants the heavy impact, footprint, stomp
// and landing-ring bursts use (the shock ring's rim debris is one more row).
#include "game/kit.h"

namespace game::ground_ring_at {
inline constexpr vaddr frame_time = 0x800BE9A4;                // float
inline constexpr vaddr frame_ticks = 0x800BE9E4;               // word
} // namespace game::ground_ring_at

namespace game {

// Ring-spawn callbacks -> 1; each reads only the spawn point, its angle and
// the tag.
GAME_ROUTINE(ring_spawn_dust_puff, 0x150CAA04,
             uint32_t(uint32_t style, uint32_t index, float x, float y, float z, float centre_x, float centre_y, float centre_z,
                      uint32_t angle, uint32_t first_angle, float radius, uint32_t word, float value, uint32_t context,
                      uint8_t tag));
GAME_ROUTINE(ring_spawn_debris_chunk, 0x150CADD0,
             uint32_t(uint32_t style, uint32_t index, float x, float y, float z, float centre_x, float centre_y, float centre_z,
                      uint32_t angle, uint32_t first_angle, float radius, uint32_t word, float value, uint32_t context,
                      uint8_t tag));
GAME_ROUTINE(ring_spawn_dust_puff_b, 0x150CBABC,
             uint32_t(uint32_t style, uint32_t index, float x, float y, float z, float centre_x, float centre_y, float centre_z,
                      uint32_t angle, uint32_t first_angle, float radius, uint32_t word, float value, uint32_t context,
                      uint8_t tag));
GAME_ROUTINE(ring_spawn_dust_puff_c, 0x150CC6B8,
             uint32_t(uint32_t style, uint32_t index, float x, float y, float z, float centre_x, float centre_y, float centre_z,
                      uint32_t angle, uint32_t first_angle, float radius, uint32_t word, float value, uint32_t context,
                      uint8_t tag));
GAME_ROUTINE(ring_spawn_dust_puff_d, 0x150CDCF4,
             uint32_t(uint32_t style, uint32_t index, float x, float y, float z, float centre_x, float centre_y, float centre_z,
                      uint32_t angle, uint32_t first_angle, float radius, uint32_t word, float value, uint32_t context,
                      uint8_t tag));
GAME_ROUTINE(ring_spawn_debris_chunk_b, 0x150CB800,
             uint32_t(uint32_t style, uint32_t index, float x, float y, float z, float centre_x, float centre_y, float centre_z,
                      uint32_t angle, uint32_t first_angle, float radius, uint32_t word, float value, uint32_t context,
                      uint8_t tag));
GAME_ROUTINE(ring_spawn_debris_chunk_c, 0x150CCA7C,
             uint32_t(uint32_t style, uint32_t index, float x, float y, float z, float centre_x, float centre_y, float centre_z,
                      uint32_t angle, uint32_t first_angle, float radius, uint32_t word, float value, uint32_t context,
                      uint8_t tag));
GAME_ROUTINE(ring_spawn_debris_chunk_d, 0x150CDF10,
             uint32_t(uint32_t style, uint32_t index, float x, float y, float z, float centre_x, float centre_y, float centre_z,
                      uint32_t angle, uint32_t first_angle, float radius, uint32_t word, float value, uint32_t context,
                      uint8_t tag));
// The pieces' handlers, one pair per burst file, each -> 1: the first damps
// the puff's x and z velocity by its tail factor once per frame tick, the
// second moves a chunk on its velocity and acceleration and spins it.
GAME_ROUTINE(effect_damp_horizontal, 0x150CAC28, uint32_t(Out effect));
GAME_ROUTINE(effect_damp_horizontal_b, 0x150CBCE0, uint32_t(Out effect, uint32_t not_read_a));
GAME_ROUTINE(effect_damp_horizontal_c, 0x150CC8D4, uint32_t(Out effect, uint32_t not_read_a));
GAME_ROUTINE(debris_particle_motion, 0x150CA07C, uint32_t(Out particle));
GAME_ROUTINE(debris_particle_motion_b, 0x150CB008, uint32_t(Out particle));
GAME_ROUTINE(debris_particle_motion_c, 0x150CBE88, uint32_t(Out particle));
GAME_ROUTINE(debris_particle_motion_d, 0x150CCCB4, uint32_t(Out particle));

} // namespace game
