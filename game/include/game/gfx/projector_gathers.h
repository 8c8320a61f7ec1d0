#pragma once
// The level triangles a projection frustum (a projector with its own view
// matrix, scales and depth limits) falls on, with their corners projected:
// 60-byte records of three 20-byte entries (px, py, pz as floats, the
// vertex's address, its outcode), for the projected effects. A triangle is
// taken when its x/z rectangle meets the query box, its corners are not all
// outside one limit of the frustum and it faces the projector.
#include "game/kit.h"

namespace game {

namespace projector {
inline constexpr vaddr scale_x = 0x800D3680;    // float
inline constexpr vaddr scale_y = 0x800D3684;    // float
inline constexpr vaddr far_z = 0x800D3688;      // float
inline constexpr vaddr near_z = 0x800D368C;     // float
inline constexpr vaddr triangles = 0x800D3690;  // CollisionTri table
inline constexpr vaddr mask_end = 0x800D3694;   // the word after the world gather's bitmask
inline constexpr vaddr object_count = 0x800DF0E4;
inline constexpr vaddr box = 0x800DF0E8;        // s32 min x, max x, min z, max z
inline constexpr uint32_t record_size = 60;
inline constexpr uint32_t entry_size = 20;
} // namespace projector

// Both gathers open a 0x88-byte frame: s0-s7 as doublewords from +0x10, ra
// at +0x50, f20-f30 (even) from +0x58.
// -> the output after the last record. Bit k of word w stands for triangle
// 32w + k of the table at projector::triangles.
GAME_ROUTINE(projector_gather_world, 0x150A5B90, Ptr(Ptr mask, Out output, Ptr matrix, Ptr limit));
// The set-2 triangles of the listed objects (u16 indices), their corners in
// each object's world vertex buffer.
GAME_ROUTINE(projector_gather_objects, 0x150A5E44, Ptr(Ptr list, Out output, Ptr matrix, Ptr limit));
// t4 = a vertex; f20-f31 = m0, m1, m2, m4, m5, m6, m8, m9, m10, m12, m13,
// m14; f16, f17 = the scales, f18 = near, f19 = far -> f13, f14, f15 = px,
// py, pz, t3 = the outcode (0x10 beyond far, else 0x20 nearer than near;
// 0x02 / 0x08 outside left / right, 0x04 / 0x01 below / above), also
// and-ed into s2.
GAME_ROUTINE(projector_vertex_code, 0x150A613C, void());
// Inside the world gather, with the frame open and the registers of
// projector_vertex_code: s0 the bitmask word to take next, s1 the output,
// s3 the limit, s5 the triangle of that word's bit 0.
GAME_ROUTINE(projector_world_next_word, 0x150A5C88, uint32_t(CallerRegisters));
// Inside the object gather, likewise: s0 the next list entry, s1 the
// output, s3 the limit, s4 the current triangle, s5 the object's triangles
// left (the current included), s6 the list entries left, s7 the object's
// vertex buffer.
GAME_ROUTINE(projector_objects_next_object, 0x150A5F48, uint32_t(CallerRegisters));
GAME_ROUTINE(projector_objects_test, 0x150A5F80, uint32_t());
GAME_ROUTINE(projector_objects_next_triangle, 0x150A5F88, uint32_t());
GAME_ROUTINE(projector_objects_triangle, 0x150A5FA4, uint32_t());
// Closes the frame; v0 = s1 as it stood.
GAME_ROUTINE(projector_objects_return, 0x150A60C4, uint32_t());

} // namespace game
