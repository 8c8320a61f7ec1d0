#pragma once
// Names for the crash report's frames, found without allocating or locking:
// the program's own symbol table is mapped when the handler is installed and
// searched in place when a fault comes; frames in shared libraries are named
// by the dynamic loader's lookup. Names come out as the linker keeps them
// (mangled); demangle_names turns them into readable ones in a child process
// the fault cannot hold up.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/crash_handler.h"

namespace platform::crash_symbols {

// A frame's symbol: its name (not NUL-terminated within `name_size` bytes
// when it runs to the end of its table) and where it starts; empty when none
// covers the frame. `routine` is the game routine that starts there, if any.
struct FrameSymbol {
    const char* name = nullptr;
    size_t name_size = 0;
    uintptr_t start = 0;
    const CrashRoutine* routine = nullptr;
};

// Maps the running program's file and notes where it is loaded. Replaces
// what an earlier call mapped; without a readable symbol table only the
// dynamic loader names frames.
void load_program_symbols();
// Sorted copies of the routines, for `find`.
void set_routines(std::span<const CrashRoutine> routines);

// Fills `symbols[i]` for `frames[i]`, in one pass over the symbol table.
void find(const uintptr_t* frames, FrameSymbol* symbols, int count);

// The symbol of one address in an ELF image held in memory: the function
// whose range holds `relative` (an address as the image's own headers give
// it). False for an image that is not a well-formed 64-bit ELF file or that
// has no such function.
bool find_in_image(std::span<const uint8_t> image, uint64_t relative, FrameSymbol& symbol);

// The routine of `routines` (sorted by address) that holds `address`, when
// no symbol table could tell: the one that starts at or before it, if
// another starts after it.
const CrashRoutine* routine_holding(std::span<const CrashRoutine> routines, uintptr_t address);

// Writes readable forms of `count` names into `out` (one line each, in
// order, each cut to `max_length`, `out_size` bytes in all), taking at most
// `timeout_ms`; returns the bytes written, 0 when the child did not give
// them all in time (the names then stay as they are).
size_t demangle_names(const FrameSymbol* symbols, int count, size_t max_length, char* out, size_t out_size,
                      int timeout_ms);

} // namespace platform::crash_symbols
