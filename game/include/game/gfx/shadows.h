#pragma once
// Floor shadows: a translucent textured quad laid on the floor triangle
// under a character or scenery object (a listed object of class 75), and
// the slopes of a floor triangle's plane.
#include "game/kit.h"

namespace game {

namespace floor_shadow {
inline constexpr uint32_t object_class = 75;
inline constexpr uint32_t size = 296;
inline constexpr uint32_t size_with_triangle = 314;
inline constexpr uint32_t matrices = 0x10;   // FixedMatrix per frame parity
inline constexpr uint32_t quads = 0x90;      // four 16-byte vertices per frame parity
inline constexpr uint32_t owner = 0x110;
inline constexpr uint32_t floor_x = 0x114;   // float
inline constexpr uint32_t floor_z = 0x118;   // float
inline constexpr uint32_t floor_y = 0x11C;   // float
inline constexpr uint32_t kind = 0x120;      // 0 character, 1 DbObject
inline constexpr uint32_t texture = 0x121;
inline constexpr uint32_t alpha = 0x122;
inline constexpr uint32_t valid = 0x123;
inline constexpr uint32_t fade_flags = 0x124;  // bit 0: the alpha fades in
inline constexpr uint32_t triangle = 0x128;    // 9 s16, in the larger form only
inline constexpr uint8_t fades_in = 0x01;
} // namespace floor_shadow

namespace shadow_data {
inline constexpr vaddr textures = 0x80091770;       // game data: asset word per texture index
inline constexpr vaddr texture_key = 0x800DD1B4;    // render-state cache: the shadow texture loaded
inline constexpr vaddr prim_alpha = 0x800DD1C6;     // render-state cache: s16 primitive alpha
inline constexpr vaddr probe_reach = 0x800A2D20;    // game data floats from here on
inline constexpr vaddr zero_distance = 0x800A2D24;
inline constexpr vaddr corner_limits = 0x800A2D28;  // two corners × (above, use, below, use)
inline constexpr vaddr static_matrix = 0x80089470;  // game data, FixedMatrix
} // namespace shadow_data

// flags bit 0: with a floor-triangle buffer. -> 0 when the object lists are
// full.
GAME_ROUTINE(shadow_create, 0x1510D970, PtrOrNull(uint8_t kind, Ptr owner, uint8_t texture, uint32_t flags, uint8_t fade));
GAME_ROUTINE(shadow_update, 0x1510DA84, void(Out shadow));
GAME_ROUTINE(shadow_draw, 0x1510E120, Ptr(Out list, Out shadow, int16_t view));
// -> 1 with the plane's slopes dy/dx and dy/dz, 0 (both 0) without slope.
GAME_ROUTINE(tri_plane_gradients, 0x1510E388, uint32_t(PtrOrNull vertices, PtrOrNull triangle, OutTo<float> gx, OutTo<float> gz));
// Loads the static identity matrix.
GAME_ROUTINE(shadow_static_matrix, 0x1510E634, Ptr(Out list, uint32_t not_read_a, uint32_t not_read_b));

} // namespace game
