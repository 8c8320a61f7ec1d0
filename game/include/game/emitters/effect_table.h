#pragma once
// The room's colour channels: up to five entries that blend between two
// colours by a level from 0 to 1, the level held, pulsed, flashed or
// flickered. Light controllers and set pieces read and set them by index.
#include "game/record_view.h"

namespace game {

namespace effect_table_entry {
inline constexpr uint32_t size = 36;
inline constexpr RecordField<uint8_t> colour_a{0x00};  // three bytes
inline constexpr RecordField<uint8_t> colour_b{0x03};
inline constexpr RecordField<uint8_t> current{0x06};
inline constexpr RecordField<float> level{0x0C};
inline constexpr RecordField<uint32_t> mode{0x10};
inline constexpr RecordField<float> speed{0x14};
inline constexpr RecordField<float> phase{0x1C};       // mode 1
inline constexpr RecordField<int32_t> step{0x1C};      // modes 2 and 3
inline constexpr RecordField<int32_t> countdown{0x20};
inline constexpr RecordField<float> target{0x20};      // mode 3, steps 0 and 2
inline constexpr uint32_t steady = 0, pulse = 1, flash = 2, flicker = 3;
} // namespace effect_table_entry

namespace effect_table_data {
inline constexpr uint32_t capacity = 5;
inline constexpr vaddr effect_table = 0x800DF700;
inline constexpr vaddr effect_table_count = 0x800DF7B4;  // word
// Game data.
inline constexpr vaddr flash_waits = 0x800A7390;  // eight bytes: ticks between flashes
inline constexpr vaddr pulse_wrap = 0x800A7398;   // float: a turn of the pulse's phase
} // namespace effect_table_data

// -> the index, or -1 when the table is full
GAME_ROUTINE(effect_table_add, 0x15187EC0, int32_t(uint32_t mode, float speed, uint8_t red_a, uint8_t green_a, uint8_t blue_a, uint8_t red_b, uint8_t green_b, uint8_t blue_b));
GAME_ROUTINE(effect_table_reset, 0x15187F90, void());
GAME_ROUTINE(effect_table_color, 0x15187FC0, void(int32_t index, Out out));
GAME_ROUTINE(effect_table_float, 0x15188010, void(int32_t index, OutTo<float> out));
GAME_ROUTINE(effect_table_float_set, 0x1518804C, void(int32_t index, float level));
GAME_ROUTINE(effect_table_update, 0x151880C0, void());

} // namespace game
