#pragma once
// A flight recorder of game events: the newest 400 room changes and button
// changes, each with its game time and the room it happened in, written out
// by the capture key beside its memory and camera dumps.
#include <atomic>
#include <cstdint>
#include <filesystem>

namespace fennik {

struct EventTraceEntry {
    double time = 0.0;          // vi_seconds when recorded
    const char* name = nullptr; // a constant string of the caller's
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t room = 0;          // trace_room when recorded
};

inline constexpr size_t event_trace_capacity = 400;

// The room most recently entered: the room-change hook records its event
// first and then stores the new room here.
inline std::atomic<uint32_t> trace_room{0};

// Appends one entry; any thread. `name` must outlive the process's use of
// the ring (a string literal).
void event_trace_record(const char* name, uint32_t a, uint32_t b);

// Writes "time event a b room" and the entries, oldest first, to `path`
// (replacing it); any thread. A file that cannot be opened is skipped
// without a word. The ring is kept.
void event_trace_write(const std::filesystem::path& path);

// Tests only: empties the ring.
void reset_event_trace();

} // namespace fennik
