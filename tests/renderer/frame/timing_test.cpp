// Profiling timers, time points and the statistics of the precise sleep.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "prism/frame/timing.h"

namespace {

using namespace std::chrono;
using Prism::ProfilingTimer;
using Prism::SleepStatistics;
using Prism::TimePoint;

// The 1000 s offset keeps these times clear of TimePoint{}, which marks a timer that isn't
// running. The duration counts nanoseconds, hence the factor 1000: at(1500) is 1000 s plus 1.5 ms.
TimePoint at(int64_t microseconds) { return TimePoint{} + seconds(1000) + Prism::TimePoint::duration(microseconds * 1000); }

TEST(ProfilingTimerTest, EndMeasuresWholeMicrosecondsAndAccumulatesMilliseconds) {
    ProfilingTimer timer(120);
    timer.start(at(0));
    EXPECT_EQ(timer.end(at(1500) + nanoseconds(999)), 1500); // truncated
    EXPECT_EQ(timer.startTime, TimePoint{});
    timer.start(at(2000));
    EXPECT_EQ(timer.end(at(2250)), 250);
    // 1500 and 250 whole microseconds give 1.5 + 0.25 ms; the 999 ns cut off above don't reach the
    // total either.
    EXPECT_DOUBLE_EQ(timer.total, 1.75);
    timer.reset();
    EXPECT_EQ(timer.total, 0.0);
}

TEST(ProfilingTimerTest, EndWithoutStartMeasuresFromTheEpoch) {
    ProfilingTimer timer(4);
    // Without a start the start time is still the epoch, so the result is the full 1000 s, or
    // 1,000,000,000 microseconds.
    EXPECT_GT(timer.end(at(0)), int64_t(999) * 1000 * 1000);
}

TEST(ProfilingTimerTest, LogRecordsTheIntervalBetweenCalls) {
    ProfilingTimer timer(4);
    timer.log(at(0));     // not running: starts, records 0
    timer.log(at(16000)); // 16 ms later
    timer.log(at(49000)); // 33 ms later
    const double expected[] = {0.0, 16.0, 33.0, 0.0};
    for (uint32_t i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(timer.historyValues()[i], expected[i]) << i;
    EXPECT_EQ(timer.getHistoryIndex(), 3u);
    // The sum is divided by all four slots, including the one not written yet: 12.25, not 49 / 3.
    EXPECT_DOUBLE_EQ(timer.average(), 49.0 / 4);
    // Each log call restarts the timer at its own time, which makes the next entry an interval.
    EXPECT_EQ(timer.startTime, at(49000));
}

TEST(ProfilingTimerTest, RingOf120WrapsAfterThe120thEntry) {
    ProfilingTimer timer(120);
    EXPECT_EQ(timer.historySize(), 120u);
    for (int i = 0; i < 120; i++) {
        timer.total = i + 1;
        timer.addToHistory();
    }
    // The index names the slot to be written next, so after 120 entries it's back at 0 and the 500
    // below replaces the oldest value, 1.
    EXPECT_EQ(timer.getHistoryIndex(), 0u);
    timer.total = 500;
    timer.addToHistory();
    EXPECT_EQ(timer.historyValues()[0], 500.0);
    EXPECT_EQ(timer.historyValues()[1], 2.0);
    EXPECT_EQ(timer.getHistoryIndex(), 1u);
}

TEST(SleepStatisticsTest, WelfordUpdatesAndOutliers) {
    // Observed sleeps in seconds. 0.002 and 0.0019 sit on either side of the limit: 2 ms is
    // ignored as an outlier, 1.9 ms still counts.
    const struct {
        double observed;
        bool counted;
    } steps[] = {{0.00015, true}, {0.00012, true}, {0.003, false}, {0.002, false}, {0.0019, true}, {0.0001, true}};
    SleepStatistics stats;
    EXPECT_EQ(stats.estimate, 0.0001);
    EXPECT_EQ(stats.count, 1u);
    // Reference: the same running statistics computed from the counted
    // samples, starting from one sample at the initial mean.
    std::vector<double> samples = {0.0001};
    for (const auto& step : steps) {
        SleepStatistics before = stats;
        stats.observe(step.observed);
        if (!step.counted) {
            EXPECT_EQ(stats.count, before.count) << step.observed;
            EXPECT_EQ(stats.estimate, before.estimate) << step.observed;
            continue;
        }
        samples.push_back(step.observed);
        double mean = 0;
        for (double s : samples) mean += s;
        mean /= samples.size();
        double m2 = 0;
        for (size_t i = 1; i < samples.size(); i++) m2 += (samples[i] - mean) * (samples[i] - mean);
        m2 += (samples[0] - mean) * (samples[0] - mean);
        EXPECT_EQ(stats.count, samples.size());
        EXPECT_NEAR(stats.mean, mean, 1e-12);
        EXPECT_NEAR(stats.m2, m2, 1e-12);
        // Mean plus two sample standard deviations. After the first step the samples are 0.0001
        // and 0.00015: mean 0.000125, m2 1.25e-9, estimate about 0.000196.
        EXPECT_NEAR(stats.estimate, mean + 2 * std::sqrt(m2 / (samples.size() - 1)), 1e-12);
    }
}

TEST(TimerTest, SleepUntilPastTargetReturnsAtOnceAndFutureTargetIsReached) {
    Prism::Timer::initialize();
    const TimePoint past = Prism::Timestamp::now() - milliseconds(5);
    const SleepStatistics before = Prism::Timer::statistics();
    EXPECT_GE(Prism::Timer::sleepUntil(past), past);
    // No new sample: a target already past ends without a measured sleep.
    EXPECT_EQ(Prism::Timer::statistics().count, before.count);

    const TimePoint target = Prism::Timestamp::now() + milliseconds(3);
    EXPECT_GE(Prism::Timer::sleepUntil(target), target);
    EXPECT_GE(Prism::Timestamp::now(), target);
}

TEST(TimerTest, StatisticsArePerThread) {
    // 1.5 ms is under the outlier limit, so it counts on this thread; the new thread still sees
    // only the initial sample.
    Prism::Timer::statistics().observe(0.0015);
    uint64_t otherCount = 0;
    std::thread([&] { otherCount = Prism::Timer::statistics().count; }).join();
    EXPECT_EQ(otherCount, 1u);
}

TEST(TimestampTest, DeltasShareOneMicrosecondReading) {
    const TimePoint earlier = Prism::Timestamp::now() - milliseconds(20);
    // Only lower bounds, because time goes on between the two clock readings.
    EXPECT_GE(Prism::Timestamp::deltaMicroseconds(earlier), 20000);
    EXPECT_GE(Prism::Timestamp::deltaMilliseconds(earlier), 20.0);
    EXPECT_GE(Prism::Timestamp::deltaSeconds(earlier), 0.02);
}

} // namespace
