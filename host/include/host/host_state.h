#pragma once
// Values the host's own parts share while the game runs.
#include <atomic>
#include <cstdint>

namespace fennik {

// Retraces seen so far; only the per-retrace hook advances it.
extern std::atomic<uint32_t> host_vi_count;
// Base of the console memory window; null until the game starts. The crash
// report and the per-retrace hook read it without a lock.
extern std::atomic<uint8_t*> host_rdram;

} // namespace fennik

namespace fennik {

// Sends fault reports to standard error and to "crash.log" beside the
// program, with the console address of bad accesses inside the window and
// each frame named, a game routine with the console address it stands for.
void install_crash_report();

} // namespace fennik
