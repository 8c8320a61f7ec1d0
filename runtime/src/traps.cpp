// Entry points translated code calls by name for traps and the coprocessor-0
// Status register.
#include <atomic>
#include <cstdio>
#include <string>
#include <cstdlib>

#include "osemu/errors.h"
#include "recomp.h"
#include "recomp/pi.h"

namespace {
// quick_exit runs no static destructors or atexit handlers, so buffered output is flushed first;
// otherwise the message a trap has just printed could be lost.
[[noreturn]] void exit_failure() {
    std::fflush(stdout);
    std::quick_exit(EXIT_FAILURE);
}
} // namespace

extern "C" void do_break(uint32_t vram) {
    std::printf("Encountered break at original vram 0x%08X\n", vram);
    exit_failure();
}

extern "C" void switch_error(const char* func, uint32_t vram, uint32_t jtbl) {
    std::printf("Switch-case out of bounds in %s at 0x%08X for jump table at 0x%08X\n", func, vram, jtbl);
    exit_failure();
}

extern "C" gpr cop0_status_read(recomp_context* ctx) {
    // Sign-extended from 32 bits, as MIPS does for a word in a 64-bit register: 0x80000000 reads
    // back as 0xFFFFFFFF80000000.
    return (gpr)(int64_t)(int32_t)ctx->cop0_status;
}

extern "C" void cop0_status_write(recomp_context* ctx, gpr value) {
    const uint32_t new_status = (uint32_t)value;
    uint32_t changed = new_status ^ ctx->cop0_status;
    if (changed & RECOMP_STATUS_FR) {
        const bool fr = (new_status & RECOMP_STATUS_FR) != 0;
        // With FR set, odd-numbered floats have registers of their own, starting at the low word
        // of f1; with FR clear they are the upper halves of the even ones, starting at f0.
        ctx->f_odd = fr ? &ctx->f1.u32l : &ctx->f0.u32h;
        ctx->fr_mode = fr;
        changed &= ~RECOMP_STATUS_FR;
    }
    // FR has been masked out by now, so a bit still set is a change with no handling here, and the
    // program stops before the new value is stored.
    if (changed != 0) {
        std::printf("Unhandled status register bits changed: 0x%08X\n", changed);
        exit_failure();
    }
    ctx->cop0_status = new_status;
}

namespace {
[[noreturn]] void stop_on_syscall(uint8_t*, recomp_context* ctx, uint32_t vram) {
    char message[128];
    std::snprintf(message, sizeof message, "The game stopped with an error (syscall at 0x%08X, called from 0x%08X).", vram,
                  (uint32_t)ctx->r31);
    const std::string text = std::string(message) + recomp::cartridge_overrun_note();
    std::fprintf(stderr, "[extras] %s\n", text.c_str());
    osemu::show_error_message(text);
    osemu::fatal_exit("runtime/src/traps", __LINE__, "recomp_syscall_handler", 1);
}

std::atomic<recomp::SyscallHandler*> syscall_handler{nullptr};
} // namespace

// Gives back the handler it replaces, null if there was none.
recomp::SyscallHandler* recomp::set_syscall_handler(SyscallHandler* handler) {
    return syscall_handler.exchange(handler);
}

// A handler that returns does not resume the game: control falls through to stop_on_syscall, which
// ends the process.
extern "C" void recomp_syscall_handler(uint8_t* rdram, recomp_context* ctx, uint32_t vram) {
    if (recomp::SyscallHandler* handler = syscall_handler.load()) {
        handler(rdram, ctx, vram);
    }
    stop_on_syscall(rdram, ctx, vram);
}
