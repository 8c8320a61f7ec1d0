/*
 * Checks that looking up a console address in the function table gives the native routine listed
 * for it. The test registers the game's sections, loads each one at its own address, and only then
 * asks for the functions, because the answers come from what has been loaded. Two tables supply
 * the pairs: the literal addresses below, and a second one inside the test whose addresses come
 * from the game::fn constants. The routines themselves are not called; their pointers are
 * compared, so the test says nothing about what they do.
 */
#include <gtest/gtest.h>

#include "game/sections.h"
#include "game/sections/console_library.h"
#include "recomp/console_library.h"
#include "recomp/overlays.h"
#include "recomp/pi.h"
#include "recomp/save_memory.h"
#include "support/console_fixture.h"

namespace {

// One expected answer of the lookup. Addresses are unique within a table but routines need not be:
// timer_set_recomp, for instance, must be reached from both 0x10024A40 and 0x151EF9C0, so a
// routine bound at one address can still fail at the other.
struct Binding {
    uint32_t vram;
    recomp_func_t* func;
};

// Every console address the game's code reaches a console-library routine at:
// a replacement missing here stops a real run in the function lookup.
const Binding bindings[] = {
    {0x100037F0, thread_create_recomp},
    {0x10022A60, thread_start_recomp},
    {0x10022E00, thread_stop_recomp},
    {0x10026150, thread_destroy_recomp},
    {0x10022BB0, thread_set_priority_recomp},
    {0x10023830, thread_get_priority_recomp},
    {0x10023790, message_queue_create_recomp},
    {0x10023580, message_send_recomp},
    {0x100274A0, message_jam_recomp},
    {0x10023440, message_receive_recomp},
    {0x100237C0, event_message_set_recomp},
    {0x10024770, clock_get_count_recomp},
    {0x10024F40, clock_get_time_recomp},
    {0x10024A40, timer_set_recomp},
    {0x151EF9C0, timer_set_recomp},
    {0x100247C0, vi_set_mode_recomp},
    {0x10024830, vi_swap_buffer_recomp},
    {0x10024EA0, vi_set_event_recomp},
    {0x10024E20, vi_get_current_framebuffer_recomp},
    {0x10024E60, vi_get_next_framebuffer_recomp},
    {0x10026250, vi_black_recomp},
    {0x100034E0, vi_manager_create_recomp},
    {0x100233C0, virtual_to_physical_recomp},
    {0x10025340, controller_init_recomp},
    {0x151EF090, controller_init_recomp},
    {0x10024BC0, controller_start_read_recomp},
    {0x151EFAA0, controller_start_read_recomp},
    {0x10024C84, controller_get_read_data_recomp},
    {0x151EFB64, controller_get_read_data_recomp},
    {0x100057E0, motor_init_recomp},
    {0x100056A0, motor_start_recomp},
    {0x10005570, motor_stop_recomp},
    {0x100263D0, ai_set_frequency_recomp},
    {0x10002DB0, ai_set_next_buffer_recomp},
    {0x10024A30, ai_get_status_recomp},
    {0x10003330, sp_task_load_recomp},
    {0x1000349C, sp_task_start_recomp},
    {0x10024BA0, sp_task_yield_recomp},
    {0x10024B20, sp_task_yielded_recomp},
    {0x10024920, pi_start_dma_recomp},
    {0x100030A0, pi_manager_create_recomp},
    {0x10023930, osEPiRawStartDma_recomp},
    {0x151DD460, eeprom_probe_recomp},
    {0x151DD140, osEepromRead_recomp},
    {0x151DD4E0, osEepromWrite_recomp},
    {0x10022DC0, disable_interrupts_recomp},
    {0x10022DE0, restore_interrupts_recomp},
    {0x10024880, set_interrupt_mask_recomp},
    {0x10023D20, dcache_writeback_recomp},
    {0x10022D10, dcache_invalidate_recomp},
    {0x10024F10, dcache_writeback_all_recomp},
    {0x10022C90, icache_invalidate_recomp},
    {0x10022790, console_init_common_recomp},
    {0x10022A50, fpu_set_control_recomp},
    {0x10023DB0, noop_stub_recomp},
    {0x100262C0, zero_stub_recomp},
    {0x1002690C, int64_div_recomp},
    {0x10026968, int64_mul_recomp},
    {0x10026868, __ull_div_recomp},
    {0x1002682C, __ull_rem_recomp},
    {0x100268A4, int64_shift_left_recomp},
    {0x10026800, __ull_rshift_recomp},
};

using ConsoleLibraryBindings = test::ConsoleFixture;

// Through the registered sections, as the game's indirect calls and the
// kernel routines' calls by address go.
TEST_F(ConsoleLibraryBindings, EveryBoundAddressReachesItsReplacement) {
    // The order of these steps matters: the loader finds code by ROM range among the registered
    // sections, so registration has to come before the loop, and a reset placed after the loop
    // would act on the sections just loaded.
    game::register_game_sections();
    recomp::overlays::reset_code_sections();
    for (const game::SectionLayout& s : game::game_sections) {
        // All sections are loaded together, so addresses around 0x10000000 and around 0x151E0000
        // resolve in the same pass. The loader takes a signed address: values below 0x80000000
        // pass through the cast unchanged, higher ones become negative.
        recomp::overlays::load_overlays(s.rom, static_cast<int32_t>(s.ram), s.size);
    }
    for (const Binding& b : bindings) {
        // The address is printed in hex because the two pointers alone would not tell which row
        // failed. EXPECT lets the loop go on, so one run lists all mismatching rows.
        EXPECT_EQ(get_function(b.vram), b.func) << std::hex << b.vram;
    }
    // These rows check the constants instead of literals: if a game::fn address drifts from the
    // place where its routine is bound, the table above still passes and this one fails. The
    // leading :: selects the global routine, as game::fn has an entry of the same name.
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
