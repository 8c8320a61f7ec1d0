#include <gtest/gtest.h>

#include <chrono>
#include <semaphore>
#include <thread>

#include "host/host_state.h"
#include "host/run_limit.h"

namespace {

std::binary_semaphore quit_requested{0};
int quits = 0;

void record_quit() {
    quits++;
    quit_requested.release();
}

TEST(RunLimit, QuitsOnceTheRetracesAreThere) {
    fennik::host_vi_count = 0;
    quits = 0;
    testing::internal::CaptureStdout();
    {
        fennik::RunLimit limit(2, record_quit);
        fennik::host_vi_count = 120;
        quit_requested.acquire();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[host] 2 seconds, 120 VIs; quitting\n");
    EXPECT_EQ(quits, 1);
}

TEST(RunLimit, ARunEndedOtherwiseStopsTheThreadAtOnce) {
    fennik::host_vi_count = 0;
    quits = 0;
    testing::internal::CaptureStdout();
    {
        // Without the wake-up the join below would wait out the hour.
        fennik::RunLimit limit(3600, record_quit);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(quits, 0);
}

// In lockstep the retrace thread asks for the quit itself, at the limit's
// retrace and not one later, and the limit's thread does not ask again.
TEST(RunLimit, InLockstepTheLimitsRetraceQuitsAtOnce) {
    fennik::host_vi_count = 0;
    quits = 0;
    testing::internal::CaptureStdout();
    {
        fennik::RunLimit limit(2, record_quit, fennik::RunLimit::default_grace_seconds, true);
        fennik::host_vi_count = 119;
        fennik::RunLimit::retrace_passed(119);
        EXPECT_EQ(quits, 0);
        // Counted past the limit, the thread itself never quits: only the
        // retrace does.
        fennik::host_vi_count = 130;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(quits, 0);
        fennik::host_vi_count = 120;
        fennik::RunLimit::retrace_passed(120);
        EXPECT_EQ(quits, 1);
        quit_requested.acquire();
        fennik::RunLimit::retrace_passed(121);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[host] 2 seconds, 120 VIs; quitting\n");
    EXPECT_EQ(quits, 1);
    // Once the limit is gone no retrace quits.
    fennik::RunLimit::retrace_passed(500);
    EXPECT_EQ(quits, 1);
}

// Without the retraces the wall-clock bound ends the run: the seconds plus
// the grace the program chose (longer in lockstep, whose runs go at the
// machine's pace).
TEST(RunLimit, TheWallClockBoundIsTheSecondsAndTheGrace) {
    fennik::host_vi_count = 0;
    quits = 0;
    testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    {
        fennik::RunLimit limit(1, record_quit, 0);
        quit_requested.acquire();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[host] 1 seconds, 0 VIs; quitting\n");
    EXPECT_EQ(quits, 1);
    EXPECT_GE(waited, std::chrono::milliseconds(950));
    EXPECT_LT(waited, std::chrono::seconds(10));
}

} // namespace
