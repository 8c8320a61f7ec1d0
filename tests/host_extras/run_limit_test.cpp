#include <gtest/gtest.h>

#include <semaphore>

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

} // namespace
