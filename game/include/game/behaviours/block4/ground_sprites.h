#pragma once
// The flickering ground sprite: an upright billboard standing on a point,
// turned to each viewport's camera, whose half width, height and animation
// speed wander towards random targets; it grows in, flickers and shrinks
// away (or rises), and may leave a puff.
#include "game/record_view.h"

namespace game {

// The caller's 72-byte descriptor.
namespace ground_sprite_desc {
inline constexpr uint32_t size = 72;
inline constexpr uint32_t position = 0x00;
inline constexpr RecordField<float> half_width_hi{0x0C}, height_hi{0x10}, half_width_lo{0x14}, height_lo{0x18};
inline constexpr RecordField<float> height_flare{0x1C};
inline constexpr RecordField<int16_t> anim_speed_hi{0x20}, anim_speed_lo{0x22}, life{0x24};
inline constexpr uint32_t colour = 0x26;
inline constexpr RecordField<uint16_t> flags{0x2A};
inline constexpr RecordField<uint8_t> alpha{0x2C}, level{0x2D}, update_a{0x2E}, expiry{0x2F};
inline constexpr RecordField<int32_t> extra_tail{0x30};
inline constexpr RecordField<uint8_t> end_phase{0x34};
inline constexpr RecordField<float> rise_accel{0x38}, rise_limit{0x3C}, shrink{0x40}, grow_rate{0x44};
} // namespace ground_sprite_desc

// The sprite's own 80 bytes at +0x110: three random-target channels.
namespace ground_sprite_tail {
inline constexpr uint32_t object_offset = 0x110, size = 80;
inline constexpr RecordField<float> half_width_hi{0x00}, half_width_lo{0x04}, half_width_target{0x08};
inline constexpr RecordField<int16_t> half_width_timer{0x0C}, half_width_period{0x0E};
inline constexpr RecordField<float> half_width_rate{0x10};
inline constexpr RecordField<float> height_hi{0x14}, height_lo{0x18}, height_flare{0x1C}, height_target{0x20};
inline constexpr RecordField<int16_t> height_timer{0x24}, height_period{0x26};
inline constexpr RecordField<float> height_rate{0x28};
inline constexpr RecordField<int32_t> anim_speed_hi{0x2C}, anim_speed_lo{0x30}, anim_speed_target{0x34};
inline constexpr RecordField<int16_t> anim_speed_timer{0x38}, anim_speed_period{0x3A};
inline constexpr RecordField<float> anim_speed_rate{0x3C}, shrink{0x40}, grow_rate{0x44};
inline constexpr RecordField<uint8_t> end_phase{0x48};
inline constexpr RecordField<float> rise_limit{0x4C};
} // namespace ground_sprite_tail

namespace ground_sprite_data {
inline constexpr vaddr half_width_rate = 0x800A5780, height_rate = 0x800A5784, anim_speed_rate = 0x800A5788;
inline constexpr vaddr grow_width_threshold = 0x800A578C, grow_height_threshold = 0x800A5790;
inline constexpr vaddr view_yaw_sin = 0x800DD1D8, view_yaw_cos = 0x800DD1E8;  // a float per viewport
inline constexpr uint8_t grow_handler = 14, flicker_handler = 13;
inline constexpr uint8_t width_reached = 2, height_reached = 8;  // the grow state byte +0x74
} // namespace ground_sprite_data

// -> the sprite or 0.
GAME_ROUTINE(ground_sprite_effect, 0x15149550,
             PtrOrNull(Ptr descriptor, uint8_t vertex, uint8_t region, uint8_t variant, uint8_t tag, int32_t group));
// Update-B handlers -> 1 to keep the sprite, 0 to let it expire.
GAME_ROUTINE(ground_sprite_flicker, 0x15149838, uint32_t(Out sprite));
GAME_ROUTINE(ground_sprite_grow, 0x15149A94, uint32_t(Out sprite));
GAME_ROUTINE(ground_sprite_shrink, 0x15149BF4, uint32_t(Out sprite));
GAME_ROUTINE(ground_sprite_rise, 0x15149C58, uint32_t(Out sprite));
// Vertex handlers -> the four vertices or 0.
GAME_ROUTINE(ground_sprite_quad, 0x15149D18, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(ground_sprite_quad_b, 0x15149FD0, PtrOrNull(Out sprite, int16_t view));
// Expiry handler -> 0: a puff at the sprite's position.
GAME_ROUTINE(ground_sprite_puff, 0x15149EC4, uint32_t(Ptr sprite));

} // namespace game
