#pragma once
// Sprite effects' colours and frames: the primitive and environment colours
// by blend mode (four s16 outputs, the form rs_set_prim_color and
// rs_set_env_color take), the advance of a sprite's 16.16 frame position
// with its end behaviour, a random colour of a palette set, and a value
// that flickers towards random targets.
#include "game/kit.h"

namespace game {

namespace sprite_colour_data {
inline constexpr vaddr effect_sprites = 0x80090B60;  // 12-byte SpriteHeaders, game data
inline constexpr uint32_t sprite_frame_count = 4;    // byte offset in a SpriteHeader
inline constexpr vaddr palette_sets = 0x8008A160;    // four RGB colours per set, game data
} // namespace sprite_colour_data

// Bits of sprite_anim_advance's end mode.
namespace anim_end {
inline constexpr uint32_t finish = 0x01;      // past the end: report finished
inline constexpr uint32_t hold_end = 0x02;
inline constexpr uint32_t bounce = 0x04;
inline constexpr uint32_t free_below = 0x08;  // below 0: leave it
inline constexpr uint32_t hold_start = 0x10;
} // namespace anim_end

// (r*, g*, b*, a*, colour 1 r, g, b, a, colour 2 r, g, b, a, fade level,
// blend mode): the primitive colour.
GAME_ROUTINE(func_151441A4, 0x151441A4, void(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12, uint32_t w13));
// The same arguments: the environment colour.
GAME_ROUTINE(func_151442FC, 0x151442FC, void(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12, uint32_t w13));
// (sprite, speed*, position*, end mode) -> v0 1 when finished.
GAME_ROUTINE(sprite_anim_advance, 0x1514401C, uint32_t(uint32_t sprite, Out speed_at, Out position_at, uint32_t mode));
// (palette set, r*, g*, b* bytes).
GAME_ROUTINE(random_palette_color, 0x151429E0, uint32_t(uint32_t set, uint32_t a1, uint32_t a2, uint32_t a3));
// (timer*, period f32, target*, low, middle, high, rate f32, value*).
GAME_ROUTINE(random_drift, 0x151467A4, void(Out timer_at, float a1, Out target_at, float a3, float w4, float w5, float w6, Out value_at));

} // namespace game
