#pragma once
// The host's work once per game frame, at the entry of the game's frame
// routine: the test harness's frame actions (position track, warps and
// placements, sink), the ledge grab's safety net, the shotgun step, the
// pause state, the pause probe's frame-end stage, and under FENNIK_PROBE a
// "[timing]" report every 2 s and at a room change: game frames a second,
// controller reads a second, the newest read's age, and the game thread's
// processor time a frame (the game logic alone).
#include <cstdint>
#include <span>

#include "recomp.h"

namespace fennik {

void frame_timing_hook(uint8_t* rdram, recomp_context* ctx);
void install_frame_timing_hook();

using FrameStep = void (*)(uint8_t* rdram, recomp_context* ctx);
using MicrosecondClock = int64_t (*)();
// At each room change (game thread), so that a report holds one room's
// frames: reports the window so far when it spans at least one second, then
// starts the next window at the next frame.
void close_frame_timing_window();
// Tests only: other steps in place of the five above (empty: the real ones),
// another steady clock and thread processor-time clock (null: the system's),
// and the report's window again, dropping what it counted.
void set_frame_steps(std::span<const FrameStep> steps);
void set_frame_timing_clock(MicrosecondClock clock, MicrosecondClock cpu_clock = nullptr);
void reset_frame_timing();

} // namespace fennik
