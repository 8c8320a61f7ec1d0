#pragma once
// Replacements for the console's operating-system library. Each takes its
// arguments where the console's calling convention puts them (a0-a3, then the
// words at sp+0x10, sp+0x14, ...; 64-bit values as high:low register pairs;
// floats in f12), calls the service that does the work and leaves the result
// where the console function would: 32-bit results sign-extended in r2 (the
// unsigned ones zero-extended), 64-bit results in r2 (high) and r3 (low), float
// results in f0. A replacement of a function without a result leaves r2 alone.
// The cartridge and RSP-task replacements are in recomp/pi.h, the EEPROM ones
// in recomp/save_memory.h.
#include <cstdint>

#include "recomp.h"

inline uint32_t ctx_arg_0(const recomp_context* ctx) { return (uint32_t)ctx->r4; }
inline uint32_t ctx_arg_1(const recomp_context* ctx) { return (uint32_t)ctx->r5; }
inline uint32_t ctx_arg_2(const recomp_context* ctx) { return (uint32_t)ctx->r6; }
inline uint8_t ctx_arg_0_u8(const recomp_context* ctx) { return (uint8_t)ctx->r4; }
inline void ctx_set_return(recomp_context* ctx, uint32_t value) { ctx->r2 = (gpr)(int64_t)(int32_t)value; }

extern "C" {
// Threads.
void thread_create_recomp(uint8_t* rdram, recomp_context* ctx);
void thread_start_recomp(uint8_t* rdram, recomp_context* ctx);
void thread_stop_recomp(uint8_t* rdram, recomp_context* ctx);
void thread_destroy_recomp(uint8_t* rdram, recomp_context* ctx);
void thread_set_priority_recomp(uint8_t* rdram, recomp_context* ctx);
void thread_get_priority_recomp(uint8_t* rdram, recomp_context* ctx);
void thread_get_id_recomp(uint8_t* rdram, recomp_context* ctx);

// Message queues and events.
void message_queue_create_recomp(uint8_t* rdram, recomp_context* ctx);
void message_send_recomp(uint8_t* rdram, recomp_context* ctx);
void message_jam_recomp(uint8_t* rdram, recomp_context* ctx);
void message_receive_recomp(uint8_t* rdram, recomp_context* ctx);
void event_message_set_recomp(uint8_t* rdram, recomp_context* ctx);

// Time.
void clock_get_count_recomp(uint8_t* rdram, recomp_context* ctx);
void clock_get_time_recomp(uint8_t* rdram, recomp_context* ctx);
void clock_set_time_recomp(uint8_t* rdram, recomp_context* ctx);
void clock_set_count_recomp(uint8_t* rdram, recomp_context* ctx);
void timer_set_recomp(uint8_t* rdram, recomp_context* ctx);
void timer_stop_recomp(uint8_t* rdram, recomp_context* ctx);

// Video.
void vi_set_mode_recomp(uint8_t* rdram, recomp_context* ctx);
void vi_swap_buffer_recomp(uint8_t* rdram, recomp_context* ctx);
void vi_set_event_recomp(uint8_t* rdram, recomp_context* ctx);
void vi_get_current_framebuffer_recomp(uint8_t* rdram, recomp_context* ctx);
void vi_get_next_framebuffer_recomp(uint8_t* rdram, recomp_context* ctx);
void vi_black_recomp(uint8_t* rdram, recomp_context* ctx);
void vi_repeat_line_recomp(uint8_t* rdram, recomp_context* ctx);
void vi_set_special_features_recomp(uint8_t* rdram, recomp_context* ctx);
void vi_set_x_scale_recomp(uint8_t* rdram, recomp_context* ctx);
void vi_set_y_scale_recomp(uint8_t* rdram, recomp_context* ctx);
void vi_manager_create_recomp(uint8_t* rdram, recomp_context* ctx);
void virtual_to_physical_recomp(uint8_t* rdram, recomp_context* ctx);

// Controllers and rumble.
void controller_init_recomp(uint8_t* rdram, recomp_context* ctx);
void controller_start_read_recomp(uint8_t* rdram, recomp_context* ctx);
void controller_get_read_data_recomp(uint8_t* rdram, recomp_context* ctx);
void controller_start_query_recomp(uint8_t* rdram, recomp_context* ctx);
void controller_get_query_recomp(uint8_t* rdram, recomp_context* ctx);
void controller_reset_recomp(uint8_t* rdram, recomp_context* ctx);
void controller_set_channels_recomp(uint8_t* rdram, recomp_context* ctx);
void motor_init_recomp(uint8_t* rdram, recomp_context* ctx);
void motor_start_recomp(uint8_t* rdram, recomp_context* ctx);
void motor_stop_recomp(uint8_t* rdram, recomp_context* ctx);
void motor_access_recomp(uint8_t* rdram, recomp_context* ctx);

// Audio.
void ai_set_frequency_recomp(uint8_t* rdram, recomp_context* ctx);
void ai_set_next_buffer_recomp(uint8_t* rdram, recomp_context* ctx);
void ai_get_length_recomp(uint8_t* rdram, recomp_context* ctx);
void ai_get_status_recomp(uint8_t* rdram, recomp_context* ctx);

// Interrupts, caches, start-up and constants.
void disable_interrupts_recomp(uint8_t* rdram, recomp_context* ctx);
void restore_interrupts_recomp(uint8_t* rdram, recomp_context* ctx);
void set_interrupt_mask_recomp(uint8_t* rdram, recomp_context* ctx);
void dcache_writeback_recomp(uint8_t* rdram, recomp_context* ctx);
void dcache_invalidate_recomp(uint8_t* rdram, recomp_context* ctx);
void dcache_writeback_all_recomp(uint8_t* rdram, recomp_context* ctx);
void icache_invalidate_recomp(uint8_t* rdram, recomp_context* ctx);
void console_init_common_recomp(uint8_t* rdram, recomp_context* ctx);
void console_init_recomp(uint8_t* rdram, recomp_context* ctx);
void fpu_set_control_recomp(uint8_t* rdram, recomp_context* ctx);
void get_memory_size_recomp(uint8_t* rdram, recomp_context* ctx);
void noop_stub_recomp(uint8_t* rdram, recomp_context* ctx);
void zero_stub_recomp(uint8_t* rdram, recomp_context* ctx);

// 64-bit arithmetic of the compiler's support library.
void int64_div_recomp(uint8_t* rdram, recomp_context* ctx);
void int64_mul_recomp(uint8_t* rdram, recomp_context* ctx);
void int64_shift_left_recomp(uint8_t* rdram, recomp_context* ctx);
void __ull_div_recomp(uint8_t* rdram, recomp_context* ctx);
void __ull_rem_recomp(uint8_t* rdram, recomp_context* ctx);
void __ull_rshift_recomp(uint8_t* rdram, recomp_context* ctx);
void int64_to_float_recomp(uint8_t* rdram, recomp_context* ctx);
void uint64_to_float_recomp(uint8_t* rdram, recomp_context* ctx);
void uint64_to_double_recomp(uint8_t* rdram, recomp_context* ctx);
void float_to_int64_recomp(uint8_t* rdram, recomp_context* ctx);
}
