#pragma once
// The game's main loop: one-time start-up, then for the rest of the run a
// pending transition (front end, room change, transition set-up) served
// before each frame.
#include "game/gfx/viewports.h"
#include "game/kit.h"

namespace game {

namespace main_loop_data {
inline constexpr vaddr game_transition = 0x800BE615;  // byte
inline constexpr vaddr frame_queue = 0x800BEA10;       // 16 slots
inline constexpr vaddr frame_queue_slots = 0x800BEA28;
inline constexpr vaddr reply_messages[2] = {0x800BEA68, 0x800BEA88};
inline constexpr vaddr room_change_args[2] = {0x800BEA04, 0x800BEA00};
inline constexpr vaddr pending_room = 0x800BE9F4;
inline constexpr vaddr frontend_screen = 0x800E0B94;
inline constexpr vaddr requested_last_view = 0x800BE9E8;
inline constexpr vaddr start_word = 0x800D2C28;
using ::game::viewport_layout_changed;
inline constexpr vaddr talk_text_variant = 0x800BEAAB;
inline constexpr vaddr gfx_tasks_pending = 0x800BEAA8;
inline constexpr vaddr start_flag = 0x800BEAAA;
inline constexpr uint32_t reseed_value = 0x81280783;
} // namespace main_loop_data

// Transition requests.
enum class Transition : uint8_t { none = 0, frontend_room = 1, room = 2, setup = 3, hold = 4, start = 5 };

// Never returns.
GAME_ROUTINE(func_15007830, 0x15007830, void());

} // namespace game
