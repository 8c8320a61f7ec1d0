// The console-library routines the game's code calls by address, bound to the
// runtime's replacements. Entries of MIPS size 0: the runtime supplies the
// body. Where the game carries a second copy of a library routine, the copy's
// address is bound to the same replacement under a name of its own.
#include "game/kit.h"
#include "game/sections/console_library.h"
#include "recomp/console_library.h"
#include "recomp/pi.h"
#include "recomp/save_memory.h"

namespace game {

namespace {

// Enters a runtime routine under its own name. The leading :: picks the routine from the global
// namespace, even if game declares one of the same name. An entry whose name must differ from its
// routine can't use this shorthand and spells out GAME_FUNC_BODY instead.
#define LIBRARY(name, vram) GAME_FUNC_BODY(name, vram, 0, ::name)

// Rows are grouped by subject, not address; SectionBuilder::add places each one by its address, so
// their order has no effect on where they land. Each name and each address may appear only once
// across all the registered tables, and each address must lie inside a code section, or start-up
// ends with an error. That is why a second copy needs its own name: timer_set_recomp serves
// 0x10024A40 directly and 0x151EF9C0 as func_151EF9C0. To bind another copy, add a row with a
// fresh name and the same body.
const GameFunction table[] = {
    LIBRARY(thread_create_recomp, 0x100037F0),
    LIBRARY(thread_start_recomp, 0x10022A60),
    LIBRARY(thread_stop_recomp, 0x10022E00),
    LIBRARY(thread_destroy_recomp, 0x10026150),
    LIBRARY(thread_set_priority_recomp, 0x10022BB0),
    LIBRARY(thread_get_priority_recomp, 0x10023830),

    LIBRARY(message_queue_create_recomp, 0x10023790),
    LIBRARY(message_send_recomp, 0x10023580),
    LIBRARY(message_jam_recomp, 0x100274A0),
    LIBRARY(message_receive_recomp, 0x10023440),
    LIBRARY(event_message_set_recomp, 0x100237C0),

    LIBRARY(clock_get_count_recomp, 0x10024770),
    LIBRARY(clock_get_time_recomp, 0x10024F40),
    LIBRARY(timer_set_recomp, 0x10024A40),
    GAME_FUNC_BODY(func_151EF9C0, 0x151EF9C0, 0, ::timer_set_recomp),

    LIBRARY(vi_set_mode_recomp, 0x100247C0),
    LIBRARY(vi_swap_buffer_recomp, 0x10024830),
    LIBRARY(vi_set_event_recomp, 0x10024EA0),
    LIBRARY(vi_get_current_framebuffer_recomp, 0x10024E20),
    LIBRARY(vi_get_next_framebuffer_recomp, 0x10024E60),
    LIBRARY(vi_black_recomp, 0x10026250),
    LIBRARY(vi_manager_create_recomp, 0x100034E0),
    LIBRARY(virtual_to_physical_recomp, 0x100233C0),

    LIBRARY(controller_init_recomp, 0x10025340),
    GAME_FUNC_BODY(func_151EF090, 0x151EF090, 0, ::controller_init_recomp),
    LIBRARY(controller_start_read_recomp, 0x10024BC0),
    GAME_FUNC_BODY(func_151EFAA0, 0x151EFAA0, 0, ::controller_start_read_recomp),
    LIBRARY(controller_get_read_data_recomp, 0x10024C84),
    GAME_FUNC_BODY(func_151EFB64, 0x151EFB64, 0, ::controller_get_read_data_recomp),
    LIBRARY(motor_init_recomp, 0x100057E0),
    LIBRARY(motor_start_recomp, 0x100056A0),
    LIBRARY(motor_stop_recomp, 0x10005570),

    LIBRARY(ai_set_frequency_recomp, 0x100263D0),
    LIBRARY(ai_set_next_buffer_recomp, 0x10002DB0),
    LIBRARY(ai_get_status_recomp, 0x10024A30),

    LIBRARY(sp_task_load_recomp, 0x10003330),
    LIBRARY(sp_task_start_recomp, 0x1000349C),
    LIBRARY(sp_task_yield_recomp, 0x10024BA0),
    LIBRARY(sp_task_yielded_recomp, 0x10024B20),

    LIBRARY(pi_start_dma_recomp, 0x10024920),
    LIBRARY(pi_manager_create_recomp, 0x100030A0),
    LIBRARY(osEPiRawStartDma_recomp, 0x10023930),

    LIBRARY(eeprom_probe_recomp, 0x151DD460),
    LIBRARY(osEepromRead_recomp, 0x151DD140),
    LIBRARY(osEepromWrite_recomp, 0x151DD4E0),

    LIBRARY(disable_interrupts_recomp, 0x10022DC0),
    LIBRARY(restore_interrupts_recomp, 0x10022DE0),
    LIBRARY(set_interrupt_mask_recomp, 0x10024880),
    LIBRARY(dcache_writeback_recomp, 0x10023D20),
    LIBRARY(dcache_invalidate_recomp, 0x10022D10),
    LIBRARY(dcache_writeback_all_recomp, 0x10024F10),
    LIBRARY(icache_invalidate_recomp, 0x10022C90),
    LIBRARY(console_init_common_recomp, 0x10022790),
    LIBRARY(fpu_set_control_recomp, 0x10022A50),
    LIBRARY(noop_stub_recomp, 0x10023DB0),
    LIBRARY(zero_stub_recomp, 0x100262C0),

    LIBRARY(int64_div_recomp, 0x1002690C),
    LIBRARY(int64_mul_recomp, 0x10026968),
    LIBRARY(__ull_div_recomp, 0x10026868),
    LIBRARY(__ull_rem_recomp, 0x1002682C),
    LIBRARY(int64_shift_left_recomp, 0x100268A4),
    LIBRARY(__ull_rshift_recomp, 0x10026800),
};

#undef LIBRARY

} // namespace

// The array sits in an unnamed namespace, so other files can reach it only through this object. A
// const at namespace scope is local to its file by default, and extern gives it the linkage that
// the list of tables needs.
extern const FunctionTable console_library_functions = table;

} // namespace game
