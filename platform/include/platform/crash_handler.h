#pragma once
// The last-resort fault report. When a fault escapes every other handler (a
// bad access in game code, a bad pointer in the host, an abort), a short
// report goes to standard error and is appended to a log file that outlives
// the process:
//
//   [host] exception 0xC0000005 (SIGSEGV, a bad memory access) at 0x55d0c1a2b3c4
//   [host] reading N64 address 0x80001000
//     game::update_player(unsigned char*, recomp_context*)+0x1c4 (0x55d0c1a2b3c4, N64 0x80012340)
//     fennik::program_main(int, char**, fennik::GameCode const&)+0x9d0 (0x55d0c19f0e10)
//     vkQueueSubmit+0x52 in libvulkan.so.1+0x3c8a2 (0x7f3a1c03c8a2)
//     libvulkan_lvp.so+0x1f0c4 (0x7f3a1b41f0c4)
//     0x7f3a1a0000a0
//     ...
//
// A frame the program's symbol table (or, in a shared library, the library's
// own) names shows the function and the offset into it; a frame in another
// object than the program names that file and the offset from where it is
// loaded; then comes the raw address. A game routine adds the console
// address it was translated from. A frame in no file (anonymous memory)
// shows its raw address alone. A last line on standard error says which
// file the report was added to, and why a file was passed over (or why none
// could take it): nothing that is not a plain file is written or waited on.
//
// Faults carry the codes of the original platform's exceptions so log lines
// keep one form everywhere: a bad access is 0xC0000005; the signal is named
// beside it. The console-address
// line appears for a bad access inside the console memory window once its
// base is known. The process then ends through the signal's default action.
// A process writes one report: threads that fault while it is written wait
// for the first fault to end the process.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>

namespace platform {

// Exception codes the report prints, by fault signal.
constexpr uint32_t access_violation_code = 0xC0000005;     // SIGSEGV, SIGBUS
constexpr uint32_t illegal_instruction_code = 0xC000001D;  // SIGILL
constexpr uint32_t divide_by_zero_code = 0xC0000094;       // SIGFPE
constexpr uint32_t fast_fail_code = 0xC0000409;            // SIGABRT

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an
// alternate stack (so a stack overflow on the installing thread is reported
// too; other threads call install_thread_fault_stack). `log_path` is fixed
// and the program's file opened now: nothing in the handler
// allocates or formats through the C library (names are made readable in a
// forked child, given up after two seconds). `console_memory` points at the
// variable that holds the base of the console memory window (null until the
// game starts); it is read at fault time. Calling again replaces both.
void install_crash_handler(const std::filesystem::path& log_path, const std::atomic<uint8_t*>* console_memory);

// Where the report goes when `log_path` cannot be opened for writing (empty:
// nowhere else). Call before faults can come.
void set_crash_log_fallback(const std::filesystem::path& path);

// A routine whose frames the report names (the game's, from its function
// tables: a program without its symbol table still names them) and marks
// with the console address it stands for. `name` must live as long as the
// program.
struct CrashRoutine {
    uintptr_t address;
    uint32_t console_address;
    const char* name;
};
// Replaces the list; call before faults can come (it is read without a lock).
void set_crash_routines(std::span<const CrashRoutine> routines);

// Gives the calling thread an alternate stack of its own for the handler, so a
// stack overflow on it is reported too. Freed when the thread ends; calling
// again on the same thread does nothing.
void install_thread_fault_stack();

// The console address a fault at host address `fault` stands for, when it
// lies inside the 4 GiB window at `base`.
bool console_address_of(uintptr_t fault, uintptr_t base, uint32_t& address);

} // namespace platform
