/*
 * Keeps the latest camera records in a fixed ring and writes them out as a text table, oldest
 * first. Appending, copying and resetting share one mutex; the dump works from a copy, so slow
 * file output doesn't hold up an append. The walk trace is separate: a replaceable function
 * pointer, read when a caller asks for the current values.
 */
#include "host/hooks/camera_trace.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <system_error>

namespace fennik {

namespace {

constexpr double trace_degrees_per_radian = 57.2958;

struct Ring {
    std::mutex mutex;
    std::array<CameraTraceRecord, camera_trace_length> records{};
    int next = 0;
};

// Built on first use, so it is ready even if called during static initialisation.
Ring& ring() {
    static Ring r;
    return r;
}

std::atomic<WalkTraceSource> walk_source{nullptr};

} // namespace

void camera_trace_append(const CameraTraceRecord& record) {
    Ring& r = ring();
    std::lock_guard lock(r.mutex);
    r.records[r.next] = record;
    // After the step, next is the slot to overwrite next, which in a full ring holds the oldest
    // record.
    r.next = (r.next + 1) % camera_trace_length;
}

std::vector<CameraTraceRecord> camera_trace_records() {
    Ring& r = ring();
    std::vector<CameraTraceRecord> out;
    std::lock_guard lock(r.mutex);
    for (int i = 0; i < camera_trace_length; i++) {
        const CameraTraceRecord& record = r.records[(r.next + i) % camera_trace_length];
        // Time 0.0 marks a slot not yet filled, so a record appended with that time is left out as
        // well.
        if (record.time != 0.0) out.push_back(record);
    }
    return out;
}

void camera_trace_dump(const std::filesystem::path& path) {
    const std::vector<CameraTraceRecord> records = camera_trace_records();
    std::filesystem::path temporary = path;
    // Written beside the target and renamed once complete, so a failed dump leaves an earlier file
    // at path as it was.
    temporary += ".temp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) return;
    bool written = std::fputs("time engaged placed collided shown reach held held_frames yaw pitch anim ground "
                              "walking foot push\n",
                              file) >= 0;
    for (const CameraTraceRecord& t : records) {
        written = written && std::fprintf(file, "%.3f %d %.1f %.1f %.1f %.1f %.1f %d %.1f %.1f %04X %02X %d %d %.2f\n",
                                          t.time, static_cast<int>(t.engaged), t.placed, t.collided, t.shown, t.reach,
                                          t.held, t.held_frames, t.yaw * trace_degrees_per_radian,
                                          t.pitch * trace_degrees_per_radian, t.anim, t.ground, t.walking, t.foot,
                                          t.push) > 0;
    }
    // fclose comes first so the file is closed even after a failed write; it can also report
    // buffered data that didn't reach the disk.
    written = std::fclose(file) == 0 && written;
    std::error_code error;
    if (written) std::filesystem::rename(temporary, path, error);
    if (!written || error) std::filesystem::remove(temporary, error);
}

void set_walk_trace_source(WalkTraceSource source) { walk_source.store(source); }

WalkTrace walk_trace() {
    // Loaded once, so the pointer tested is the one called even if another thread replaces it in
    // between.
    const WalkTraceSource source = walk_source.load();
    return source != nullptr ? source() : WalkTrace{};
}

void reset_camera_trace() {
    Ring& r = ring();
    std::lock_guard lock(r.mutex);
    r.records = {};
    r.next = 0;
}

} // namespace fennik
