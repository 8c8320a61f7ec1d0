/*
 * Calls the per-retrace hook by hand and checks what it prints, counts and calls. The fixture
 * plants the game words a probe line reports. The two probe tests match the whole output of an
 * exiting child, while the services test stays in the process and logs into a shared string.
 * Setting host_rdram moves a test from launcher to running game.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "host/host_state.h"
#include "host/per_vi_hook.h"
#include "support/console_fixture.h"

namespace {

using ::testing::ExitedWithCode;

std::string calls;

// The hook's probe switch and retrace count belong to the process, so each
// case runs in a child of its own with output sent to stderr.
class PerViHook : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        // Negative on purpose: read as unsigned, this word would print 4294967286 instead of the
        // expected -10.
        write_u32(0x800E0A90, 0xFFFFFFF6);  // timer -10
        write_u32(0x800BE9F0, 0x0000001D);  // room
        write_u32(0x800E0E04, 77);
        write_u16(0x800E0E14, 0xFFFE);      // -2
    }
    static void in_child() {
        // Unbuffered, probe lines come out before the final count line; buffered, they could wait
        // until exit and follow it.
        std::setvbuf(stdout, nullptr, _IONBF, 0);  // as the program runs
        dup2(STDERR_FILENO, STDOUT_FILENO);
    }
};

// Calls without memory still count: 5 + 56 + 30 makes 91, so the lines fall at 30, 60 and 90.
TEST_F(PerViHook, ProbeLinesEveryThirtyRetracesOnceTheGameRuns) {
    EXPECT_EXIT(
        {
            in_child();
            setenv("FENNIK_PROBE", "", 1);
            for (int i = 0; i < 5; i++) fennik::per_vi_hook();  // launcher: no memory yet
            fennik::host_rdram = rdram;
            for (int i = 5; i < 61; i++) fennik::per_vi_hook();
            unsetenv("FENNIK_PROBE");  // too late: the switch is kept
            for (int i = 61; i < 91; i++) fennik::per_vi_hook();
            std::fprintf(stderr, "count=%u\n", fennik::host_vi_count.load());
            std::exit(0);
        },
        ExitedWithCode(0),
        "^\\[probe\\] vi=30 timer=-10 room=0000001D stream=77/-2 monotonic=[0-9]+\\.[0-9]{9}\n"
        "\\[probe\\] vi=60 timer=-10 room=0000001D stream=77/-2 monotonic=[0-9]+\\.[0-9]{9}\n"
        "\\[probe\\] vi=90 timer=-10 room=0000001D stream=77/-2 monotonic=[0-9]+\\.[0-9]{9}\n"
        "count=91\n$");
}

// The first call settles the switch as off, so retrace 30 passes silently among the 41.
TEST_F(PerViHook, NoProbeWhenTheSwitchIsSetLate) {
    EXPECT_EXIT(
        {
            in_child();
            unsetenv("FENNIK_PROBE");
            fennik::host_rdram = rdram;
            fennik::per_vi_hook();
            setenv("FENNIK_PROBE", "1", 1);
            for (int i = 0; i < 40; i++) fennik::per_vi_hook();
            std::fprintf(stderr, "count=%u\n", fennik::host_vi_count.load());
            std::exit(0);
        },
        ExitedWithCode(0), "^count=41\n$");
}

TEST_F(PerViHook, ServicesRunInOrderAndGameOnesWaitForMemory) {
    fennik::RetraceServices services;
    services.rumble_update = [] { calls += "rumble "; };
    services.test_harness_tick = [](uint8_t* memory) { calls += memory ? "harness(memory) " : "harness(null) "; };
    services.savestate_test_tick = [] { calls += "savestate "; };
    services.pause_while_unfocused = [] { calls += "pause "; };
    services.skip_intro_tick = [](uint8_t*) { calls += "intro "; };
    services.capture_tick = [](uint8_t*) { calls += "capture "; };
    fennik::set_retrace_services(services);

    // The count is process-wide and not reset here, so only its growth is checked.
    const uint32_t before = fennik::host_vi_count.load();
    fennik::host_rdram = nullptr;
    fennik::per_vi_hook();
    EXPECT_EQ(calls, "rumble harness(null) savestate pause ");
    calls.clear();
    fennik::host_rdram = rdram;
    fennik::per_vi_hook();
    EXPECT_EQ(calls, "rumble harness(memory) savestate pause intro capture ");
    EXPECT_EQ(fennik::host_vi_count.load(), before + 2);

    // Pointer and services outlive the test, so both are put back.
    fennik::host_rdram = nullptr;
    fennik::set_retrace_services({});
}

} // namespace
