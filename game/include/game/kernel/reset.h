#pragma once
// The answer to the console's reset button: a high-priority thread that marks
// the reset pending, stops the main thread, the cartridge I/O manager and the
// sound, switches the rumble motors off and idles.
#include "game/kit.h"

namespace game {

inline constexpr vaddr reset_pending = 0x8002AC5C;  // byte: never cleared once set

namespace reset_data {
inline constexpr vaddr queue = 0x8003B9D0;         // 2 slots
inline constexpr vaddr queue_slots = 0x8003B9E8;
inline constexpr vaddr thread_record = 0x8003B9F0;
inline constexpr vaddr stack_top = 0x8003B9D0;
inline constexpr vaddr reset_seen = 0x8002AAE0;    // byte
inline constexpr vaddr no_wait = 0x8002BD18;       // word, boot data
inline constexpr vaddr reset_time = 0x8003BC20;    // two words, high first
inline constexpr vaddr controllers_ready = 0x8002AAE4;
inline constexpr vaddr controller_read_done = 0x80084064;     // byte: no controller read outstanding
inline constexpr vaddr read_message = 0x800BE990;
inline constexpr vaddr has_motor = 0x800BE944;     // 4 bytes
inline constexpr vaddr motor_running = 0x800BE948; // 4 bytes
inline constexpr vaddr motor_records = 0x800BE760; // 4 records of 104 bytes
inline constexpr uint32_t motor_record_size = 104;
inline constexpr vaddr io_manager_thread = 0x80035910;
inline constexpr uint64_t first_wait = 2272727;    // console clock ticks after the reset
inline constexpr uint64_t last_wait = 7500000;
} // namespace reset_data

GAME_ROUTINE(reset_thread_setup, 0x10005218, void());
// The reset thread's body; never returns.
GAME_ROUTINE(reset_thread, 0x100052A0, void(uint32_t not_read_a));

} // namespace game
