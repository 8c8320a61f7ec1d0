#pragma once
// The game's frame loop: every retrace notice of the scheduler becomes one
// frame (services, update, the drawing passes of every view, the graphics
// task), every task-done notice lowers the count of tasks in flight, and the
// loop ends once a transition is pending and no task is left. Also the time
// step of a frame and the preamble of the two frame lists.
#include "game/kernel/scheduler.h"
#include "game/modes/frame_lists.h"

namespace game {

namespace frame_state {
inline constexpr vaddr frame_queue = 0x800BEA10;
inline constexpr vaddr gfx_done_messages = 0x800BEA68;  // 32 bytes per parity
inline constexpr vaddr gfx_tasks_pending = 0x800BEAA8;  // s16
inline constexpr vaddr frame_setup_dl = 0x8002C930;
inline constexpr vaddr lookat_pairs = 0x800D9B90;       // 32 bytes per parity
inline constexpr vaddr identity_fixed_matrix = 0x80089470;
inline constexpr vaddr ucode_b_text = 0x800C1060;
inline constexpr vaddr ucode_b_data = 0x800BEB9C;       // word
inline constexpr vaddr ucode_b_from_start = 0x800BEBA0; // byte
inline constexpr vaddr game_transition = 0x800BE615;
inline constexpr vaddr pause_request = 0x800BEAC1;
inline constexpr vaddr pause_hold_frames = 0x800BEAC2;
inline constexpr vaddr room_entry_frame = 0x800BE9B4;
inline constexpr vaddr controller_state_ptr = 0x800BE728;
inline constexpr vaddr death_hide_views = 0x800D18A0;   // u16 masks
inline constexpr vaddr death_image_views = 0x800D18A2;
inline constexpr vaddr death_sequence_pos = 0x800D18A4;
inline constexpr vaddr script_movers_active = 0x800D23A9;
inline constexpr vaddr view_angle_requests_pending = 0x800D9AF0;
inline constexpr vaddr view_clip_requests_pending = 0x800D9B18;
inline constexpr vaddr effect_task_done_word = 0x800DC9F0;
inline constexpr vaddr frontend_screen = 0x800E0B94;
inline constexpr vaddr boot_frame_flag = 0x8002AC60;    // byte, read by the boot segment
inline constexpr vaddr boot_frame_budget = 0x8002AC64;  // u16, read by the boot segment

// Time step.
inline constexpr vaddr frame_ticks_raw = 0x800BEA08;
inline constexpr vaddr time_divisor = 0x800BEA0C;       // byte
inline constexpr vaddr time_divisor_carry = 0x800BE610;
inline constexpr vaddr frame_time = 0x800BE9A4;         // float, units of two ticks
inline constexpr vaddr frame_time_inv = 0x800BE9A8;
inline constexpr vaddr half_tick_accum = 0x800BE5E0;    // byte
inline constexpr vaddr frame_half_ticks = 0x800BE9A0;   // byte
inline constexpr vaddr ticks_total = 0x800BE9AC;
inline constexpr vaddr ticks_mod30 = 0x800BE9B0;
inline constexpr vaddr frame_time_history = 0x800BE5E8; // 10 floats
inline constexpr vaddr frame_time_history_pos = 0x800BE619;
inline constexpr vaddr frame_time_history_fill = 0x800BE61A;
inline constexpr vaddr frame_time_average = 0x800BE9B8;
inline constexpr vaddr frame_time_average_inv = 0x800BE9BC;
inline constexpr vaddr average_factor = 0x800968D0;     // float, game data
inline constexpr vaddr camera0_listener = 0x2A4;        // camera record: three floats

inline constexpr uint32_t preamble_bytes = 40;
inline constexpr uint32_t pause_message = 0x47;
inline constexpr uint32_t frontend_reseed = 0x81280783;
} // namespace frame_state

// Frame messages: the record's first s16.
enum FrameMessage : int16_t { retrace_notice = 1, task_done = 2, reset_notice = 4 };

GAME_ROUTINE(game_frame_sync, 0x150186D0, void());
// -> 0 when the room's frames are over, else 1
GAME_ROUTINE(game_frame_run, 0x1501878C, int32_t());
GAME_ROUTINE(frame_services_begin, 0x1501905C, void());
GAME_ROUTINE(frame_time_update, 0x15019F20, void());
GAME_ROUTINE(gfx_frame_lists_begin, 0x1501A39C, void());

// What the main thread does after a reset notice: wait for nothing, forever.
// A test replaces it to see the thread arrive there; returns the one it
// replaces.
using ResetIdle = void(uint8_t* rdram);
ResetIdle* set_reset_idle(ResetIdle* idle);

} // namespace game
