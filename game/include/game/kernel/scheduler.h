#pragma once
// The scheduler thread: it paces frames by the video retrace, starts each
// frame's graphics task once its frame buffer has left the screen, lets audio
// tasks in between, shows finished frames and wakes the game and its retrace
// clients. Also the screen set-up the scheduler's start runs.
#include "game/kit.h"
#include "game/screen_globals.h"

namespace game {

namespace sched {
inline constexpr vaddr gfx_queue = 0x8003B1E8;     // 3 slots
inline constexpr vaddr gfx_slots = 0x8003B660;
inline constexpr vaddr audio_queue = 0x8003B200;   // 1 slot
inline constexpr vaddr audio_slot = 0x8003B670;
inline constexpr vaddr queue = 0x8003B218;         // 8 slots of event numbers
inline constexpr vaddr queue_slots = 0x8003B680;
inline constexpr vaddr wake_queue = 0x8003B230;    // word: the game's main queue
inline constexpr vaddr client_head = 0x8003B234;
inline constexpr vaddr retraces = 0x8003B238;      // byte: since the last frame start, 255 at most
inline constexpr vaddr min_retraces = 0x8003B239;  // byte
inline constexpr vaddr min_countdown = 0x8003B23A; // byte
inline constexpr vaddr frame_message = 0x8003B240; // message record of type 1
inline constexpr vaddr spare_message = 0x8003A5C8; // message record of type 4
inline constexpr vaddr audio_timer = 0x8003A588;
inline constexpr vaddr stack_bottom = 0x8003B260;
inline constexpr vaddr stack_top = 0x8003B660;
inline constexpr vaddr thread_record = 0x8003B6A0;
inline constexpr vaddr gfx_task = 0x8002AC50;      // word: current graphics task
inline constexpr vaddr audio_task = 0x8002AC54;    // word: current audio task
inline constexpr vaddr gfx_task_started = 0x8002AC58;
inline constexpr vaddr audio_waiting = 0x8002AC6C; // byte: audio task waits for its timer
inline constexpr vaddr gfx_restarted = 0x8003A580;
inline constexpr vaddr audio_running = 0x8003A581;
inline constexpr vaddr gfx_state = 0x8003A582;
inline constexpr vaddr gfx_rsp_busy = 0x8003A583;
inline constexpr vaddr rdp_done = 0x8003A584;
inline constexpr vaddr task_copy = 0x80036B60;     // sp_task_prepare's result
inline constexpr vaddr video_mode = 0x8002AB90;    // two 80-byte records, game data
inline constexpr vaddr video_mode_second = 0x8002ABE0;

// Event numbers on the scheduler queue.
enum Event : uint32_t { retrace = 0, rdp_finished = 1, rsp_finished = 2, audio_start = 3, controller_read = 6 };

// Graphics states.
enum State : uint8_t { idle = 0, running = 1, waiting = 2, yield_requested = 3, audio_over_yield = 4, finished = 6 };

// Scheduler task record fields, and retrace client fields.
inline constexpr uint32_t task_flags = 0x0C;    // bit 0x40: show the frame buffer when done
inline constexpr uint32_t task_frame_buffer = 0x10;
inline constexpr uint32_t task_rsp = 0x18;      // the runtime's 64-byte task record
inline constexpr uint32_t task_reply_queue = 0x58;
inline constexpr uint32_t task_reply = 0x5C;
inline constexpr uint32_t show_frame = 0x40;
inline constexpr uint32_t client_next = 0x00;
inline constexpr uint32_t client_queue = 0x04;
inline constexpr uint32_t client_flags = 0x08;  // bit 0: skipped
} // namespace sched

inline constexpr vaddr zbuffer_address = 0x800BE9C4;
inline constexpr vaddr frame_ticks = 0x800BE9E4;
inline constexpr vaddr cutscene_flag = 0x800C35EA;
inline constexpr vaddr controller_queue = 0x800BE900;

// Wakes the queue at frame starts.
GAME_ROUTINE(scheduler_start, 0x100050A0, void(Ptr wake));
GAME_ROUTINE(video_init, 0x100039C0, void());
// Both frame buffers in one colour.
GAME_ROUTINE(video_framebuffers_setup, 0x10003ACC, void(uint32_t red, uint32_t green, uint32_t blue));
// The scheduler thread's body; never returns.
GAME_ROUTINE(func_100049E0, 0x100049E0, void(uint32_t not_read_a));
GAME_ROUTINE(scheduler_post_frame, 0x100051E8, void());
GAME_ROUTINE(scheduler_add_client, 0x100051C8, void(OutTo<uint32_t[2]> client, Ptr queue));
GAME_ROUTINE(scheduler_try_start_frame, 0x10004DB0, void());
GAME_ROUTINE(scheduler_run_frame_task, 0x10004F00, void());
GAME_ROUTINE(scheduler_frame_done, 0x10004FE0, void());
GAME_ROUTINE(scheduler_frame_present, 0x10005020, void());
// v0 = a copy of the task with its addresses made physical.
GAME_ROUTINE(sp_task_prepare, 0x10003220, Ptr(Ptr task));

} // namespace game
