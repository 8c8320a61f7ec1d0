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
RECOMP_FUNC void fatal_error_trap_boot(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void boot_state_hook(uint8_t* rdram, recomp_context* ctx);

// a0 queue or 0: saves the running thread's registers into its record.
RECOMP_FUNC void thread_context_save(uint8_t* rdram, recomp_context* ctx);
// (queue, thread): inserts by priority, after threads of equal priority.
RECOMP_FUNC void thread_queue_insert(uint8_t* rdram, recomp_context* ctx);
// (queue): v0 = the first thread, unlinked.
RECOMP_FUNC void thread_queue_pop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void thread_yield_prepare(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void fpu_exception_check(uint8_t* rdram, recomp_context* ctx);
// a0: an event-table entry (queue word, message word).
RECOMP_FUNC void event_message_deliver(uint8_t* rdram, recomp_context* ctx);
// a0 text cell: sets t1, t2, t4 for the glyph drawer and runs the routine in t3.
RECOMP_FUNC void debug_glyph_cell(uint8_t* rdram, recomp_context* ctx);
// a1 glyph: draws it at t1 and at t1 + t2 in the other frame buffer.
RECOMP_FUNC void func_10007D28(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void args_spill_stub(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dev_register_init(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void zero_result_stub(uint8_t* rdram, recomp_context* ctx);

// Routines that return at once.
RECOMP_FUNC void thread_dispatch_stub(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void kernel_return_stub(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void kernel_return_jump(uint8_t* rdram, recomp_context* ctx);

} // namespace game
