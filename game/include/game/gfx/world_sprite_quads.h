#pragma once
// Sprite quads: textured rectangles standing in the world (class-14 listed
// objects), turned with the first camera's yaw and optionally tilted, drawn
// with only the render state the render-state cache says has changed.
//
// One engine behind the draw handler and its continuing entries. Between
// steps it keeps: a0 list position, a1 the object, a2 the view, t0 nonzero
// once a pipe sync (or a texture load, which starts with one) is written.
#include "game/hud/sprites.h"
#include "game/kit.h"

namespace game {

namespace sprite_quad {
inline constexpr uint32_t payload = 0x10;  // the SpriteQuad inside the listed object
// Offsets in the payload.
inline constexpr uint32_t vertices = 0x00;  // 64 bytes per frame parity
inline constexpr uint32_t frame = 0x88;     // s16, 8.8
inline constexpr uint32_t pos = 0x8C;       // 3 s16
inline constexpr uint32_t half_width = 0x92, half_height = 0x94;
inline constexpr uint32_t flags = 0x98;     // u16
inline constexpr uint32_t tilt_a = 0x9C, tilt_b = 0x9E;
inline constexpr uint32_t kind = 0xA0, alpha = 0xA4;
// Flags.
inline constexpr uint16_t combine_1 = 0x0008, combine_2 = 0x0010, combine_4 = 0x0400, combine_5 = 0x1000,
                          combine_6 = 0x2000, other_mode_1 = 0x0020, bottom = 0x0200, top = 0x4000,
                          uses_alpha = 0x0800, hidden_by_camera = 0x8000;
} // namespace sprite_quad

inline constexpr vaddr sprite_headers = 0x8008CA4C;   // game data: SpriteHeader* per kind
inline constexpr vaddr view0_yaw_sin = 0x800DD1D0;    // float, then the cosine

GAME_ROUTINE(sprite_quad_draw, 0x150A6860, Ptr(Out list, Out object, int32_t view));
GAME_ROUTINE(sprite_quad_vertices, 0x150A6A5C, Ptr(Out list, Out object, int32_t view));
GAME_ROUTINE(sprite_quad_prim, 0x150A6E3C, Ptr(Out list, Out object, int32_t view));
GAME_ROUTINE(sprite_quad_geometry, 0x150A6F2C, Ptr(Out list, Out object, int32_t view));

} // namespace game
