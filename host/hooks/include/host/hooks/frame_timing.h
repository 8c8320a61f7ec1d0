#pragma once
// The host's work once per game frame, at the entry of the game's frame
// routine: the test harness's frame actions (position track, warps and
// placements, sink), the ledge grab's safety net, the shotgun step, the
// pause state, the pause probe's frame-end stage, and under FENNIK_PROBE a
// "[timing]" report every 2 s.
#include <cstdint>
#include <span>

#include "recomp.h"

namespace fennik {

void frame_timing_hook(uint8_t* rdram, recomp_context* ctx);
void install_frame_timing_hook();

using FrameStep = void (*)(uint8_t* rdram, recomp_context* ctx);
using MicrosecondClock = int64_t (*)();
// Tests only: other steps in place of the five above (empty: the real ones),
// another steady clock (null: the system's), and the report's window again.
void set_frame_steps(std::span<const FrameStep> steps);
void set_frame_timing_clock(MicrosecondClock clock);
void reset_frame_timing();

} // namespace fennik
