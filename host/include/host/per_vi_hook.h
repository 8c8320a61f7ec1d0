#pragma once
// The host's per-retrace callback: counts retraces, prints the diagnostic
// probe line when "FENNIK_PROBE" is set, and drives the host's per-retrace
// services (rumble, test harness, save-state tests, pausing while unfocused,
// intro skipping, captures, the report of the program's links).
#include <cstdint>

namespace fennik {

// The per-retrace services, each optional. The ones taking console memory
// are called only once the game has started, except the test harness, which
// also sees the null memory before that.
struct RetraceServices {
    void (*rumble_update)() = nullptr;
    void (*test_harness_tick)(uint8_t* rdram) = nullptr;
    void (*savestate_test_tick)() = nullptr;
    void (*pause_while_unfocused)() = nullptr;
    void (*skip_intro_tick)(uint8_t* rdram) = nullptr;
    void (*capture_tick)(uint8_t* rdram) = nullptr;
    void (*links_report_tick)(uint8_t* rdram) = nullptr;
};
// Set before the retrace thread starts.
void set_retrace_services(const RetraceServices& services);

// Called by the retrace thread once per retrace. Whether the probe is on is
// decided at the first call and kept for the run.
void per_vi_hook();

} // namespace fennik
