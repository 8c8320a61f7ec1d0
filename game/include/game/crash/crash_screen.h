#pragma once
// The crash screen of the fatal-error overlay: given the record of a thread
// that faulted, it draws into the frame buffer, reads the first controller
// through the controller services, and lets the user browse a prompt, a main
// menu, the saved registers and the stack until they resume the thread or
// give up. Nothing in the game or the host enters it; a front end that wants
// an in-game crash screen calls crash_screen_run on a fault.
#include "game/kit.h"

namespace game {

namespace crash_screen_data {
inline constexpr vaddr pads = 0x160036F0;             // 4 x 6 bytes: buttons, stick x, stick y, errors
inline constexpr vaddr register_names = 0x160037F0;   // 28 x (two characters, slot offset / 4), then 0
inline constexpr vaddr exception_names = 0x16003848;  // 16 string pointers
inline constexpr vaddr buttons_pressed = 0x16003890;  // newly pressed at this poll
inline constexpr vaddr buttons_down = 0x16003894;
inline constexpr vaddr buttons_before = 0x16003898;   // down at the previous poll
inline constexpr vaddr shown_thread = 0x1600389C;
inline constexpr vaddr fatal_trap_flag = 0x160038A4;  // byte
inline constexpr vaddr tlb_entry_lo0 = 0x160038AC;    // 32 words each
inline constexpr vaddr tlb_entry_lo1 = 0x1600392C;
inline constexpr vaddr tlb_entry_hi = 0x160039AC;
inline constexpr vaddr tlb_page_mask = 0x16003A2C;
inline constexpr vaddr pc_mapped = 0x16003AF0;
inline constexpr vaddr screen = 0x16003AF4;           // byte, 0..3
inline constexpr vaddr draw_routines = 0x16003AF8;    // 4 routine addresses
inline constexpr vaddr input_routines = 0x16003B08;   // 4 routine addresses
inline constexpr vaddr menu_selection = 0x16003B1C;   // signed byte, 0..2
inline constexpr vaddr menu_labels = 0x16003B20;      // 2 string pointers
inline constexpr vaddr register_page = 0x16003B28;    // signed byte, 0..2
inline constexpr vaddr fp_cause_names = 0x16003B30;   // 6 string pointers
inline constexpr vaddr stack_scroll = 0x16003B4C;     // words, 0..200

// Game data the crash screen reads.
inline constexpr vaddr reset_pending = 0x8002AC5C;
inline constexpr vaddr main_thread_record = 0x80031AE0;
inline constexpr vaddr tlb_entry_image = 0x8003C8E8;  // EntryLo0, EntryLo1, EntryHi, PageMask
} // namespace crash_screen_data

// Controller buttons, and the stick directions the crash screen adds.
namespace crash_button {
inline constexpr uint32_t a = 0x8000;
inline constexpr uint32_t b = 0x4000;
inline constexpr uint32_t c_up = 0x0008;
inline constexpr uint32_t c_down = 0x0004;
inline constexpr uint32_t c_left = 0x0002;
inline constexpr uint32_t c_right = 0x0001;
inline constexpr uint32_t stick_left = 0x10000;
inline constexpr uint32_t stick_right = 0x20000;
inline constexpr uint32_t stick_up = 0x40000;
inline constexpr uint32_t stick_down = 0x80000;
} // namespace crash_button

// Input routines' results.
namespace crash_input {
inline constexpr int32_t none = 0;
inline constexpr int32_t redraw = 1;
inline constexpr int32_t clear_and_redraw = 3;
inline constexpr int32_t leave = 4;
} // namespace crash_input

// (thread record) -> v0 = 1 when the thread was prepared for resuming, 0
// when the screen was not shown or the user chose "HOSTDEBUG".
GAME_ROUTINE(crash_screen_run, 0x16000B14, uint32_t(Out thread));

// The four screens: draw routines, and input routines returning a
// crash_input result.
GAME_ROUTINE(crash_press_button_draw, 0x16000000, void());
GAME_ROUTINE(crash_press_button_update, 0x16000028, uint32_t());
GAME_ROUTINE(crash_main_menu_draw, 0x16000058, void());
GAME_ROUTINE(crash_main_menu_update, 0x16000224, uint32_t());
GAME_ROUTINE(crash_registers_draw, 0x16000314, void());
GAME_ROUTINE(crash_registers_update, 0x16000384, uint32_t());
GAME_ROUTINE(crash_stack_draw, 0x1600078C, void());
GAME_ROUTINE(crash_stack_update, 0x16000A5C, uint32_t());

// Controller reading of the overlay: a button read of every controller
// through the controller interface, which here is the controller services.
// v0 = the transfer's result.
GAME_ROUTINE(crash_controller_poll, 0x16001700, uint32_t());
GAME_ROUTINE(crash_controller_request, 0x160018BC, void());
// Copies every controller's reply into the pad records.
GAME_ROUTINE(crash_controller_copy, 0x16001830, void());
// Direction 1 to the controller interface, 0 from it; a 64-byte buffer.
// v0 = 0, or -1 for a buffer that is not word-aligned.
GAME_ROUTINE(crash_si_dma, 0x160019A8, int32_t(uint32_t direction, Out buffer));
// The TLB is not emulated: the copies keep their contents.
GAME_ROUTINE(crash_tlb_read, 0x16003650, void());
GAME_ROUTINE(crash_empty_1, 0x16000304, void());
GAME_ROUTINE(crash_empty_2, 0x1600030C, void());
GAME_ROUTINE(crash_empty_3, 0x16001A64, void());
// Stores its words into the caller's argument slots.
GAME_ROUTINE(crash_store_args, 0x16001AB0, void(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth));

// Reads the first controller through the controller services into pad
// record 0, as a poll and copy would.
void crash_read_first_pad(uint8_t* rdram);

} // namespace game
