#pragma once
// Puffs: sprite effects that drift with damped velocity and gravity,
// stretch toward a trailing point and flicker, their two sizes and their
// animation speed easing toward targets chosen again at random times.
#include "game/record_view.h"

namespace game {

// The puff's 80 bytes at sprite +0x110 (tail offsets), and the second
// phase a creator may add behind them in its extra tail.
namespace puff_tail {
inline constexpr uint32_t object_offset = 0x110;
inline constexpr uint32_t size = 80;
inline constexpr RecordField<float> size_x_base{0x00}, size_y_base{0x04};
inline constexpr RecordField<float> size_x_spread{0x08}, size_y_spread{0x0C};
inline constexpr RecordField<float> size_x_target{0x10}, size_y_target{0x14};
inline constexpr RecordField<float> size_y_spread_b{0x18};
inline constexpr RecordField<float> size_x_timer{0x1C}, size_y_timer{0x20};
inline constexpr RecordField<float> speed_base{0x24}, speed_spread{0x28}, speed_target{0x2C};
inline constexpr RecordField<float> speed_timer{0x30}, speed_smoothed{0x34};
inline constexpr uint32_t velocity = 0x38;
inline constexpr RecordField<float> gravity{0x44}, damping{0x48}, trail_factor{0x4C};
inline constexpr RecordField<float> second_gravity{0x50};
inline constexpr RecordField<int16_t> second_life{0x54};
inline constexpr uint32_t second_phase_end = 0x56;
} // namespace puff_tail

// Game data: the proportions of the flicker ranges and the easing factors.
namespace puff_data {
inline constexpr vaddr speed_start = 0x800A5860, speed_base = 0x800A5864, speed_spread = 0x800A5868;
inline constexpr vaddr size_x_base = 0x800A586C, size_x_spread = 0x800A5870, size_x_target = 0x800A5874;
inline constexpr vaddr size_y_base = 0x800A5878, size_y_spread = 0x800A587C, size_y_spread_b = 0x800A5880;
inline constexpr vaddr size_y_target = 0x800A5884;
inline constexpr vaddr size_x_easing = 0x800A5888, size_y_easing = 0x800A588C, speed_easing = 0x800A5890;
inline constexpr uint8_t vertex_kind = 28;
inline constexpr uint8_t second_phase_kind = 36;  // second per-frame handler of the second life
} // namespace puff_data

// (position*, sizes*, life (-1 endless), alpha, velocity* or 0, gravity,
// damping, trail factor f32, sp: three handler kinds, image, class flags,
// fade start, fade step, extra tail, tag, group) -> sprite or 0.
GAME_ROUTINE(puff_sprite_create, 0x1514B8E4, uint32_t(uint32_t a0, Ptr a1, uint32_t a2, uint32_t a3, uint32_t w4, float w5, float w6, float w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12, uint32_t w13, uint32_t w14, uint32_t w15, uint32_t w16, uint32_t w17));
// (sprite, tail) -> 1.
GAME_ROUTINE(puff_flicker, 0x1514BC08, uint32_t(Out sprite, Out tail));
// Per-frame and expiry handlers: (sprite) -> 1.
GAME_ROUTINE(puff_flicker_handler_a, 0x1514BE00, uint32_t(Out sprite));
GAME_ROUTINE(puff_flicker_handler_b, 0x1514BF7C, void(uint32_t a0));
GAME_ROUTINE(puff_move_trail, 0x1514C258, uint32_t(Out sprite));
GAME_ROUTINE(puff_move_up, 0x1514C288, uint32_t(Out sprite));
GAME_ROUTINE(puff_second_phase, 0x1514C2B8, uint32_t(Out sprite));
// (sprite): the steps the handlers put together.
GAME_ROUTINE(puff_integrate, 0x1514BF9C, void(Out sprite));
GAME_ROUTINE(puff_tail_trail, 0x1514BE20, uint32_t(Ptr sprite));
GAME_ROUTINE(puff_tail_up, 0x1514BF50, void(Out sprite));

} // namespace game
