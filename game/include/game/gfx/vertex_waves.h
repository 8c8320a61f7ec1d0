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

GAME_ROUTINE(wave_height_per_vertex, 0x150A6FA0, void(Out destination, uint32_t count, Out state, Ptr offsets, Ptr amplitudes, Ptr source));
GAME_ROUTINE(wave_height_uniform, 0x150A70C0, void(Out destination, uint32_t count, Out state, Ptr offsets, Ptr source));
GAME_ROUTINE(wave_height_colour_uniform, 0x150A71C8, void(Out destination, uint32_t count, Out state, Ptr colours, Ptr offsets, Ptr source));
GAME_ROUTINE(wave_height_colour_per_vertex, 0x150A7360, void(Out destination, uint32_t count, Out state, Ptr colours, Ptr offsets, Ptr amplitudes, Ptr source));
GAME_ROUTINE(wave_height_normals, 0x150A751C, void(Out destination, uint32_t count, Out state, Ptr azimuths, Ptr offsets, Ptr amplitudes, Ptr source));
// Angle in t4 (left masked to 8 bits), table in s6 -> f8; clobbers v1, at.
GAME_ROUTINE(wave_lookup, 0x150A76F0, void());
// Count at least 1.
GAME_ROUTINE(byte_fill, 0x150A7770, void(Out destination, uint8_t value, uint32_t count));

GAME_ROUTINE(wave_height_per_vertex_loop, 0x150A6FE4, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_per_vertex_apply, 0x150A7068, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_per_vertex_store, 0x150A7080, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_uniform_loop, 0x150A7104, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_uniform_apply, 0x150A717C, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_colour_uniform_loop, 0x150A723C, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_colour_uniform_apply, 0x150A72B4, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_colour_per_vertex_loop, 0x150A73D8, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_colour_per_vertex_apply, 0x150A745C, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_colour_per_vertex_store, 0x150A74CC, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_normals_loop, 0x150A7598, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_normals_step1, 0x150A75BC, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_normals_step2, 0x150A75F0, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_normals_step3, 0x150A760C, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_normals_step4, 0x150A7624, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_normals_step5, 0x150A763C, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_normals_compose, 0x150A7654, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_normals_flat, 0x150A768C, void(Out destination, uint32_t count, Out state, Ptr parameters));
GAME_ROUTINE(wave_height_normals_store, 0x150A769C, void(Out destination, uint32_t count, Out state, Ptr parameters));

} // namespace game
