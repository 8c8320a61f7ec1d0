#pragma once
// The game-time clock every host log and timed test reads, the controller-read
// stamp the frame timing report turns into rates, and the log-only probes of
// the continue, game-mode request and pause paths.
#include <cstdint>

#include "recomp.h"

namespace fennik {

// Retraces seen since start-up ÷ 60. Any thread, lock-free. It is the test
// harness's own count, separate from the per-retrace hook's, and runs faster
// than the wall clock under FENNIK_SPEED.
double vi_seconds();
// Adds one retrace and returns the new count; the test harness's tick does
// this first on every retrace.
uint32_t advance_game_clock();

// The controller-input callback calls this on every read of player 1: the
// read's steady-clock time (microseconds) and one more read.
void controller_read_stamp();
// The newest read's steady-clock time in microseconds, 0 before any read.
int64_t controller_read_time_us();
// The reads since the last call, counted from 0 again.
uint32_t take_controller_read_count();

// Hook bodies: "[continue]" and "[goto]" lines while FENNIK_PROBE is set
// (read at every call).
void continue_probe(uint8_t* rdram, recomp_context* ctx);
void goto_probe(uint8_t* rdram, recomp_context* ctx);

// The pause state at one of its stages, while FENNIK_PROBE_PAUSE is set:
// 0 frame end, 1 background captured, 2 background copy drawn, 3 blur pass,
// 4 scene drawn, 5 START newly pressed (rdram and ctx may be null there).
void pause_probe(uint8_t* rdram, recomp_context* ctx, int stage);
// The controller-input callback calls this on START's press edge.
void start_press_probe();

// Tests only: the clock, the stamp and the pause probe's state start again.
void reset_game_clock();

} // namespace fennik
