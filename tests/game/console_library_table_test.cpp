#include <gtest/gtest.h>

#include "game/sections.h"
#include "game/sections/console_library.h"
#include "recomp/console_library.h"
#include "recomp/overlays.h"
#include "recomp/pi.h"
#include "recomp/save_memory.h"
#include "support/console_fixture.h"

namespace {

struct Binding {
    uint32_t vram;
    recomp_func_t* func;
};

// Every console address the game's code reaches a console-library routine at:
// a replacement missing here stops a real run in the function lookup.
const Binding bindings[] = {
    {game::fn::thread_create_recomp.address, thread_create_recomp},
    {game::fn::thread_start_recomp.address, thread_start_recomp},
    {game::fn::thread_stop_recomp.address, thread_stop_recomp},
    {game::fn::thread_destroy_recomp.address, thread_destroy_recomp},
    {game::fn::thread_set_priority_recomp.address, thread_set_priority_recomp},
    {game::fn::thread_get_priority_recomp.address, thread_get_priority_recomp},
    {game::fn::message_queue_create_recomp.address, message_queue_create_recomp},
    {game::fn::message_send_recomp.address, message_send_recomp},
    {game::fn::message_jam_recomp.address, message_jam_recomp},
    {game::fn::message_receive_recomp.address, message_receive_recomp},
    {game::fn::event_message_set_recomp.address, event_message_set_recomp},
    {game::fn::clock_get_count_recomp.address, clock_get_count_recomp},
    {game::fn::clock_get_time_recomp.address, clock_get_time_recomp},
    {game::fn::timer_set_recomp.address, timer_set_recomp},
    {game::fn::func_151EF9C0.address, timer_set_recomp},
    {game::fn::vi_set_mode_recomp.address, vi_set_mode_recomp},
    {game::fn::vi_swap_buffer_recomp.address, vi_swap_buffer_recomp},
    {game::fn::vi_set_event_recomp.address, vi_set_event_recomp},
    {game::fn::vi_get_current_framebuffer_recomp.address, vi_get_current_framebuffer_recomp},
    {game::fn::vi_get_next_framebuffer_recomp.address, vi_get_next_framebuffer_recomp},
    {game::fn::vi_black_recomp.address, vi_black_recomp},
    {game::fn::vi_manager_create_recomp.address, vi_manager_create_recomp},
    {game::fn::virtual_to_physical_recomp.address, virtual_to_physical_recomp},
    {game::fn::controller_init_recomp.address, controller_init_recomp},
    {game::fn::func_151EF090.address, controller_init_recomp},
    {game::fn::controller_start_read_recomp.address, controller_start_read_recomp},
    {game::fn::func_151EFAA0.address, controller_start_read_recomp},
    {game::fn::controller_get_read_data_recomp.address, controller_get_read_data_recomp},
    {game::fn::func_151EFB64.address, controller_get_read_data_recomp},
    {game::fn::motor_init_recomp.address, motor_init_recomp},
    {game::fn::motor_start_recomp.address, motor_start_recomp},
    {game::fn::motor_stop_recomp.address, motor_stop_recomp},
    {game::fn::ai_set_frequency_recomp.address, ai_set_frequency_recomp},
    {game::fn::ai_set_next_buffer_recomp.address, ai_set_next_buffer_recomp},
    {game::fn::ai_get_status_recomp.address, ai_get_status_recomp},
    {game::fn::sp_task_load_recomp.address, sp_task_load_recomp},
    {game::fn::sp_task_start_recomp.address, sp_task_start_recomp},
    {game::fn::sp_task_yield_recomp.address, sp_task_yield_recomp},
    {game::fn::sp_task_yielded_recomp.address, sp_task_yielded_recomp},
    {game::fn::pi_start_dma_recomp.address, pi_start_dma_recomp},
    {game::fn::pi_manager_create_recomp.address, pi_manager_create_recomp},
    {game::fn::osEPiRawStartDma_recomp.address, osEPiRawStartDma_recomp},
    {game::fn::eeprom_probe_recomp.address, eeprom_probe_recomp},
    {game::fn::osEepromRead_recomp.address, osEepromRead_recomp},
    {game::fn::osEepromWrite_recomp.address, osEepromWrite_recomp},
    {game::fn::disable_interrupts_recomp.address, disable_interrupts_recomp},
    {game::fn::restore_interrupts_recomp.address, restore_interrupts_recomp},
    {game::fn::set_interrupt_mask_recomp.address, set_interrupt_mask_recomp},
    {game::fn::dcache_writeback_recomp.address, dcache_writeback_recomp},
    {game::fn::dcache_invalidate_recomp.address, dcache_invalidate_recomp},
    {game::fn::dcache_writeback_all_recomp.address, dcache_writeback_all_recomp},
    {game::fn::icache_invalidate_recomp.address, icache_invalidate_recomp},
    {game::fn::console_init_common_recomp.address, console_init_common_recomp},
    {game::fn::fpu_set_control_recomp.address, fpu_set_control_recomp},
    {game::fn::noop_stub_recomp.address, noop_stub_recomp},
    {game::fn::zero_stub_recomp.address, zero_stub_recomp},
    {game::fn::int64_div_recomp.address, int64_div_recomp},
    {game::fn::int64_mul_recomp.address, int64_mul_recomp},
    {game::fn::__ull_div_recomp.address, __ull_div_recomp},
    {game::fn::__ull_rem_recomp.address, __ull_rem_recomp},
    {game::fn::int64_shift_left_recomp.address, int64_shift_left_recomp},
    {game::fn::__ull_rshift_recomp.address, __ull_rshift_recomp},
};

using ConsoleLibraryBindings = test::ConsoleFixture;

// Through the registered sections, as the game's indirect calls and the
// kernel routines' calls by address go.
TEST_F(ConsoleLibraryBindings, EveryBoundAddressReachesItsReplacement) {
    game::register_game_sections();
    recomp::overlays::reset_code_sections();
    for (const game::SectionLayout& s : game::game_sections) {
        recomp::overlays::load_overlays(s.rom, static_cast<int32_t>(s.ram), s.size);
    }
    for (const Binding& b : bindings) {
        EXPECT_EQ(get_function(b.vram), b.func) << std::hex << b.vram;
    }
    const Binding kernel_calls[] = {
        {game::fn::disable_interrupts_recomp.address, ::disable_interrupts_recomp},
        {game::fn::restore_interrupts_recomp.address, ::restore_interrupts_recomp},
        {game::fn::set_interrupt_mask_recomp.address, ::set_interrupt_mask_recomp},
        {game::fn::int64_div_recomp.address, ::int64_div_recomp},
        {game::fn::int64_mul_recomp.address, ::int64_mul_recomp},
        {game::fn::clock_get_count_recomp.address, ::clock_get_count_recomp},
        {game::fn::__ull_rem_recomp.address, ::__ull_rem_recomp},
        {game::fn::__ull_div_recomp.address, ::__ull_div_recomp},
        {game::fn::pi_manager_create_recomp.address, ::pi_manager_create_recomp},
        {game::fn::thread_start_recomp.address, ::thread_start_recomp},
        {game::fn::dcache_invalidate_recomp.address, ::dcache_invalidate_recomp},
        {game::fn::thread_stop_recomp.address, ::thread_stop_recomp},
        {game::fn::message_receive_recomp.address, ::message_receive_recomp},
        {game::fn::message_send_recomp.address, ::message_send_recomp},
        {game::fn::message_queue_create_recomp.address, ::message_queue_create_recomp},
        {game::fn::pi_start_dma_recomp.address, ::pi_start_dma_recomp},
    };
    for (const Binding& b : kernel_calls) {
        EXPECT_EQ(get_function(b.vram), b.func) << std::hex << b.vram;
    }
}

} // namespace
