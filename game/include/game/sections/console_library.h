/*
 * Gives address and argument shape to the library calls behind threads, video, input, audio,
 * cartridge, save memory and 64-bit arithmetic; no routine body sits here. Message queues join the
 * asynchronous parts: a caller creates a queue, hands it to a timer, device request or event, and
 * receives from it to learn of completion. Managers and devices are set up before the requests
 * that rely on them. Records and buffers passed to a pending request stay in use until its message
 * arrives.
 */
#pragma once
// The console-library routines the game calls, as the game's code calls
// them: the runtime's replacements (recomp/console_library.h, recomp/pi.h,
// recomp/save_memory.h) do the work at the library's addresses. Where the
// game carries a second copy of a routine, the copy has a declaration of its
// own at its address. 64-bit values travel as high:low word pairs, starting
// at an even register (a timer's countdown in a2:a3).
#include "game/routine.h"

namespace game {

// The new thread stays stopped until thread_start_recomp. stack_top is the high end of its stack,
// since the stack grows downwards.
GAME_ROUTINE_SHAPE(thread_create_recomp, 0x100037F0,
                   void(Out thread, int32_t id, uint32_t entry, uint32_t argument, uint32_t stack_top, int32_t priority));
GAME_ROUTINE_SHAPE(thread_start_recomp, 0x10022A60, void(Out thread));
// 0 for the running thread.
GAME_ROUTINE_SHAPE(thread_stop_recomp, 0x10022E00, void(OutOrNull thread));
// Null again means the running thread, here and in the two priority calls; a thread that destroys
// itself does not come back from the call.
GAME_ROUTINE_SHAPE(thread_destroy_recomp, 0x10026150, void(OutOrNull thread));
GAME_ROUTINE_SHAPE(thread_set_priority_recomp, 0x10022BB0, void(OutOrNull thread, int32_t priority));
GAME_ROUTINE_SHAPE(thread_get_priority_recomp, 0x10023830, int32_t(PtrOrNull thread));

// A message queue's record, which its creation fills.
inline constexpr uint32_t message_queue_size = 24;
// count is a number of messages, not bytes: a count of 8 needs 32 bytes at messages. The queue
// keeps using that storage, so it must live as long as the queue.
GAME_ROUTINE_SHAPE(message_queue_create_recomp, 0x10023790, void(Out queue, Out messages, int32_t count));
// flag 1: wait for room (or a message); v0 = 0, or -1 when not waiting and none.
GAME_ROUTINE_SHAPE(message_send_recomp, 0x10023580, int32_t(Out queue, uint32_t message, int32_t flag));
// Puts the message at the front, so it is received before those already waiting; flag and result
// work as for a send.
GAME_ROUTINE_SHAPE(message_jam_recomp, 0x100274A0, int32_t(Out queue, uint32_t message, int32_t flag));
// A null message pointer still removes a message but drops its value, which suits queues used only
// as a signal.
GAME_ROUTINE_SHAPE(message_receive_recomp, 0x10023440, int32_t(Out queue, OutToOrNull<uint32_t> message, int32_t flag));
GAME_ROUTINE_SHAPE(event_message_set_recomp, 0x100237C0, void(uint32_t event, PtrOrNull queue, uint32_t message));

// The 32-bit count wraps, so compare times by unsigned subtraction: from 0xFFFFFFF0 to 0x10 is
// 0x20 counts.
GAME_ROUTINE_SHAPE(clock_get_count_recomp, 0x10024770, uint32_t());
GAME_ROUTINE_SHAPE(clock_get_time_recomp, 0x10024F40, uint64_t());
// The unused word fills a1 so that the countdown can start at a2. An interval of 0 fires once; any
// other value repeats the timer at that interval.
GAME_ROUTINE_SHAPE(timer_set_recomp, 0x10024A40,
                   int32_t(Out timer, uint32_t unused, uint32_t countdown_high, uint32_t countdown_low, uint32_t interval_high,
                           uint32_t interval_low, PtrOrNull queue, uint32_t message));
// This copy lies in the game segment's link range, the one above in the boot segment's; the
// arguments are the same.
GAME_ROUTINE_SHAPE(func_151EF9C0, 0x151EF9C0,
                   int32_t(Out timer, uint32_t unused, uint32_t countdown_high, uint32_t countdown_low, uint32_t interval_high,
                           uint32_t interval_low, PtrOrNull queue, uint32_t message));

GAME_ROUTINE_SHAPE(vi_set_mode_recomp, 0x100247C0, void(Ptr mode));
// The swap takes effect at a vertical retrace, so the old buffer may still be on screen when this
// returns. Wait until the current and next framebuffers agree before drawing into the old one.
GAME_ROUTINE_SHAPE(vi_swap_buffer_recomp, 0x10024830, void(Ptr frame_buffer));
GAME_ROUTINE_SHAPE(vi_set_event_recomp, 0x10024EA0, void(PtrOrNull queue, uint32_t message, uint32_t retrace_count));
GAME_ROUTINE_SHAPE(vi_get_current_framebuffer_recomp, 0x10024E20, Ptr());
GAME_ROUTINE_SHAPE(vi_get_next_framebuffer_recomp, 0x10024E60, Ptr());
GAME_ROUTINE_SHAPE(vi_black_recomp, 0x10026250, void(uint8_t black));
GAME_ROUTINE_SHAPE(vi_manager_create_recomp, 0x100034E0, void(int32_t priority));
GAME_ROUTINE_SHAPE(virtual_to_physical_recomp, 0x100233C0, uint32_t(uint32_t address));

// Status: four records; v0 = 0 or an error.
GAME_ROUTINE_SHAPE(controller_init_recomp, 0x10025340, int32_t(Ptr queue, OutTo<uint8_t> pattern, Out status));
GAME_ROUTINE_SHAPE(func_151EF090, 0x151EF090, int32_t(Ptr queue, Out pattern, Out status));
// Only starts the read; receive the message from queue before fetching the pads with
// controller_get_read_data_recomp.
GAME_ROUTINE_SHAPE(controller_start_read_recomp, 0x10024BC0, int32_t(Ptr queue));
GAME_ROUTINE_SHAPE(func_151EFAA0, 0x151EFAA0, int32_t(Ptr queue));
GAME_ROUTINE_SHAPE(controller_get_read_data_recomp, 0x10024C84, void(Out pads));
GAME_ROUTINE_SHAPE(func_151EFB64, 0x151EFB64, void(Out pads));
GAME_ROUTINE_SHAPE(motor_init_recomp, 0x100057E0, int32_t(Ptr queue, Out pack, int32_t channel));
GAME_ROUTINE_SHAPE(motor_start_recomp, 0x100056A0, int32_t(Ptr pack));
GAME_ROUTINE_SHAPE(motor_stop_recomp, 0x10005570, int32_t(Ptr pack));

GAME_ROUTINE_SHAPE(ai_set_frequency_recomp, 0x100263D0, int32_t(uint32_t frequency));
GAME_ROUTINE_SHAPE(ai_set_next_buffer_recomp, 0x10002DB0, int32_t(Ptr buffer, uint32_t size));
GAME_ROUTINE_SHAPE(ai_get_status_recomp, 0x10024A30, uint32_t());

GAME_ROUTINE_SHAPE(sp_task_load_recomp, 0x10003330, void(Ptr task));
GAME_ROUTINE_SHAPE(sp_task_start_recomp, 0x1000349C, void(Ptr task));
// Only asks the running task to yield. Once the task has stopped, sp_task_yielded_recomp tells
// whether it yielded or had already finished.
GAME_ROUTINE_SHAPE(sp_task_yield_recomp, 0x10024BA0, void());
GAME_ROUTINE_SHAPE(sp_task_yielded_recomp, 0x10024B20, uint32_t(Ptr task));

// The I/O message a cartridge DMA request fills and later posts to its queue.
inline constexpr uint32_t pi_io_message_size = 24;
// Returns before the copy is done: message and ram must stay valid and untouched until the
// completion message reaches queue.
GAME_ROUTINE_SHAPE(pi_start_dma_recomp, 0x10024920,
                   int32_t(Out message, int32_t priority, int32_t direction, uint32_t cart_address, Out ram, uint32_t size,
                           Ptr queue));
GAME_ROUTINE_SHAPE(pi_manager_create_recomp, 0x100030A0,
                   void(int32_t priority, Out command_queue, Out command_messages, int32_t count));
GAME_ROUTINE_SHAPE(osEPiRawStartDma_recomp, 0x10023930,
                   int32_t(Ptr handle, int32_t direction, uint32_t cart_address, Out ram, uint32_t size));

GAME_ROUTINE_SHAPE(eeprom_probe_recomp, 0x151DD460, int32_t(Ptr queue));
// block counts units of 8 bytes, so block 3 starts at byte 24 and buffer must hold 8 bytes.
GAME_ROUTINE_SHAPE(osEepromRead_recomp, 0x151DD140, int32_t(Ptr queue, uint8_t block, Out buffer));
GAME_ROUTINE_SHAPE(osEepromWrite_recomp, 0x151DD4E0, int32_t(Ptr queue, uint8_t block, Ptr buffer));

// The result is the mask to hand to restore_interrupts_recomp; nested pairs each restore their
// own, innermost first.
GAME_ROUTINE_SHAPE(disable_interrupts_recomp, 0x10022DC0, uint32_t());
GAME_ROUTINE_SHAPE(restore_interrupts_recomp, 0x10022DE0, void(uint32_t mask));
GAME_ROUTINE_SHAPE(set_interrupt_mask_recomp, 0x10024880, uint32_t(uint32_t mask));
GAME_ROUTINE_SHAPE(dcache_writeback_recomp, 0x10023D20, void(Ptr start, int32_t size));
GAME_ROUTINE_SHAPE(dcache_invalidate_recomp, 0x10022D10, void(Ptr start, int32_t size));
GAME_ROUTINE_SHAPE(dcache_writeback_all_recomp, 0x10024F10, void());
GAME_ROUTINE_SHAPE(icache_invalidate_recomp, 0x10022C90, void(Ptr start, int32_t size));
GAME_ROUTINE_SHAPE(console_init_common_recomp, 0x10022790, void());
GAME_ROUTINE_SHAPE(fpu_set_control_recomp, 0x10022A50, uint32_t(uint32_t control));
GAME_ROUTINE_SHAPE(noop_stub_recomp, 0x10023DB0, void());
GAME_ROUTINE_SHAPE(zero_stub_recomp, 0x100262C0, uint32_t());

// The compiler's 64-bit arithmetic; shifts take the low 6 bits of the count.
GAME_ROUTINE_SHAPE(int64_div_recomp, 0x1002690C, int64_t(uint32_t a_high, uint32_t a_low, uint32_t b_high, uint32_t b_low));
GAME_ROUTINE_SHAPE(int64_mul_recomp, 0x10026968, int64_t(uint32_t a_high, uint32_t a_low, uint32_t b_high, uint32_t b_low));
GAME_ROUTINE_SHAPE(__ull_div_recomp, 0x10026868, uint64_t(uint32_t a_high, uint32_t a_low, uint32_t b_high, uint32_t b_low));
GAME_ROUTINE_SHAPE(__ull_rem_recomp, 0x1002682C, uint64_t(uint32_t a_high, uint32_t a_low, uint32_t b_high, uint32_t b_low));
// The count is a 64-bit pair too: not_read_a is its high word and shift its low one. A shift of 65
// therefore acts as 1.
GAME_ROUTINE_SHAPE(int64_shift_left_recomp, 0x100268A4, int64_t(uint32_t a_high, uint32_t a_low, uint32_t not_read_a, uint32_t shift));
GAME_ROUTINE_SHAPE(__ull_rshift_recomp, 0x10026800, uint64_t(uint32_t a_high, uint32_t a_low, uint32_t not_read_a, uint32_t shift));

} // namespace game
