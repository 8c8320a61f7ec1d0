#pragma once
// A display list copied into the frame's list without the one-triangle
// commands that cannot be seen, judged per vertex against the eye plane and
// the horizontal view cone: the cheap alternative to the region walk for an
// object model whose list addresses a per-frame vertex buffer. A vertex load
// that ends up with no triangle after it is replaced by the next one, and a
// texture block load that no passing triangle used becomes a no-op.
#include "game/kit.h"

namespace game {

// Per vertex slot of the last vertex load, 4 bytes: x negative (its sign
// bit), inside the horizontal cone (|z| > cone x * |x|), in front (z < 0).
inline constexpr vaddr cone_vertex_flags = 0x800D35E8;

// The bias is added to every vertex load's address. -> the output pointer
// after the copy (the source's end command is not copied). Frame of 0x88
// bytes: s0-s7 as doublewords from +0x10, ra at +0x50, f20-f30 (even) from
// +0x58.
GAME_ROUTINE(dl_copy_cull_triangles, 0x150A50C0, Ptr(Ptr source, Out output, Ptr matrix, uint32_t not_read_a, uint32_t not_read_b, uint32_t bias));
// Inside the copy, with the frame open: s0 the source command, a1 the
// output, s1 the output address of the last block load written since the
// last passing triangle (0 none), s2 the bias; f20, f22, f24, f26 = m0, m4,
// m8, m12, f2, f4, f6, f8 = m2, m6, m10, m14, f28 = cone x; t0 and t1 the
// current command's words. The classify entries also take t2 (the next
// vertex), t3 (vertices left), t4 (its flag record) and, for _store, t5-t7
// (the three flags of the vertex just classified).
GAME_ROUTINE(cull_next_command, 0x150A5174, Ptr(CallerRegisters));
GAME_ROUTINE(cull_keep_triangle, 0x150A515C, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(cull_copy_command, 0x150A5198, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(cull_classify_vertex, 0x150A525C, Ptr(uint32_t not_read_a, Out output));
GAME_ROUTINE(cull_classify_store, 0x150A52F4, Ptr(uint32_t not_read_a, Out output));

} // namespace game
