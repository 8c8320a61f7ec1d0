#pragma once
// Travelling cosine waves over a level mesh: each call rewrites every
// destination vertex's height as its source height plus a wave offset, and
// for some kinds its colour or normal, then steps the wave's phase. The wave
// values come from the game's quarter-wave table.
//
// The kernels are one native engine. Their loop entries keep the registers
// below between vertices (the public entries set them up, keep s6 and s7 for
// their caller, and enter the loop):
//   a0 destination vertex, a1 vertices left (the current one included),
//   a2 wave state, a3 colour parameters or azimuths, t0 phase offset,
//   t1 amplitude, t2 source vertex, t3 byte phase p,
//   s6 quarter_wave_table, t9 256, s7 128 (the lookup's constants).
// An entry inside a vertex's work computes that vertex again from its start,
// which gives the same stores.
#include "game/kit.h"

namespace game {

inline constexpr vaddr quarter_wave_table = 0x8009A220;  // game data: 65 floats, cos(i·pi/128)

namespace wave_state {
inline constexpr uint32_t amplitude = 0x04;  // float
inline constexpr uint32_t phase = 0x10;      // u16, 12 bits
inline constexpr uint32_t speed = 0x12;      // s8
} // namespace wave_state

// (dst, count, state, phase offsets, sp: amplitudes, source)
RECOMP_FUNC void wave_height_per_vertex(uint8_t* rdram, recomp_context* ctx);
// (dst, count, state, phase offsets, sp: source)
RECOMP_FUNC void wave_height_uniform(uint8_t* rdram, recomp_context* ctx);
// (dst, count, state, colour parameters, sp: phase offsets, source)
RECOMP_FUNC void wave_height_colour_uniform(uint8_t* rdram, recomp_context* ctx);
// (dst, count, state, colour parameters, sp: phase offsets, amplitudes, source)
RECOMP_FUNC void wave_height_colour_per_vertex(uint8_t* rdram, recomp_context* ctx);
// (dst, count, state, azimuths, sp: phase offsets, amplitudes, source)
RECOMP_FUNC void wave_height_normals(uint8_t* rdram, recomp_context* ctx);
// Angle in t4 (left masked to 8 bits), table in s6 -> f8; clobbers v1, at.
RECOMP_FUNC void wave_lookup(uint8_t* rdram, recomp_context* ctx);
// (destination, byte, count >= 1)
RECOMP_FUNC void byte_fill(uint8_t* rdram, recomp_context* ctx);

RECOMP_FUNC void wave_height_per_vertex_loop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_per_vertex_apply(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_per_vertex_store(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_uniform_loop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_uniform_apply(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_colour_uniform_loop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_colour_uniform_apply(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_colour_per_vertex_loop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_colour_per_vertex_apply(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_colour_per_vertex_store(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_normals_loop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_normals_step1(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_normals_step2(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_normals_step3(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_normals_step4(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_normals_step5(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_normals_compose(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_normals_flat(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wave_height_normals_store(uint8_t* rdram, recomp_context* ctx);

} // namespace game
