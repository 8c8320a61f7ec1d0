// The per-game-frame steps and the "[timing]" report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/hooks/frame_timing.h"
#include "host/hooks/switches.h"
#include "host/settings/game_clock.h"

namespace {

std::vector<int> ran;
int64_t fake_now_us = 0;

template <int N>
void step(uint8_t*, recomp_context*) {
    ran.push_back(N);
}

class FrameTiming : public ::testing::Test {
protected:
    void SetUp() override {
        ran.clear();
        static constexpr fennik::FrameStep recorded[] = {step<1>, step<2>, step<3>, step<4>, step<5>};
        fennik::set_frame_steps(recorded);
        fennik::set_frame_timing_clock([] { return fake_now_us; });
        fennik::reset_frame_timing();
        fennik::reset_game_clock();
        fake_now_us = 5'000'000;
    }
    void TearDown() override {
        unsetenv("FENNIK_PROBE");
        fennik::reread_environment_switches();
        fennik::set_frame_steps({});
        fennik::set_frame_timing_clock(nullptr);
        fennik::reset_frame_timing();
        fennik::reset_game_clock();
    }
    // One game frame at `us`; returns what it printed.
    std::string frame_at(int64_t us) {
        fake_now_us = us;
        testing::internal::CaptureStdout();
        fennik::frame_timing_hook(nullptr, &ctx);
        return testing::internal::GetCapturedStdout();
    }
    recomp_context ctx{};
};

TEST_F(FrameTiming, StepsRunInOrderAndNothingPrintsWithoutTheProbe) {
    EXPECT_EQ(frame_at(5'000'000), "");
    EXPECT_EQ(frame_at(9'000'000), "");
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
}

TEST_F(FrameTiming, TheProbeReportsOnTheFirstFrameTwoSecondsAfterTheFirst) {
    setenv("FENNIK_PROBE", "1", 1);
    fennik::reread_environment_switches();
    // Four controller reads, the newest at t0 on the steady clock.
    for (int i = 0; i < 4; i++) fennik::controller_read_stamp();
    const int64_t t0 = fennik::controller_read_time_us();
    for (int64_t us : {0, 500'000, 1'000'000, 1'999'999}) EXPECT_EQ(frame_at(t0 + us), "") << us;
    EXPECT_EQ(frame_at(t0 + 2'000'000),
              "[timing] frames/s 2.5  controller reads/s 2.0  newest read's age at frame end 1100.0 ms\n");
    EXPECT_EQ(ran.size(), 25u) << "the steps still run";
    EXPECT_EQ(frame_at(t0 + 3'999'999), "") << "a new window starts at the report";
    EXPECT_NE(frame_at(t0 + 4'000'000), "");
}

} // namespace
