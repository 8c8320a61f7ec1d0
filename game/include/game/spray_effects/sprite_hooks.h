#pragma once
// Hooks of the 88-byte-template sprites reached through their hook tables:
// an upright quad that turns with the view's yaw, growth at a fixed rate and
// a fade over the last 16 ticks.
#include "game/gfx/display_list.h"
#include "game/record_view.h"

namespace game {

// The sprite's fields read here (object offsets; the template sits at +0x18).
#define GAME_HOOKED_SPRITE_FIELDS(X)   \
    X(ticks_left, 0x1C, int16_t, 1)    \
    X(width, 0x2C, float, 1)           \
    X(height, 0x30, float, 1)          \
    X(width_scale, 0x4C, float, 1)     /* the growth rate for grow_by_rate */ \
    X(height_scale, 0x50, float, 1)    \
    X(alpha, 0x5C, uint8_t, 1)         \
    X(scratch_slots, 0x100, uint32_t, 4)

namespace hooked_sprite {
GAME_HOOKED_SPRITE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_HOOKED_SPRITE_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t position = 0x34;         // 3 floats: the bottom centre of the quad
inline constexpr uint32_t vertex_template = 0xC0;  // 4 vertices of 16 bytes
inline constexpr uint32_t quad_bytes = 64, vertex_flag = 6;
inline constexpr uint32_t end = 0x110;
} // namespace hooked_sprite

// The yaw of each view's camera, cached every frame by the object pass.
namespace view_yaw {
inline constexpr vaddr sines = 0x800DD1D8, cosines = 0x800DD1E8;  // a float per view
} // namespace view_yaw

// -> this frame's four vertices for the view, or 0.
GAME_ROUTINE(billboard_quad_build, 0x151AC810, PtrOrNull(Out sprite, int16_t view));
// Per-frame hooks -> 1.
GAME_ROUTINE(grow_by_rate, 0x151AC9EC, uint32_t(Out sprite));
GAME_ROUTINE(fade_last16, 0x151ACA20, uint32_t(Out sprite));

} // namespace game
