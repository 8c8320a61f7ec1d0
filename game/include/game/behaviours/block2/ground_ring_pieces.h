#pragma once
// The pieces the ground bursts' rings throw: dust puffs (templated effects
// damped by a tail factor) and debris chunks (particles), one routine each
// over a table of the sets of constants the heavy impact, footprint, stomp
// and landing-ring bursts use (the shock ring's rim debris is one more row).
#include "game/kit.h"

namespace game::ground_ring_at {
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;
inline constexpr vaddr dir_from_angles = 0x15143794;           // (yaw, pitch, length bits, out)
inline constexpr vaddr effect_from_template_std = 0x15130374;  // (template, kind, tail, tag, sp: group)
inline constexpr vaddr particle_spawn_simple = 0x15132A4C;     // (template, light, alpha, extra, sp: tag, group)
inline constexpr vaddr frame_time = 0x800BE9A4;                // float
inline constexpr vaddr frame_ticks = 0x800BE9E4;               // word
} // namespace game::ground_ring_at

namespace game {

// Ring-spawn callbacks: (mode, index, x, y, z, centre x, y, z, byte angle,
// first angle, radius, w1, f1, w2, tag) -> 1.
RECOMP_FUNC void ring_spawn_dust_puff(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ring_spawn_debris_chunk(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ring_spawn_dust_puff_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ring_spawn_dust_puff_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ring_spawn_dust_puff_d(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ring_spawn_debris_chunk_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ring_spawn_debris_chunk_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ring_spawn_debris_chunk_d(uint8_t* rdram, recomp_context* ctx);
// The pieces' handlers, one pair per burst file: (effect, old position) -> 1
// damps the puff's x and z velocity by its tail factor once per frame tick;
// (particle) -> 1 moves a chunk on its velocity and acceleration and spins it.
RECOMP_FUNC void effect_damp_horizontal(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void effect_damp_horizontal_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void effect_damp_horizontal_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void debris_particle_motion(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void debris_particle_motion_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void debris_particle_motion_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void debris_particle_motion_d(uint8_t* rdram, recomp_context* ctx);

} // namespace game
