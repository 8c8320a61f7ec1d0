#pragma once
// The HUD's times: a count of ticks printed as minutes, seconds and
// hundredths through the text queue, and the 3-D timer's model made ready
// when the HUD switches it on.
#include "game/kit.h"

namespace game {

namespace time_display {
inline constexpr int32_t longest = 356400;  // 99 minutes of ticks
// Game data: the formats of minutes, seconds and hundredths, and of the
// three placeholders shown without a time.
inline constexpr vaddr minutes_format = 0x8009DCC0;
inline constexpr vaddr seconds_format = 0x8009DCC4;
inline constexpr vaddr hundredths_format = 0x8009DCCC;
inline constexpr vaddr placeholder_formats[3] = {0x8009DCD4, 0x8009DCD8, 0x8009DCE0};
// The timer's model (effect asset 186) and its block of two fixed-point
// matrices, one per frame parity.
inline constexpr uint32_t timer_asset = 186;
inline constexpr vaddr timer_model = 0x800D2448;
inline constexpr vaddr timer_matrices = 0x800D244C;
inline constexpr uint32_t timer_matrices_bytes = 128;
} // namespace time_display

// The time in ticks: three texts.
GAME_ROUTINE(hud_print_time, 0x150916B4, void(int32_t x, int32_t y, int32_t time, uint8_t flags));
GAME_ROUTINE(hud_timer_model_load, 0x15093878, void());

} // namespace game
