// The workload ring's cursors between a producer and the workload thread,
// its shut-down, and how a workload becomes frames: parameters from the
// configuration and window, frame counts and weights, dropped frames.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <thread>
#include <vector>

#include "prism/frame/frame_pacing.h"
#include "prism/frame/workload_ring.h"

namespace {

using namespace Prism;
using namespace std::chrono_literals;

TEST(WorkloadQueueRing, PreviousWriteCursorWrapsToTheLastSlot) {
    WorkloadRing ring;
    ring.start();
    EXPECT_EQ(ring.previousWriteCursor(), 3u);
    ring.advanceToNextWorkload();
    EXPECT_EQ(ring.previousWriteCursor(), 0u);
    ring.stop();
}

TEST(WorkloadQueueRing, ProducerStopsAtTheBarrierUntilOneWorkloadFinished) {
    WorkloadRing ring;
    ring.start();
    ring.advanceToNextWorkload(); // slot 0 published
    ring.advanceToNextWorkload(); // slot 1 published
    EXPECT_EQ(ring.getWriteCursor(), 2u);

    std::atomic<bool> published{false};
    std::thread producer([&] {
        ring.advanceToNextWorkload(); // slot 2: the next cursor is the barrier
        published = true;
    });
    EXPECT_EQ(ring.takeNext(), 0u);
    EXPECT_EQ(ring.takeNext(), 1u);
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(published.load());
    EXPECT_EQ(ring.getWriteCursor(), 2u);

    ring.finishTaken(false); // the thread finished workload 0
    producer.join();
    EXPECT_TRUE(published.load());
    EXPECT_EQ(ring.takeNext(), 2u);
    ring.stop();
}

// The workload ring keeps the last finished workload back itself: its
// repeat holds nothing more, and finishing it releases nothing.
TEST(WorkloadQueueRing, RepeatHandsTheLastWrittenSlotOutAgain) {
    WorkloadRing ring;
    ring.start();
    ring.advanceToNextWorkload();
    EXPECT_EQ(ring.takeNext(), 0u);
    ring.finishTaken(false);
    EXPECT_FALSE(ring.hasPending());
    ring.repeatPreviousWorkload();
    EXPECT_TRUE(ring.hasPending());
    EXPECT_EQ(ring.takeNext(), 0u);
    ring.finishTaken(true);

    ring.advanceToNextWorkload(); // slot 1
    ring.advanceToNextWorkload(); // slot 2
    std::thread producer([&] { ring.advanceToNextWorkload(); }); // slot 3 would reach slot 0
    std::this_thread::sleep_for(30ms);
    ring.stop();
    producer.join();
    EXPECT_EQ(ring.getWriteCursor(), 3u) << "the finished repeat released a slot";
}

// The present ring keeps no shown record back: a record shown again (a
// paused game, or the menu over a still one) is held until it was shown, so
// that the producer neither writes into it meanwhile nor, once it wrapped
// round, leaves four records queued that the thread takes for none.
TEST(WorkloadQueueRing, ARepeatOnTheRingThatKeepsNothingHoldsItsSlotUntilFinished) {
    WorkloadRing ring{0};
    ring.start();
    ring.advanceToNextWorkload();
    ASSERT_EQ(ring.takeNext(), 0u);
    ring.finishTaken(false);
    ring.repeatPreviousWorkload();
    ASSERT_EQ(ring.takeNext(), 0u); // slot 0 shown again

    ring.advanceToNextWorkload(); // slot 1
    ring.advanceToNextWorkload(); // slot 2
    std::atomic<bool> published{false};
    std::thread producer([&] {
        ring.advanceToNextWorkload(); // slot 3, then the producer writes slot 0
        published = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(published.load()) << "the producer would write into the slot being shown again";
    EXPECT_EQ(ring.getWriteCursor(), 3u);

    ring.finishTaken(true);
    producer.join();
    for (const uint32_t slot : {1u, 2u, 3u}) {
        EXPECT_EQ(ring.takeNext(), slot);
        ring.finishTaken(false);
    }
    EXPECT_FALSE(ring.hasPending());
    ring.advanceToNextWorkload(); // slot 0 again: every slot is free
    EXPECT_TRUE(ring.hasPending());
    EXPECT_EQ(ring.takeNext(), 0u);
    ring.stop();
}

// Every wait that ends only on another thread's progress also ends when the
// ring stops, so shut-down never hangs.
TEST(WorkloadQueueRing, StopReleasesEveryWaiter) {
    WorkloadRing ring;
    ring.start();
    ring.advanceToNextWorkload();
    ring.advanceToNextWorkload(); // the next slot is the barrier
    std::vector<std::thread> waiters;
    std::atomic<int> released{0};
    waiters.emplace_back([&] {
        ring.advanceToNextWorkload(); // spins on the barrier
        released++;
    });
    waiters.emplace_back([&] {
        ring.waitForWorkloadId(5);
        released++;
    });
    WorkloadRing empty;
    empty.start();
    waiters.emplace_back([&] {
        EXPECT_FALSE(empty.takeNext().has_value());
        released++;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(released.load(), 0);
    ring.stop();
    empty.stop();
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(released.load(), 3);
    EXPECT_EQ(ring.getWriteCursor(), 2u); // the spinning producer published nothing
}

TEST(WorkloadQueueRing, CompletedIdReleasesWaitersAtOrBelowIt) {
    WorkloadRing ring;
    ring.start();
    std::thread waiter([&] { ring.waitForWorkloadId(2); });
    ring.setCompletedWorkloadId(1);
    ring.setCompletedWorkloadId(2);
    waiter.join();
    ring.waitForWorkloadId(1); // already completed: returns at once
    EXPECT_EQ(ring.getCompletedWorkloadId(), 2u);
    ring.stop();
}

UserConfiguration config(UserConfiguration::Resolution resolution) {
    UserConfiguration c;
    c.resolution = resolution;
    return c;
}

TEST(WorkloadQueueParameters, ScaleAspectAndRateFollowTheConfiguration) {
    using R = UserConfiguration::Resolution;
    using A = UserConfiguration::AspectRatio;
    const DisplayState window{1920, 1080, 144};
    struct Row {
        const char* name;
        VISize vi;
        DisplayState display;
        UserConfiguration user;
        float scaleX, scaleY, extPercentage;
        uint32_t targetRate;
    } rows[] = {
        {"integer scale 1080 over 240 lines", {320, 240}, window, config(R::WindowIntegerScale), 5, 5, 0, 0},
        {"a VI height below 60 counts as 60", {320, 40}, window, config(R::WindowIntegerScale), 18, 18, 0, 0},
        {"no VI: 240 lines at 4:3", {0, 0}, window, config(R::WindowIntegerScale), 5, 5, 0, 0},
        {"no window: scale 1", {320, 240}, {0, 0, 0}, config(R::WindowIntegerScale), 1, 1, 0, 0},
        {"original", {320, 240}, window, config(R::Original), 1, 1, 0, 0},
        {"manual multiplier", {320, 240}, window, config(R::Manual), 2, 2, 0, 0},
    };
    rows[5].user.resolutionMultiplier = 2.0;

    UserConfiguration expand = config(R::Original);
    expand.aspectRatio = A::Expand;
    expand.extAspectRatio = A::Expand;
    expand.refreshRate = UserConfiguration::RefreshRate::Display;
    UserConfiguration manual = config(R::Original);
    manual.aspectRatio = A::Manual;
    manual.aspectTarget = 2.0;
    manual.extAspectRatio = A::Manual;
    manual.extAspectTarget = 1.3333334f + (2.0 - 1.3333334f) / 2.0;
    manual.refreshRate = UserConfiguration::RefreshRate::Manual;
    manual.refreshRateTarget = 240;
    UserConfiguration narrowExt = manual;
    narrowExt.extAspectTarget = 1.0; // at or below the source: no extension
    narrowExt.refreshRateTarget = 90;
    const Row more[] = {
        {"expand to the window", {320, 240}, window, expand, 16.0f / 9.0f / (4.0f / 3.0f), 1, 1, 144},
        {"manual aspect, rate lowered to the window's", {320, 240}, window, manual, 1.5f, 1, 0.5f, 144},
        {"manual extension at or below the source", {320, 240}, window, narrowExt, 1.5f, 1, 0, 90},
    };

    for (const auto& list : {std::vector<Row>(std::begin(rows), std::end(rows)),
                             std::vector<Row>(std::begin(more), std::end(more))}) {
        for (const Row& row : list) {
            SCOPED_TRACE(row.name);
            const auto p = computeWorkloadParameters(row.vi, row.display, row.user, EmulatorConfiguration{});
            EXPECT_NEAR(p.resolutionScale[0], row.scaleX, 1e-5);
            EXPECT_NEAR(p.resolutionScale[1], row.scaleY, 1e-5);
            EXPECT_NEAR(p.extAspectPercentage, row.extPercentage, 1e-5);
            EXPECT_EQ(p.targetRate, row.targetRate);
            EXPECT_EQ(p.downsampleMultiplier, 1u);
        }
    }
}

// The manual extension target is a double: narrowing it before the
// subtraction rounds the share one step up at these values.
TEST(WorkloadQueueParameters, ManualExtensionShareIsWorkedInDouble) {
    UserConfiguration user = config(UserConfiguration::Resolution::Original);
    user.aspectRatio = UserConfiguration::AspectRatio::Expand;
    user.extAspectRatio = UserConfiguration::AspectRatio::Manual;
    user.extAspectTarget = 1.6;
    const auto p = computeWorkloadParameters({320, 240}, DisplayState{1920, 1080, 60}, user, EmulatorConfiguration{});
    EXPECT_EQ(std::bit_cast<uint32_t>(p.extAspectPercentage), 0x3F199999u);
}

struct FrameWeights {
    float previous, current;
};

// Renders `workloads` workloads the way the workload thread does when
// nothing is late, returning each workload's frame weights.
std::vector<std::vector<FrameWeights>> pace(uint32_t gameRate, uint32_t targetRate, int workloads) {
    FramePacing pacing;
    std::vector<std::vector<FrameWeights>> out;
    for (int w = 0; w < workloads; w++) {
        auto& frames = out.emplace_back();
        if (!interpolatesWorkload(false, false, gameRate, targetRate, true)) {
            frames.push_back({0.0f, 1.0f});
            continue;
        }
        const uint32_t count = pacing.beginWorkload(gameRate, targetRate);
        for (uint32_t i = 0; i < count; i++) {
            const auto weights = pacing.nextWeights(gameRate, targetRate);
            frames.push_back({weights[0], weights[1]});
        }
    }
    return out;
}

TEST(WorkloadQueuePacing, FramesAndWeightsPerWorkload) {
    struct Row {
        const char* name;
        uint32_t gameRate, targetRate;
        std::vector<FrameWeights> everyWorkload;
    } rows[] = {
        {"30 Hz game at 60 Hz", 30, 60, {{0.0f, 0.5f}, {0.5f, 1.0f}}},
        {"20 Hz game at 60 Hz", 20, 60, {{0.0f, 1.0f / 3}, {1.0f / 3, 2.0f / 3}, {2.0f / 3, 1.0f}}},
        {"equal rates: no interpolation", 60, 60, {{0.0f, 1.0f}}},
        {"target 0: the game's own rate", 30, 0, {{0.0f, 1.0f}}},
        {"unknown game rate", 0, 60, {{0.0f, 1.0f}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& frames : pace(row.gameRate, row.targetRate, 3)) {
            ASSERT_EQ(frames.size(), row.everyWorkload.size());
            for (size_t i = 0; i < frames.size(); i++) {
                EXPECT_NEAR(frames[i].previous, row.everyWorkload[i].previous, 1e-6);
                EXPECT_NEAR(frames[i].current, row.everyWorkload[i].current, 1e-6);
            }
        }
    }
}

TEST(WorkloadQueuePacing, InterpolationNeedsAnUnpausedFasterDisplayAndAShownTarget) {
    EXPECT_TRUE(interpolatesWorkload(false, false, 30, 60, true));
    EXPECT_FALSE(interpolatesWorkload(true, false, 30, 60, true));
    EXPECT_FALSE(interpolatesWorkload(false, true, 30, 60, true));
    EXPECT_FALSE(interpolatesWorkload(false, false, 30, 60, false));
    EXPECT_FALSE(interpolatesWorkload(false, false, 60, 30, true));
}

TEST(WorkloadQueuePacing, AWaitCostsTheNextWorkloadOneFrameAndARateChangeRestarts) {
    FramePacing pacing;
    EXPECT_EQ(pacing.beginWorkload(20, 60), 3u);
    pacing.skipFrames(20, 3);
    pacing.waited = true;
    EXPECT_EQ(pacing.beginWorkload(20, 60), 2u);
    EXPECT_FALSE(pacing.waited);
    // The skipped frame moved the game on: the next frame starts a third in.
    const auto weights = pacing.nextWeights(20, 60);
    EXPECT_NEAR(weights[0], 1.0f / 3, 1e-6);
    pacing.skipFrames(20, 1);
    EXPECT_EQ(pacing.beginWorkload(30, 60), 2u); // new rates: ticks restart
    EXPECT_EQ(pacing.displayTicks, 60u);
}

TEST(WorkloadQueuePacing, LateFramesAreDropped) {
    // 30 Hz: 33,333 us per game frame, 333 us spent before the first of
    // three frames: 11,000 us each.
    FrameBudget budget(30, 333, 3);
    EXPECT_EQ(budget.budget, 33000);
    EXPECT_EQ(budget.perFrame, 11000);
    budget.addRendered(5000);
    struct Row {
        const char* name;
        uint32_t frame;
        int64_t elapsed;
        bool dropped;
    } rows[] = {
        {"the first frame always renders", 0, 99999, false},
        {"on time", 1, 333 + 11000, false},
        {"later than one frame's share", 1, 333 + 11001, true},
        {"would overrun the game frame", 2, 333 + 28001, true},
        {"fits", 2, 333 + 22000, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(budget.dropsFrame(row.frame, row.elapsed), row.dropped) << row.name;
    }
    EXPECT_FALSE(FrameBudget(0, 0, 3).dropsFrame(1, 1000000)) << "no game rate: no budget";
}

} // namespace
