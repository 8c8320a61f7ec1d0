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
RECOMP_FUNC void func_151441A4(uint8_t* rdram, recomp_context* ctx);
// The same arguments: the environment colour.
RECOMP_FUNC void func_151442FC(uint8_t* rdram, recomp_context* ctx);
// (sprite, speed*, position*, end mode) -> v0 1 when finished.
RECOMP_FUNC void sprite_anim_advance(uint8_t* rdram, recomp_context* ctx);
// (palette set, r*, g*, b* bytes).
RECOMP_FUNC void random_palette_color(uint8_t* rdram, recomp_context* ctx);
// (timer*, period f32, target*, low, middle, high, rate f32, value*).
RECOMP_FUNC void random_drift(uint8_t* rdram, recomp_context* ctx);

} // namespace game
