// Frame pacing. "SleepUntilJitter" sleeps to deadlines one 90 Hz period
// apart with the renderer's precise sleep, against the standard library's
// sleep_until; "p50Us" and "p99Us" are how late the wake-ups were, in
// microseconds. "DroppedFrames" runs the workload thread at 30 Hz over a
// 90 Hz target with a renderer whose frames cost the given microseconds on
// an injected clock; "droppedPerWorkload" is how many of the three frames
// per workload were not rendered: dropped to keep up, or (rarely, for a
// fast renderer, the reference) given up after a wait on the present side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "prism/frame/timing.h"
#include "prism/frame/workload_queue.h"
#include "support/smoke_run.h"

namespace {

using namespace Prism;

constexpr std::chrono::nanoseconds period90(1000000000 / 90);

template <typename Sleep>
void sleepJitter(benchmark::State& state, Sleep sleep) {
    std::vector<double> lateness;
    for (auto _ : state) {
        const TimePoint deadline = Timestamp::now() + period90;
        sleep(deadline);
        lateness.push_back(std::chrono::duration<double, std::micro>(Timestamp::now() - deadline).count());
    }
    std::sort(lateness.begin(), lateness.end());
    state.counters["p50Us"] = lateness[lateness.size() / 2];
    state.counters["p99Us"] = lateness[lateness.size() * 99 / 100];
}

void SleepUntilJitter(benchmark::State& state) {
    sleepJitter(state, [](TimePoint deadline) { Timer::sleepUntil(deadline); });
}
BENCHMARK(SleepUntilJitter)->Iterations(bench::iterations(200))->UseRealTime();

void SleepUntilJitterReference(benchmark::State& state) {
    sleepJitter(state, [](TimePoint deadline) { std::this_thread::sleep_until(deadline); });
}
BENCHMARK(SleepUntilJitterReference)->Iterations(bench::iterations(200))->UseRealTime();

struct SlowRenderer : WorkloadFrameRenderer {
    std::atomic<int64_t>* clock;
    int64_t cost;
    std::atomic<uint32_t> rendered{0};
    void renderWorkload(WorkloadQueue&, const WorkloadFrame&) override {
        clock->fetch_add(cost);
        rendered++;
    }
};

void DroppedFrames(benchmark::State& state) {
    constexpr uint32_t workloadsPerRun = 30;
    QueueSharedState shared;
    UserConfiguration user;
    user.refreshRate = UserConfiguration::RefreshRate::Manual;
    user.refreshRateTarget = 90;
    user.idleWorkActive = false;
    shared.setUserConfig(user, false);
    shared.framebufferManager.get(0x100000, 2, 320, 240).presentFlag = true;

    std::atomic<int64_t> clock{1000000};
    SlowRenderer renderer;
    renderer.clock = &clock;
    renderer.cost = state.range(0);
    WorkloadQueue queue;
    WorkloadQueue::External ext;
    ext.sharedState = &shared;
    ext.frameRenderer = &renderer;
    ext.clock = [&clock] { return TimePoint(std::chrono::microseconds(clock.load())); };
    queue.setup(ext);

    // Shows every interpolated frame at once, so that the workload thread
    // never waits on the present side.
    std::atomic<bool> presenting{true};
    std::thread presenter([&] {
        std::unique_lock lock(shared.presentMutex);
        while (presenting.load()) {
            for (PresentFrames& frames : shared.presentFrames) {
                frames.presentedCount = std::max(frames.presentedCount, frames.renderedCount);
            }
            shared.presentCondition.notify_all();
            shared.presentCondition.wait_for(lock, std::chrono::microseconds(100));
        }
    });

    uint64_t id = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < workloadsPerRun; i++) {
            Workload& workload = queue.writeWorkload();
            workload.refreshRate = 30;
            workload.viSize = VISize{320, 240};
            workload.submissionIndex = ++id;
            workload.presentId = id;
            workload.fbPairCount = 0;
            workload.addFramebufferPair(0x100000, 0, 2, 320, 0);
            workload.fbPairs[0].drawCallCount = 2;
            workload.fbPairs[0].drawColorRect = FixedRect(0, 0, 1280, 960);
            queue.advanceToNextWorkload();
            // One workload at a time: a newer one waiting would end the
            // interpolated frames early, which is not a drop.
            queue.waitForWorkloadId(id);
            queue.syncWithThread();
        }
    }
    presenting.store(false);
    presenter.join();
    const double workloads = double(id);
    state.counters["droppedPerWorkload"] = (3.0 * workloads - double(renderer.rendered.load())) / workloads;
}
BENCHMARK(DroppedFrames)->Arg(0)->Arg(15000)->Iterations(bench::iterations(5))->UseRealTime();

} // namespace
