#pragma once
// A console for the test harness, the game-time clock and the probes: every
// FENNIK_ variable is cleared before and after each case, the harness, clock,
// event ring and run speed start again, and output can be caught per step.
// The snapshot wait sleeps on the host clock: a step clock stands in, which a
// case runs free or whose sleeps it ends itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "host/hooks/switches.h"
#include "host/settings/event_trace.h"
#include "host/settings/game_clock.h"
#include "host/settings/test_harness.h"
#include "osemu/clock.h"
#include "support/console_fixture.h"
#include "support/step_clock.h"
#include "support/temp_folder.h"

extern char** environ;

namespace test {

class HarnessFixture : public ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        osemu::set_host_clock(&clock);
        start_again();
    }
    void TearDown() override {
        start_again();
        osemu::set_host_clock(nullptr);
        ConsoleFixture::TearDown();
    }

    static void clear_variables() {
        std::vector<std::string> names;
        for (char** entry = environ; *entry != nullptr; entry++) {
            if (std::strncmp(*entry, "FENNIK_", 7) == 0) {
                const char* equals = std::strchr(*entry, '=');
                names.emplace_back(*entry, equals != nullptr ? equals - *entry : std::strlen(*entry));
            }
        }
        for (const std::string& name : names) unsetenv(name.c_str());
    }

    static void start_again() {
        clear_variables();
        fennik::reread_environment_switches();
        fennik::reset_test_harness();
        fennik::reset_event_trace();
        osemu::set_time_speed(1);
    }

    // Sets the variables and runs the set-up; returns what it printed.
    static std::string set_up(std::initializer_list<std::pair<const char*, std::string>> variables) {
        for (const auto& [name, value] : variables) setenv(name, value.c_str(), 1);
        fennik::reread_environment_switches();
        ::testing::internal::CaptureStdout();
        fennik::test_harness_setup();
        return ::testing::internal::GetCapturedStdout();
    }

    // Runs `count` retraces with `memory`; returns what they printed.
    static std::string ticks(int count, uint8_t* memory) {
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < count; i++) fennik::test_harness_tick(memory);
        return ::testing::internal::GetCapturedStdout();
    }
    std::string ticks(int count) { return ticks(count, rdram); }

    // Retraces until vi_seconds() is `seconds` (at 60 a second).
    void run_until(double seconds) {
        while (fennik::vi_seconds() + 1e-9 < seconds) fennik::test_harness_tick(nullptr);
    }

    std::string frame() {
        ::testing::internal::CaptureStdout();
        fennik::test_harness_frame(rdram, &ctx);
        return ::testing::internal::GetCapturedStdout();
    }

    test::StepClock clock;
    test::TempFolder folder;
};

} // namespace test
