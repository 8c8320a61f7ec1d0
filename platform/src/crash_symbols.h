#pragma once
// Names for the crash report's frames, found without allocating or locking:
// the program's own file is opened when the handler is installed and its
// symbol table read, a block at a time, when a fault comes; a frame in a
// shared library is named from that library's file, found through the
// process's map. Files are read, never mapped: one cut or rewritten
// meanwhile (a library updated in place) gives other names or none, never
// a fault in the handler. Names come out as the linker keeps them
// (mangled); demangle_names turns them into readable ones in a child
// process the fault cannot hold up.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/crash_handler.h"

namespace platform::crash_symbols {

// The most frames a search names, and the room for each name found (a
// longer one is cut).
inline constexpr int max_frames = 32;
inline constexpr size_t max_found_name_size = 1024;

// A frame's symbol: its name (`name_size` bytes, not always NUL-terminated
// within them) and where it starts; empty when none covers the frame.
// `routine` is the game routine that starts there, if any.
struct FrameSymbol {
    const char* name = nullptr;
    size_t name_size = 0;
    uintptr_t start = 0;
    const CrashRoutine* routine = nullptr;
};

// The object file a frame lies in, from the process's own map read at fault
// time (so a library loaded late, a graphics driver, is known too): its path
// as the map gives it (cut to fit) and where its first mapping starts. An
// empty path: anonymous memory, or the map could not be read.
struct FrameObject {
    char path[512] = {};
    uintptr_t base = 0;
    bool program = false;  // the running program itself
};

// One line of /proc/self/maps: the range, the file offset of its start and
// the path (empty for anonymous memory). False for a line of another form.
struct MapLine {
    uintptr_t start = 0, end = 0;
    uint64_t offset = 0;
    const char* path = nullptr;
    size_t path_length = 0;
};
bool parse_map_line(const char* line, size_t length, MapLine& out);

// Fills `objects[i]` for `frames[i]`, reading the map with open and read
// alone.
void find_objects(const uintptr_t* frames, FrameObject* objects, int count);

// Opens the running program's file and notes where it is loaded. Replaces
// what an earlier call opened; without a readable symbol table only the
// game's routines name the program's frames.
void load_program_symbols();
// Sorted copies of the routines, for `find`.
void set_routines(std::span<const CrashRoutine> routines);

// Fills `symbols[i]` for `frames[i]` (at most max_frames), in one pass over
// the program's symbol table; a frame in another object is named from that
// object's file, opened now. The names found are copied into storage of this
// file that the next search reuses.
void find(const uintptr_t* frames, const FrameObject* objects, FrameSymbol* symbols, int count);

// The symbol of one address in an ELF image held in memory: the function
// whose range holds `relative` (an address as the image's own headers give
// it), its name copied as find copies them. False for an image that is not
// a well-formed 64-bit ELF file or that has no such function.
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

namespace testing {
// Called with an object's path once the handler has opened its file to read
// its names, before it reads any (null: nothing). For the tests of a file
// rewritten meanwhile.
using ObjectOpenedHook = void (*)(const char* path);
void set_object_opened_hook(ObjectOpenedHook hook);
} // namespace testing

} // namespace platform::crash_symbols
