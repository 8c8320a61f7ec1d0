#pragma once
// Ten timers scripts claim, start, pause, set and read; the frame advances
// each running one by at most one step of its unit a frame.
#include "game/record_view.h"

namespace game {

namespace script_timers {
inline constexpr vaddr timers = 0x800D3010;           // 10 x 12 bytes
inline constexpr uint32_t count = 10;
inline constexpr uint32_t size = 12;
inline constexpr vaddr unit_periods = 0x80088510;     // game data: u16 ticks per step, 6 units
inline constexpr vaddr unit_moduli = 0x8008851C;      // game data: u16 wrap count, 0 none
inline constexpr vaddr frame_ticks = 0x800BE9E4;
inline constexpr uint8_t in_use = 0x80;
inline constexpr uint8_t running = 0x40;
inline constexpr uint8_t unit_bits = 0x3C;            // unit << 2
inline constexpr uint32_t unit_count = 6;
inline constexpr RecordField<uint8_t> flags{0x00};
inline constexpr RecordField<uint32_t> value{0x04};
inline constexpr RecordField<uint32_t> ticks{0x08};
} // namespace script_timers

GAME_ROUTINE(script_timers_reset, 0x150A00F0, void());
GAME_ROUTINE(script_timers_update, 0x150A019C, void());
// Dispatcher (timer, block) -> 1 claimed, 0 in use.
GAME_ROUTINE(script_timer_start, 0x150A0264, int32_t(int32_t timer, Ptr block));
// Dispatcher (timer, operation, block): 0 run, 1 pause, 2 set to block word 2.
GAME_ROUTINE(script_timer_control, 0x150A02D0, int32_t(int32_t timer, uint32_t operation, Ptr block));
// Dispatcher (timer, operation, block): operation 3 gives the value.
GAME_ROUTINE(script_timer_query, 0x150A0374, int32_t(int32_t timer, uint32_t operation, Ptr block));

} // namespace game
