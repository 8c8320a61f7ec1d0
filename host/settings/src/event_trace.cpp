#include "host/settings/event_trace.h"

#include <array>
#include <cstdio>
#include <mutex>

#include "host/settings/game_clock.h"

namespace fennik {

namespace {

struct Ring {
    std::mutex mutex;
    std::array<EventTraceEntry, event_trace_capacity> entries;
    size_t next = 0;
    uint64_t total = 0;
};

Ring& ring() {
    static Ring instance;
    return instance;
}

} // namespace

void event_trace_record(const char* name, uint32_t a, uint32_t b) {
    Ring& r = ring();
    // The time and room are taken once the ring is ours: a record that waited
    // for a write keeps the ring in time order and carries the room it lands in.
    std::lock_guard lock(r.mutex);
    r.entries[r.next] = {vi_seconds(), name, a, b, trace_room.load()};
    r.next = (r.next + 1) % event_trace_capacity;
    r.total++;
}

void event_trace_write(const std::filesystem::path& path) {
    Ring& r = ring();
    // Held for the whole write, so the file is one moment of the ring.
    std::lock_guard lock(r.mutex);
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return;
    std::fputs("time event a b room\n", file);
    const size_t count = r.total < event_trace_capacity ? static_cast<size_t>(r.total) : event_trace_capacity;
    for (size_t i = 0; i < count; i++) {
        const EventTraceEntry& e = r.entries[(r.next + event_trace_capacity - count + i) % event_trace_capacity];
        std::fprintf(file, "%.3f %s %04X %04X %02X\n", e.time, e.name != nullptr ? e.name : "?", e.a, e.b, e.room);
    }
    std::fclose(file);
}

void reset_event_trace() {
    Ring& r = ring();
    std::lock_guard lock(r.mutex);
    r.entries = {};
    r.next = 0;
    r.total = 0;
    trace_room = 0;
}

} // namespace fennik
