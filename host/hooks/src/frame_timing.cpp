// The per-game-frame host steps and the frame-rate report.
#include "host/hooks/frame_timing.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "game/host_hooks.h"
#include "host/hooks/aim_hooks.h"
#include "host/hooks/pause_background.h"
#include "host/hooks/swimming.h"
#include "host/hooks/switches.h"
#include "host/settings/game_clock.h"
#include "host/settings/test_harness.h"

namespace fennik {

namespace {

const FlagSwitch timing_probe{"FENNIK_PROBE"};
// The report's window in seconds: 2 unless a benchmark measures a span of
// the game shorter than that.
const NumberSwitch report_seconds{"FENNIK_PROBE_SECONDS", 2.0, 0.1, 60.0};

// Converts the window to whole microseconds, so the default of 2.0 s becomes 2,000,000.
int64_t report_every_us() { return static_cast<int64_t>(report_seconds.value() * 1e6); }

void shotgun_step(uint8_t* rdram, recomp_context*) { aim_shotgun_step(rdram); }
void pause_state_step(uint8_t* rdram, recomp_context*) { pause_state_track(rdram); }
void frame_end_probe(uint8_t* rdram, recomp_context* ctx) { pause_probe(rdram, ctx, 0); }

// The hook runs these from left to right. The small wrappers above exist to give steps with other
// parameter lists the one signature FrameStep needs.
constexpr FrameStep real_steps[] = {test_harness_frame, ledge_grab_safety_net, shotgun_step, pause_state_step,
                                    frame_end_probe};

int64_t steady_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The processor time of the calling thread: the hook runs on the game's main
// thread, so between two frames this is the game logic's own share, without
// the audio, graphics and retrace threads (but with the spins of its own
// handovers).
int64_t thread_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Whole seconds plus nanoseconds cut down to microseconds: 3 s and 4,999 ns give 3,000,004.
    return int64_t{t.tv_sec} * 1'000'000 + t.tv_nsec / 1000;
}

// Game thread only.
std::vector<FrameStep> steps(std::begin(real_steps), std::end(real_steps));
MicrosecondClock clock = steady_us;
MicrosecondClock cpu_clock = thread_cpu_us;
// One span of frames being measured. Both start stamps are taken together, and the sums grow by
// one frame at a time until the report divides them by the frame count.
struct Window {
    bool started = false;
    int64_t start_us = 0;
    int64_t start_cpu_us = 0;
    uint32_t frames = 0;
    int64_t age_sum_us = 0;
};
Window window;

// Divides by the elapsed time and by window.frames, so callers need at least one counted frame and
// a clock that has moved on. 120 frames over 2,000,000 us print as 60.0 frames/s, and an age sum
// of 600,000 us as 5.0 ms.
void print_report(int64_t now, int64_t cpu_now) {
    const double seconds = static_cast<double>(now - window.start_us) / 1e6;
    const uint32_t reads = take_controller_read_count();
    std::printf("[timing] frames/s %.1f  controller reads/s %.1f  newest read's age at frame end %.1f ms  game thread "
                "CPU %.2f ms/frame\n",
                window.frames / seconds, reads / seconds, static_cast<double>(window.age_sum_us) / 1000.0 / window.frames,
                static_cast<double>(cpu_now - window.start_cpu_us) / 1000.0 / window.frames);
}

void timing_report() {
    const int64_t now = clock();
    const int64_t cpu_now = cpu_clock();
    // The first call opens the window with its own stamps, so the elapsed time is zero and the
    // report waits for a later frame.
    if (!window.started) {
        window.started = true;
        window.start_us = now;
        window.start_cpu_us = cpu_now;
    }
    window.frames++;
    window.age_sum_us += now - controller_read_time_us();
    if (now - window.start_us < report_every_us()) return;
    print_report(now, cpu_now);
    // The next window begins at the stamps just reported, so no time is lost between two windows.
    window.start_us = now;
    window.start_cpu_us = cpu_now;
    window.frames = 0;
    window.age_sum_us = 0;
}

} // namespace

void frame_timing_hook(uint8_t* rdram, recomp_context* ctx) {
    // The steps run before the clocks are read, so their own cost falls inside the frame that is
    // measured.
    for (FrameStep step : steps) step(rdram, ctx);
    if (timing_probe.is_set()) timing_report();
}

void install_frame_timing_hook() { game::hooks::frame_timing_hook.install(frame_timing_hook); }

// Replaces the whole list instead of adding to it; an empty span brings the real steps back. A
// step must not call this, since assign would invalidate the range the hook is looping over.
void set_frame_steps(std::span<const FrameStep> chosen) {
    if (chosen.empty()) {
        steps.assign(std::begin(real_steps), std::end(real_steps));
    } else {
        steps.assign(chosen.begin(), chosen.end());
    }
}

// A null argument restores the real clock for that one alone. Changing a clock while a window is
// open would subtract stamps of two time bases, so reset the window with it.
void set_frame_timing_clock(MicrosecondClock chosen, MicrosecondClock chosen_cpu) {
    clock = chosen ? chosen : steady_us;
    cpu_clock = chosen_cpu ? chosen_cpu : thread_cpu_us;
}

void close_frame_timing_window() {
    if (timing_probe.is_set() && window.started && window.frames > 0) {
        const int64_t now = clock();
        // A remainder of at least half a window is still reported: with 2 s, 1.2 s prints and 0.8
        // s is dropped.
        if (now - window.start_us >= report_every_us() / 2) print_report(now, cpu_clock());
    }
    window = {};
}

// Drops the open window without printing it; the next probed frame starts a new one.
void reset_frame_timing() { window = {}; }

} // namespace fennik
