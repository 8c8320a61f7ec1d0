#pragma once
// Console addresses of routines other subsystems own (console-library
// replacements of the runtime, the game's text printer) that kernel routines
// call through the function registry.
#include "game/kit.h"

namespace game::at {

inline constexpr vaddr disable_interrupts_recomp = 0x10022DC0;
inline constexpr vaddr restore_interrupts_recomp = 0x10022DE0;
inline constexpr vaddr set_interrupt_mask_recomp = 0x10024880;
inline constexpr vaddr int64_div_recomp = 0x1002690C;
inline constexpr vaddr int64_mul_recomp = 0x10026968;
inline constexpr vaddr text_init = 0x15042D50;
inline constexpr vaddr clock_get_count_recomp = 0x10024770;
inline constexpr vaddr ull_rem_recomp = 0x1002682C;  // __ull_rem_recomp
inline constexpr vaddr ull_div_recomp = 0x10026868;  // __ull_div_recomp
inline constexpr vaddr pi_manager_create_recomp = 0x100030A0;
inline constexpr vaddr thread_start_recomp = 0x10022A60;
inline constexpr vaddr dcache_invalidate_recomp = 0x10022D10;
inline constexpr vaddr thread_stop_recomp = 0x10022E00;
inline constexpr vaddr message_receive_recomp = 0x10023440;
inline constexpr vaddr message_send_recomp = 0x10023580;
inline constexpr vaddr message_queue_create_recomp = 0x10023790;
inline constexpr vaddr pi_start_dma_recomp = 0x10024920;
inline constexpr vaddr console_init_common_recomp = 0x10022790;
inline constexpr vaddr fpu_set_control_recomp = 0x10022A50;
inline constexpr vaddr thread_create_recomp = 0x100037F0;
inline constexpr vaddr thread_set_priority_recomp = 0x10022BB0;
inline constexpr vaddr icache_invalidate_recomp = 0x10022C90;
inline constexpr vaddr dcache_writeback_all_recomp = 0x10024F10;
inline constexpr vaddr vi_manager_create_recomp = 0x100034E0;
inline constexpr vaddr vi_set_event_recomp = 0x10024EA0;
inline constexpr vaddr vi_set_mode_recomp = 0x100247C0;
inline constexpr vaddr vi_swap_buffer_recomp = 0x10024830;
inline constexpr vaddr vi_get_current_framebuffer_recomp = 0x10024E20;
inline constexpr vaddr vi_get_next_framebuffer_recomp = 0x10024E60;
inline constexpr vaddr event_message_set_recomp = 0x100237C0;
inline constexpr vaddr timer_set_recomp = 0x10024A40;
inline constexpr vaddr clock_get_time_recomp = 0x10024F40;
inline constexpr vaddr ai_get_status_recomp = 0x10024A30;
inline constexpr vaddr sp_task_load_recomp = 0x10003330;
inline constexpr vaddr sp_task_start_recomp = 0x1000349C;
inline constexpr vaddr sp_task_yield_recomp = 0x10024BA0;
inline constexpr vaddr sp_task_yielded_recomp = 0x10024B20;
inline constexpr vaddr virtual_to_physical_recomp = 0x100233C0;
inline constexpr vaddr controller_start_read_recomp = 0x10024BC0;
inline constexpr vaddr motor_init_recomp = 0x100057E0;
inline constexpr vaddr motor_stop_recomp = 0x10005570;
inline constexpr vaddr audio_stop = 0x100093CC;
inline constexpr vaddr screen_mode_setup = 0x15015FBC;
inline constexpr vaddr class52_scheduler_pass = 0x1515FDA0;
inline constexpr vaddr func_15007830 = 0x15007830;  // the main loop, entered from the boot segment

} // namespace game::at
