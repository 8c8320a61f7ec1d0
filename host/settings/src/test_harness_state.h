#pragma once
// What the test harness read at set-up and what it has done since: shared by
// the per-retrace tick and the per-frame actions.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fennik::harness {

inline constexpr uint32_t ram_start = 0x80000000;
inline constexpr uint32_t ram_end = 0x80800000;

// [address, address + size) lies in console RAM.
inline bool in_console_ram(uint32_t address, uint32_t size) {
    return address >= ram_start && address < ram_end && size <= ram_end - address;
}

struct Snapshot {
    uint32_t when = 0;  // retraces, or game-timer ticks in the snapshot room
    std::string label;  // the number as written, with its room
    // "T@ROOM": T seconds of game time after the game was first seen in
    // that room (hexadecimal); -1 for the others.
    int32_t room = -1;
};

struct Poke {
    int64_t retrace = 0;
    uint32_t address = 0;
    int32_t delta = 0;
};

struct Warp {
    double seconds = 0.0;
    uint32_t room = 0;
    int32_t entrance = 0;
    bool done = false;
};

struct Placement {
    double seconds = 0.0;
    float x = 0, y = 0, z = 0;
    int32_t facing = 0;
    bool done = false;
};

struct State {
    // Whether the tick or the frame actions have anything to do at all.
    bool tick_work = false;
    bool frame_work = false;

    uint32_t speed = 1;
    double speed_until = -1.0;

    std::vector<Snapshot> snapshots;
    size_t next_snapshot = 0;
    std::filesystem::path snapshot_folder; // empty: announce without waiting
    bool snapshot_in_room = false;
    uint32_t snapshot_room = 0;
    // The room the retraces last saw and the game's tick total then.
    uint32_t seen_room = 0xFFFFFFFF;
    uint32_t seen_room_ticks = 0;

    std::vector<Poke> pokes;

    double gun_seconds = -1.0;
    uint32_t gun_value = 0;

    double text_seconds = -1.0;
    std::vector<uint8_t> text_find;
    std::vector<uint8_t> text_replace;
    bool text_done = false;

    bool log_window = false;
    uint32_t log_room = 0;
    int32_t log_first = 0;
    int32_t log_last = 0;

    std::vector<Warp> warps;
    std::vector<Placement> placements;
    double sink_seconds = -1.0;
    float sink_amount = 0.0f;
    bool track = false;
    bool track_fast = false;
    double next_track = 0.0;

    double camera_seconds = -1.0;
    uint32_t camera_mask = 0;

    // FENNIK_LOCKSTEP: game time follows the console's work.
    bool lockstep = false;
    // FENNIK_FRAME_HASHES: the file of the frame hashes, a line a game
    // frame; the parity last seen (-1: none yet) and the frames counted.
    std::filesystem::path hash_path;
    std::FILE* hash_file = nullptr;
    int32_t hash_parity = -1;
    uint32_t hashed_frames = 0;
};

// A plain global, so the idle tick is one test of tick_work.
extern State current_state;
inline State& state() { return current_state; }

// The retrace at which a time in seconds falls (seconds × 60, truncated);
// times no retrace reaches give -1.
int64_t retrace_of(double seconds);

// Reads every variable into a fresh state, with one "[testing]" line for
// each malformed value.
void read_variables(State& s);

} // namespace fennik::harness
