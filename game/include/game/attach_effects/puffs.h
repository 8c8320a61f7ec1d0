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

// life -1: endless.
GAME_ROUTINE(puff_sprite_create, 0x1514B8E4, PtrOrNull(Ptr position, Ptr sizes, int16_t life, uint8_t alpha, PtrOrNull velocity, float gravity, float damping, float trail_factor, uint8_t first_kind, uint8_t second_kind, uint8_t expiry_kind, uint8_t image, uint8_t class_flags, int16_t fade_start, int16_t fade_step, int32_t extra, uint8_t tag, int32_t group));
// -> 1.
GAME_ROUTINE(puff_flicker, 0x1514BC08, int32_t(Out sprite, Out tail));
// Per-frame and expiry handlers -> 1.
GAME_ROUTINE(puff_flicker_handler_a, 0x1514BE00, int32_t(Out sprite));
GAME_ROUTINE(puff_flicker_handler_b, 0x1514BF7C, int32_t(Out sprite));
GAME_ROUTINE(puff_move_trail, 0x1514C258, int32_t(Out sprite));
GAME_ROUTINE(puff_move_up, 0x1514C288, int32_t(Out sprite));
GAME_ROUTINE(puff_second_phase, 0x1514C2B8, int32_t(Out sprite));
// The steps the handlers put together.
GAME_ROUTINE(puff_integrate, 0x1514BF9C, void(Out sprite));
GAME_ROUTINE(puff_tail_trail, 0x1514BE20, void(Out sprite));
GAME_ROUTINE(puff_tail_up, 0x1514BF50, void(Out sprite));

} // namespace game
