#pragma once
// Save states of the whole running console: every console thread with its
// register context and wait point, the console clock and armed timers, the
// video state and the 8 MiB of RAM. Taken and restored from a console thread
// at an idle point, while every other console thread is blocked.
//
// Layout (little-endian): "RCST", version 5, build layout value (u64),
// thread count and records, console count (s64), time base (u64), timer
// count and addresses, the 100-byte video snapshot, the 20-byte audio
// interface (rate u32, queued bytes u64, drained ago s64), the lockstep
// clock (game time s64, -1 outside lockstep, and the retrace due next u64),
// RAM size (0x800000) and RAM. Each thread record is 32 bytes, followed by a
// 536-byte register block when its context flag is set. Version 4, without
// the lockstep clock, still loads.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "osemu/audio.h"
#include "osemu/vi.h"

namespace recomp {

constexpr size_t saved_context_size = 536;

struct SavedThread {
    uint32_t guest_thread;
    uint32_t id;
    uint64_t wait_point;
    uint64_t fingerprint;
    uint32_t wait_frames;
    bool has_context;
    std::array<uint8_t, saved_context_size> context;
};

struct ParsedSaveState {
    uint64_t build_layout;
    std::vector<SavedThread> threads;
    int64_t count;
    uint64_t time_base;
    std::vector<uint32_t> timers;
    osemu::ViSnapshot vi;
    osemu::AiState ai;
    int64_t lockstep_time = -1;  // none kept
    uint64_t retrace_total = 0;
    uint32_t ram_size;
    const uint8_t* ram;  // inside the parsed bytes, which must outlive this record
};

// Results of load_save_state.
enum SaveStateLoad : int { save_state_loaded = 0, save_state_refused = 1, save_state_unreadable = 2 };

// Failures leave a reason (a sentence fragment) in `error`.
bool write_save_state(uint8_t* rdram, std::vector<uint8_t>& bytes, std::string& error);
bool parse_save_state(std::span<const uint8_t> bytes, ParsedSaveState& parsed, std::string& error);
int load_save_state(uint8_t* rdram, std::span<const uint8_t> bytes, std::string& error);
// The bytes parse and come from a program of this build.
bool is_save_state_compatible(std::span<const uint8_t> bytes);

// One line per thread: id, record address, wait point and frames, and the
// fingerprint of where it is in the game's code.
std::string describe_running_threads(uint8_t* rdram);
std::string describe_state_threads(std::span<const uint8_t> bytes);

// Fingerprints read code from the game's prepared cartridge image, made at
// the first fingerprint and kept. Tests give another source; null restores
// the prepared image (made again at the next fingerprint).
using CodeImageSource = std::vector<uint8_t> (*)();
void set_save_state_image_source(CodeImageSource source);

} // namespace recomp
