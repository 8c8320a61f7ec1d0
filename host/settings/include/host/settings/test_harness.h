#pragma once
// A driver for automated runs, switched entirely by environment variables
// and idle without them: faster than real time (FENNIK_SPEED), timed
// snapshots announced for an outside capture tool (FENNIK_SNAP_*), byte pokes,
// a weapon and text replacement in console memory, warps, placements, a sink
// through the floor, camera flags, a position track and the renderer's
// log window. Times are game time (vi_seconds).
//
// Malformed values are outside input: each gives one "[testing]" line and is
// ignored. Nothing is written outside console RAM (0x80000000-0x807FFFFF).
#include <cstdint>

#include "recomp.h"

namespace fennik {

// Reads every variable, sets the run speed and prints its line. On the main
// thread, once, before the runtime starts any thread.
void test_harness_setup();

// The per-retrace step: advances the game-time clock, then runs what is due.
// rdram is null before the game has set up its memory.
void test_harness_tick(uint8_t* rdram);

// The per-game-frame actions, in order: the position track, warps and
// placements, the sink. The frame timing hook calls this on the game thread
// with its own registers (a warp calls the room entry on a scratch frame).
void test_harness_frame(uint8_t* rdram, recomp_context* ctx);

// Hook body at the entry of the camera routine func_1512D070 (a0 = camera):
// ORs FENNIK_TEST_CAMERA_FLAGS' mask into the camera's flags from its time on.
void camera_flags_test(uint8_t* rdram, recomp_context* ctx);

// The run speed (1 unless FENNIK_SPEED asked for more and its end has not
// come).
uint32_t test_run_speed();

// The input script's right-stick pair: the controller-input callback stores
// it on every read of player 1; the free camera and photo mode take it in
// place of the stick while get answers true (either value non-zero). The
// pair is stored and loaded as one.
void input_script_sticks(float x, float y);
bool input_script_sticks_get(float* x, float* y);

// Installs continue_probe, goto_probe and camera_flags_test in their hook
// slots.
void install_diagnostic_hooks();

// Tests only: forgets everything set-up read and done, restarts the clock
// and the run speed, and clears the log-window flag and the stick pair.
void reset_test_harness();

} // namespace fennik
