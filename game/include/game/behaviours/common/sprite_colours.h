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

// The primitive colour from two colours, a fade level and a blend mode.
GAME_ROUTINE(func_151441A4, 0x151441A4,
             void(Out r, Out g, Out b, Out a, uint8_t first_r, uint8_t first_g, uint8_t first_b, uint8_t first_a,
                  uint8_t second_r, uint8_t second_g, uint8_t second_b, uint8_t second_a, uint8_t fade, uint8_t mode));
// The environment colour the same way.
GAME_ROUTINE(func_151442FC, 0x151442FC,
             void(Out r, Out g, Out b, Out a, uint8_t first_r, uint8_t first_g, uint8_t first_b, uint8_t first_a,
                  uint8_t second_r, uint8_t second_g, uint8_t second_b, uint8_t second_a, uint8_t fade, uint8_t mode));
// -> 1 when finished.
GAME_ROUTINE(sprite_anim_advance, 0x1514401C, uint32_t(uint8_t sprite, Out speed, Out position, uint8_t mode));
// One of the set's four colours, as bytes.
GAME_ROUTINE(random_palette_color, 0x151429E0, void(uint8_t set, OutTo<uint8_t> r, OutTo<uint8_t> g, OutTo<uint8_t> b));
GAME_ROUTINE(random_drift, 0x151467A4,
             void(Out timer, float period, Out target, float low, float middle, float high, float rate, Out value));

} // namespace game
