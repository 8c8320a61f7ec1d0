#pragma once
// A quad effect: four prepared vertices drawn with an animated sprite
// texture, two blended colours and a render mode, kept alive by a timer,
// an optional per-frame callback and its animation.
#include "game/record_view.h"

namespace game {

namespace textured_quad {
inline constexpr RecordField<uint8_t> texture{0x10};
inline constexpr RecordField<uint8_t> flags{0x11};  // bit 0 timer runs, bit 1 two-cycle other mode
inline constexpr RecordField<uint8_t> anim_mode{0x12};
inline constexpr RecordField<int16_t> timer{0x14};
inline constexpr RecordField<int32_t> phase{0x18};                     // 16.16 frames
inline constexpr RecordField<int32_t> speed{0x1C};                     // per tick; 0 no animation
inline constexpr RecordField<uint8_t> colour_a{0x20}, colour_b{0x24};  // r, g, b, a each
inline constexpr RecordField<uint8_t> mix_level{0x28}, prim_blend{0x29}, env_blend{0x2A};
inline constexpr RecordField<uint8_t> render_mode{0x2B}, combine{0x2C};
inline constexpr RecordField<uint32_t> geometry_clear{0x30}, geometry_set{0x34};
inline constexpr RecordField<int8_t> frame_callback{0x38}, end_callback{0x39};  // -1 none
inline constexpr uint32_t vertices = 0x50;                                      // four console vertices
inline constexpr uint8_t timed = 0x01, two_cycle = 0x02;
} // namespace textured_quad

namespace textured_quad_data {
inline constexpr vaddr frame_callbacks = 0x8008B078;  // game data: a routine per index
inline constexpr vaddr end_callbacks = 0x8008B07C;
inline constexpr vaddr sprite_textures = 0x80090B60;  // 12-byte records
inline constexpr uint32_t sprite_texture_size = 12;
inline constexpr vaddr render_mode_pairs = 0x800A4AC8;  // two words per entry
inline constexpr vaddr tlut_mode_bits = 0x800D2C9C;
} // namespace textured_quad_data

GAME_ROUTINE(sprite_quad_effect_update, 0x1515BAE0, void(Out quad));
// -> the display list after the quad.
GAME_ROUTINE(sprite_quad_effect_draw, 0x1515BBF0, Ptr(Out dl, Ptr quad, int16_t view));

} // namespace game
