#pragma once
// Clock scenery: hands that show a 12-hour time running with the game's
// ticks and strike the quarters and hours, a swinging pendulum, and the
// weather callback of the same table.
#include "game/kit.h"

namespace game {

namespace clock_scenery {
inline constexpr uint32_t hand_angle = 0x08, time = 0x3C, swing_step = 0x60, hand_width = 0x68;
inline constexpr uint32_t chimes = 0x7C, last_chime = 0x80, time_set = 0x84;  // clock
inline constexpr uint32_t swing = 0x00, pendulum_state = 0x7C, phase = 0x80;  // pendulum
inline constexpr uint32_t next_record = 160;                                  // the hour hand follows
inline constexpr int32_t half_day = 2592000;                                  // 12 hours of ticks
inline constexpr vaddr saved_stat_word = 0x800BE3E4;
inline constexpr vaddr phase_rate = 0x800A26B0, tick_mark = 0x800A26B4, tock_mark = 0x800A26B8;
inline constexpr int32_t strike_sound = 1228, tick_sound = 1226, tock_sound = 1227;
} // namespace clock_scenery

// Scenery behaviours.
GAME_ROUTINE(weather_run_callback, 0x1510AA20, void(uint32_t not_read_a));
GAME_ROUTINE(clock_hands_update, 0x1510AA44, void(Out dbobj));
GAME_ROUTINE(clock_pendulum_update, 0x1510ADD8, void(Out dbobj));

} // namespace game
