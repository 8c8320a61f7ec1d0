#pragma once
// Handlers the sprite effect machinery calls by kind: streaks drawn as a
// camera-facing quad from head to tail point, and the per-frame handlers
// that flicker, grow, shrink and fade a sprite over its life.
#include "game/record_view.h"

namespace game {

// A streak's motion at sprite +0x110 (object offsets); its creator fills it.
namespace streak_tail {
inline constexpr uint32_t velocity = 0x130;
inline constexpr RecordField<float> gravity{0x13C}, damping{0x140};
inline constexpr RecordField<float> follow{0x54};  // template value: the tail point's pull toward the head
} // namespace streak_tail

// The fields the size and fade handlers read (object offsets).
namespace sprite_handler_fields {
inline constexpr RecordField<float> rate{0x4C};  // growth rate, or vertical acceleration
inline constexpr RecordField<float> rise_speed{0x50};
inline constexpr RecordField<uint8_t> state{0x74};
inline constexpr RecordField<uint32_t> link{0x98};
inline constexpr RecordField<uint8_t> linked_alpha{0x1B};  // byte of the linked object
// sprite_flicker_ticks and sprite_grow_in
inline constexpr RecordField<float> size_x_a{0x110}, size_x_b{0x114}, size_x_target{0x118};
inline constexpr RecordField<float> size_y_middle{0x11C}, size_y_low{0x120}, size_y_high{0x124}, size_y_target{0x128};
inline constexpr RecordField<int16_t> size_x_timer{0x12C}, size_y_timer{0x12E};
inline constexpr RecordField<float> speed_a{0x148}, speed_b{0x14C}, speed_target{0x150};
inline constexpr RecordField<int16_t> speed_timer{0x154};
// sprite_shrink_fade
inline constexpr RecordField<float> shrink{0x144};
inline constexpr RecordField<int16_t> fade_start{0x156}, fade_step{0x158};
// sprite_rise_shrink
inline constexpr RecordField<float> rise_shrink{0x150};
inline constexpr uint8_t size_x_reached = 0x02, size_y_reached = 0x08;
inline constexpr uint8_t grown_kind = 4;  // second per-frame handler once grown in
} // namespace sprite_handler_fields

namespace sprite_handler_data {
inline constexpr vaddr flicker_y_easing = 0x800A5794, flicker_x_easing = 0x800A5798, flicker_speed_easing = 0x800A579C;
inline constexpr vaddr grow_x_easing = 0x800A57A0, grow_x_reach = 0x800A57A4;
inline constexpr vaddr grow_y_easing = 0x800A57A8, grow_y_reach = 0x800A57AC;
} // namespace sprite_handler_data

// Per-frame handlers -> 0 makes the sprite expire.
GAME_ROUTINE(sprite_streak_move, 0x1514A4EC, int32_t(Out sprite));
GAME_ROUTINE(sprite_streak_move_lag, 0x1514A594, int32_t(Out sprite));
GAME_ROUTINE(sprite_flicker_ticks, 0x1514A19C, uint32_t(Out sprite));
GAME_ROUTINE(sprite_grow_in, 0x1514A380, uint32_t(Out sprite));
GAME_ROUTINE(sprite_shrink_fade, 0x1514A498, uint32_t(Out sprite));
GAME_ROUTINE(sprite_rise_shrink, 0x1514AF74, uint32_t(Out sprite));
GAME_ROUTINE(sprite_fade_linked, 0x1514B844, uint32_t(Ptr sprite));
GAME_ROUTINE(sprite_grow_rate, 0x1514B87C, uint32_t(Out sprite));
GAME_ROUTINE(sprite_fade_out_16, 0x1514B8B0, uint32_t(Out sprite));
// Vertex handler -> the four vertices, or 0.
GAME_ROUTINE(sprite_streak_vertices, 0x1514A6A0, PtrOrNull(Out sprite, int16_t view));

} // namespace game
