#pragma once
// A ring of the last 300 frames of player 1's free camera, for diagnosing
// camera jumps: appended on the game thread, dumped as text by the capture
// key's thread.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace fennik {

struct CameraTraceRecord {
    double time;          // game clock; 0 marks an unused record
    uint32_t engaged;
    float placed;         // look point to the eye the free camera placed
    float collided;       // look point to the eye after the game's collision
    float shown;
    float reach;
    float held;           // hold distance
    int32_t held_frames;
    float yaw, pitch;     // radians
    uint16_t anim;        // the player's animation
    uint8_t ground;       // the player's ground state
    uint8_t walking;      // from the walk filter
    uint8_t foot;
    float push;
};
static_assert(sizeof(CameraTraceRecord) == 56);

inline constexpr int camera_trace_length = 300;

void camera_trace_append(const CameraTraceRecord& record);
// The recorded frames, oldest first.
std::vector<CameraTraceRecord> camera_trace_records();
// Writes the recorded frames as text (through a temporary file); nothing
// when the file cannot be written.
void camera_trace_dump(const std::filesystem::path& path);

// What the walk filter reports for the trace; without a source the fields
// are 0.
struct WalkTrace {
    uint8_t walking = 0;
    uint8_t foot = 0;
    float push = 0.0f;
};
using WalkTraceSource = WalkTrace (*)();
void set_walk_trace_source(WalkTraceSource source);
WalkTrace walk_trace();

// Tests only: empties the ring.
void reset_camera_trace();

} // namespace fennik
