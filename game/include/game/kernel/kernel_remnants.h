#pragma once
// What is left in the boot segment of the console kernel's own thread
// switching, exception and event delivery, and its debug text printer. The
// runtime owns threads, events and exceptions here, so most of these routines
// have no caller; the boot fatal trap is the one with a real effect.
#include "game/kit.h"
#include "game/screen_globals.h"

namespace game {

inline constexpr vaddr running_thread = 0x8002BE00;  // word: the running thread's record
inline constexpr vaddr run_queue = 0x8002C0F8;
inline constexpr vaddr kernel_saved_word = 0x8002BDF8;
inline constexpr vaddr debug_font = 0x8002AC84;      // 8 bytes per 8 x 8 glyph, game data
inline constexpr vaddr dev_register_copy = 0x80038070;

// The caller has stored a fatal code in run_phase: stops the game through the
// system's syscall handler, reporting 0x10007DA0 and ra.
GAME_ROUTINE(fatal_error_trap_boot, 0x10007DA0, void());
GAME_ROUTINE(boot_state_hook, 0x100061F8, void(uint32_t state, uint32_t not_read_a));

// Saves the running thread's registers into its record.
GAME_ROUTINE(thread_context_save, 0x100078B4, void(OutOrNull queue));
// Inserts by priority, after threads of equal priority.
GAME_ROUTINE(thread_queue_insert, 0x100079D8, void(Out queue, Out thread));
// v0 = the first thread, unlinked.
GAME_ROUTINE(thread_queue_pop, 0x10007A24, Ptr(Out queue));
GAME_ROUTINE(thread_yield_prepare, 0x10007760, void());
GAME_ROUTINE(fpu_exception_check, 0x1000787C, void());
// An event-table entry: queue word, message word.
GAME_ROUTINE(event_message_deliver, 0x100077B8, void(Ptr entry));
// Sets t1, t2, t4 for the glyph drawer and runs the routine in t3.
GAME_ROUTINE(debug_glyph_cell, 0x10007C04, void(uint32_t cell));
// Draws the glyph at t1 and at t1 + t2 in the other frame buffer.
GAME_ROUTINE(func_10007D28, 0x10007D28, void(uint32_t not_read_a, uint32_t glyph));
GAME_ROUTINE(args_spill_stub, 0x100038C0, void(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth));
GAME_ROUTINE(dev_register_init, 0x100038E0, void());
GAME_ROUTINE(zero_result_stub, 0x1000390C, uint32_t());

// Routines that return at once.
GAME_ROUTINE(thread_dispatch_stub, 0x10007A38, void());
GAME_ROUTINE(kernel_return_stub, 0x1000777C, void());
GAME_ROUTINE(kernel_return_jump, 0x100061F0, void());
GAME_ROUTINE(func_100039B0, 0x100039B0, void());
GAME_ROUTINE(func_10005298, 0x10005298, void());
GAME_ROUTINE(func_10005C2C, 0x10005C2C, void());
GAME_ROUTINE(func_10005D20, 0x10005D20, void());
GAME_ROUTINE(func_100060F0, 0x100060F0, void());
GAME_ROUTINE(func_10006138, 0x10006138, void());
GAME_ROUTINE(func_100071D0, 0x100071D0, void());
GAME_ROUTINE(func_100071E0, 0x100071E0, void());
GAME_ROUTINE(func_10007C74, 0x10007C74, void());
GAME_ROUTINE(func_10007CC4, 0x10007CC4, void());
GAME_ROUTINE(func_10007DAC, 0x10007DAC, void());
GAME_ROUTINE(func_10007F70, 0x10007F70, void());

} // namespace game
