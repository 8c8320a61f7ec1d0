// The workload thread end to end without a device: which frames each
// published workload becomes (count, weights, targets, shown keys), the
// hand-over records it fills for the present thread, dropped frames on an
// injected clock, the parameters it publishes and the targets it drops, the
// idle thread's dispatch, and shut-down while it waits on the present side.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "hostui/recording_kit.h"
#include "prism/frame/queue_worker.h"
#include "prism/frame/workload_queue.h"
#include "prism/framebuffers/game_frame_matcher.h"
#include "prism/host_values.h"
#include "rhi/recording_command_list.h"
#include "shaders/shader_library.h"
#include "support/instant_presenter.h"

namespace {

using namespace Prism;
using namespace std::chrono_literals;

struct RenderedFrame {
    uint32_t workloadIndex;
    float previousWeight;
    float currentWeight;
    uint32_t targetIndex;
    bool hasTarget;
    RenderTargetKey keyA;
    int32_t keyAPair;
    bool keyBDiffers;
    bool previousMatched;
};

// Records every frame; optionally moves the injected clock on and runs an
// action while a chosen frame renders.
struct RecordingRenderer : WorkloadFrameRenderer {
    std::mutex mutex;
    std::vector<RenderedFrame> frames;
    std::chrono::microseconds frameCost{0};
    std::atomic<int64_t>* clockMicros = nullptr;
    std::function<void(size_t)> onFrame;

    void renderWorkload(WorkloadQueue&, const WorkloadFrame& f) override {
        size_t n;
        {
            std::lock_guard lock(mutex);
            frames.push_back({f.workloadIndex, f.previousWeight, f.currentWeight, f.targetIndex, f.target != nullptr,
                              f.keyA, f.keyAPair, f.keyBDiffers, f.flags.previousMatched});
            n = frames.size();
        }
        if (clockMicros != nullptr) {
            clockMicros->fetch_add(frameCost.count());
        }
        if (onFrame) {
            onFrame(n);
        }
    }

    std::vector<RenderedFrame> snapshot() {
        std::lock_guard lock(mutex);
        return frames;
    }

    // For workloads that complete no new id (paused repeats).
    bool waitForFrames(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (snapshot().size() >= count) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
};

constexpr uint32_t ShownAddress = 0x100000;

struct WorkloadQueueFixture : ::testing::Test {
    QueueSharedState shared;
    RecordingRenderer renderer;
    std::atomic<int64_t> clockMicros{1000000};
    std::unique_ptr<WorkloadQueue> queue = std::make_unique<WorkloadQueue>();
    uint64_t submissions = 0;

    void SetUp() override { host_values::photo_mode_open.store(0); }
    void TearDown() override { host_values::photo_mode_open.store(0); }

    // targetRate 0 keeps the game's own rate.
    void start(uint32_t targetRate, bool injectedClock = false, GameFrameMatching* matching = nullptr) {
        UserConfiguration user;
        user.refreshRate = targetRate != 0 ? UserConfiguration::RefreshRate::Manual
                                           : UserConfiguration::RefreshRate::Original;
        user.refreshRateTarget = int32_t(targetRate);
        user.idleWorkActive = false;
        shared.setUserConfig(user, false);
        WorkloadQueue::External ext;
        ext.sharedState = &shared;
        ext.frameRenderer = &renderer;
        ext.gameFrameMatching = matching;
        if (injectedClock) {
            renderer.clockMicros = &clockMicros;
            ext.clock = [this] { return TimePoint(std::chrono::microseconds(clockMicros.load())); };
        }
        queue->setup(ext);
    }

    // Makes the framebuffer at the address one the present side shows.
    void trackShown(uint32_t address) {
        shared.framebufferManager.get(address, 2, 320, 240).presentFlag = true;
    }

    static void addPair(Workload& workload, uint32_t address, bool drawn = true) {
        if (workload.fbPairs.size() <= workload.fbPairCount) {
            workload.fbPairs.resize(workload.fbPairCount + 1);
        }
        FramebufferPair& pair = workload.fbPairs[workload.fbPairCount++];
        pair.reset();
        pair.colorAddress = address;
        pair.colorSiz = 2;
        pair.colorWidth = 320;
        pair.drawCallCount = 2;
        pair.drawColorRect = drawn ? FixedRect(0, 0, 1280, 960) : FixedRect();
    }

    // Fills the slot at the write cursor and publishes it; returns its
    // submission index.
    uint64_t submit(uint32_t gameRate, const std::function<void(Workload&)>& fill = {}, bool newPresent = true) {
        Workload& workload = queue->writeWorkload();
        workload.fbPairCount = 0;
        workload.refreshRate = gameRate;
        workload.viSize = VISize{320, 240};
        workload.paused = false;
        workload.gameFrameHint = 0;
        workload.submissionIndex = ++submissions;
        workload.presentId = newPresent ? submissions : submissions - 1;
        addPair(workload, ShownAddress);
        if (fill) {
            fill(workload);
        }
        queue->advanceToNextWorkload();
        return workload.submissionIndex;
    }

    void finish(uint64_t id) {
        queue->waitForWorkloadId(id);
        queue->syncWithThread();
    }
};

TEST_F(WorkloadQueueFixture, AtTheGamesOwnRateEachWorkloadIsOneFullFrameInOrder) {
    trackShown(ShownAddress);
    start(0);
    submit(30);
    submit(30);
    finish(submit(30));
    const auto frames = renderer.snapshot();
    ASSERT_EQ(frames.size(), 3u);
    for (uint32_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].workloadIndex, i);
        EXPECT_EQ(frames[i].previousWeight, 0.0f);
        EXPECT_EQ(frames[i].currentWeight, 1.0f);
        EXPECT_FALSE(frames[i].hasTarget);
    }
    EXPECT_EQ(queue->completedWorkloadId(), 3u);
    EXPECT_EQ(shared.currentPresentFrames().frameCount, 1u);
    EXPECT_EQ(shared.targetRate, 0u);
}

TEST_F(WorkloadQueueFixture, ThirtyAtSixtyRendersTheSharedFrameThenOneInterpolatedTarget) {
    trackShown(ShownAddress);
    test::InstantPresenter presenter(shared);
    start(60);
    // The second workload arrives once the first has drawn both its frames:
    // sooner, it would end the first one's interpolated frame early.
    bool published = false;
    renderer.onFrame = [&](size_t n) {
        if (n == 2 && !published) {
            published = true;
            submit(30);
        }
    };
    submit(30);
    finish(2);
    const auto frames = renderer.snapshot();
    ASSERT_EQ(frames.size(), 4u);
    for (uint32_t w = 0; w < 2; w++) {
        SCOPED_TRACE(w);
        const RenderedFrame& first = frames[2 * w];
        const RenderedFrame& second = frames[2 * w + 1];
        EXPECT_EQ(first.previousWeight, 0.0f);
        EXPECT_EQ(first.currentWeight, 0.5f);
        EXPECT_FALSE(first.hasTarget); // single-sampled: the shown target itself
        EXPECT_EQ(second.previousWeight, 0.5f);
        EXPECT_EQ(second.currentWeight, 1.0f);
        EXPECT_TRUE(second.hasTarget);
        EXPECT_EQ(second.targetIndex, 1u);
    }
    EXPECT_EQ(shared.interpolatedTargets.size(), 1u);
    EXPECT_EQ(shared.interpolatedTargets[0]->addressForName, ShownAddress);
    std::lock_guard lock(shared.presentMutex);
    EXPECT_EQ(shared.currentPresentFrames().frameCount, 2u);
    EXPECT_EQ(shared.currentPresentFrames().renderedCount, 1u);
    EXPECT_FALSE(shared.currentPresentFrames().finished);
    EXPECT_EQ(shared.targetRate, 60u);
    EXPECT_EQ(shared.gameRefreshRate.load(), 30u);
}

// Multisampled, no frame draws into the shown target (it is resolved after
// drawing): each of a workload's frames has an interpolated target of its
// own, and each is handed to the present side.
TEST_F(WorkloadQueueFixture, MultisampledEveryInterpolatedFrameHasItsOwnTarget) {
    trackShown(ShownAddress);
    shared.renderTargetManager.multisampling.sampleCount = 4;
    test::InstantPresenter presenter(shared);
    start(90);
    finish(submit(30));
    const auto frames = renderer.snapshot();
    ASSERT_EQ(frames.size(), 3u);
    for (uint32_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(frames[i].hasTarget);
        EXPECT_EQ(frames[i].targetIndex, i + 1);
        EXPECT_NEAR(frames[i].currentWeight, float(i + 1) / 3.0f, 1e-6);
    }
    EXPECT_EQ(shared.interpolatedTargets.size(), 3u);
    std::lock_guard lock(shared.presentMutex);
    EXPECT_EQ(shared.currentPresentFrames().frameCount, 3u);
    EXPECT_EQ(shared.currentPresentFrames().renderedCount, 3u);
    EXPECT_FALSE(shared.currentPresentFrames().finished);
}

TEST_F(WorkloadQueueFixture, GameFramesAreMatchedOnlyWhenTheDisplayOutrunsTheGame) {
    // A world transform with an id that moves from workload to workload.
    const auto movingWorld = [](Workload& w) {
        w.resetDrawData();
        MatrixGroup g;
        g.id = 5;
        g.order = 0;
        w.drawData.matrixGroups.push_back(g);
        w.drawData.worldTransforms.push_back(translationMatrix({float(w.submissionIndex), 0, 0, 1}));
        w.drawData.worldMatrixGroups.push_back(1);
    };
    for (const uint32_t targetRate : {60u, 0u}) {
        SCOPED_TRACE(targetRate);
        queue = std::make_unique<WorkloadQueue>();
        renderer.frames.clear();
        GameFrameMatcher matcher;
        trackShown(ShownAddress);
        test::InstantPresenter presenter(shared);
        start(targetRate, false, &matcher);
        submit(30, movingWorld);
        const uint64_t last = submit(30, movingWorld);
        finish(last);
        const auto frames = renderer.snapshot();
        ASSERT_FALSE(frames.empty());
        EXPECT_FALSE(frames.front().previousMatched);
        EXPECT_EQ(frames.back().previousMatched, targetRate != 0);
        const GameFrame& current = matcher.frames[queue->currentGameFrame];
        EXPECT_EQ(current.matched, targetRate != 0);
        const WorkloadMatch& record = current.workloadMatches[current.workloadIndices.front()];
        EXPECT_EQ(record.hasPrevious, targetRate != 0);
        if (targetRate != 0) {
            EXPECT_TRUE(record.worldMatches[1].matched);
        }
        queue->shutdown();
    }
}

TEST_F(WorkloadQueueFixture, InterpolationNeedsAShownTargetAFasterDisplayAndNoPhotoMode) {
    struct Row {
        const char* name;
        uint32_t gameRate;
        bool shown;
        bool photoMode;
    };
    const Row rows[] = {
        {"equal rates", 60, true, false},
        {"unknown game rate", 0, true, false},
        {"no shown framebuffer", 30, false, false},
        {"photo mode open", 30, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        renderer.frames.clear();
        queue = std::make_unique<WorkloadQueue>();
        shared.framebufferManager.get(ShownAddress, 2, 320, 240).presentFlag = row.shown;
        host_values::photo_mode_open.store(row.photoMode ? 1 : 0);
        start(60);
        finish(submit(row.gameRate));
        const auto frames = renderer.snapshot();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].previousWeight, 0.0f);
        EXPECT_EQ(frames[0].currentWeight, 1.0f);
        queue->shutdown();
    }
}

TEST_F(WorkloadQueueFixture, PausedWorkloadUsesItsOwnWeightAndKeepsTheGameFrames) {
    trackShown(ShownAddress);
    start(0);
    finish(submit(30));
    const uint32_t current = queue->currentGameFrame;
    // The HLE state repeats the last workload, marked paused.
    queue->workloads[queue->previousWriteCursor()].paused = true;
    queue->workloads[queue->previousWriteCursor()].debugLimits.interpolationWeight = 0.25f;
    queue->repeatPreviousWorkload();
    ASSERT_TRUE(renderer.waitForFrames(2));
    queue->syncWithThread();
    const auto frames = renderer.snapshot();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].workloadIndex, 0u);
    EXPECT_EQ(frames[1].currentWeight, 0.25f);
    EXPECT_EQ(frames[1].previousWeight, 0.75f);
    EXPECT_EQ(queue->currentGameFrame, current);
    EXPECT_EQ(queue->gameFrames[current], std::vector<uint32_t>{0});
}

TEST_F(WorkloadQueueFixture, ANewerWorkloadEndsTheInterpolatedFramesEarly) {
    trackShown(ShownAddress);
    test::InstantPresenter presenter(shared);
    start(90);
    // While the first workload's first frame renders, the next one arrives.
    bool published = false;
    renderer.onFrame = [&](size_t n) {
        if (n == 1 && !published) {
            published = true;
            submit(30);
        }
    };
    finish(submit(30));
    queue->waitForWorkloadId(2);
    queue->syncWithThread();
    const auto frames = renderer.snapshot();
    // Workload 0: the shared frame and one interpolated one of three, then
    // workload 1 in full.
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0].workloadIndex, 0u);
    EXPECT_EQ(frames[1].workloadIndex, 0u);
    EXPECT_EQ(frames[2].workloadIndex, 1u);
    std::lock_guard lock(shared.presentMutex);
    const PresentFrames& first = shared.presentFrames[1];
    EXPECT_EQ(first.frameCount, 3u);
    EXPECT_EQ(first.renderedCount, 1u);
    EXPECT_TRUE(first.finished);
}

TEST_F(WorkloadQueueFixture, LateFramesAreDroppedOnTheInjectedClockAndTheRecordFinishes) {
    trackShown(ShownAddress);
    test::InstantPresenter presenter(shared);
    renderer.frameCost = 20ms; // of a 33 ms game frame split three ways
    start(90, true);
    finish(submit(30));
    auto frames = renderer.snapshot();
    ASSERT_EQ(frames.size(), 1u);
    {
        std::lock_guard lock(shared.presentMutex);
        EXPECT_EQ(shared.currentPresentFrames().frameCount, 3u);
        EXPECT_EQ(shared.currentPresentFrames().renderedCount, 0u);
        EXPECT_TRUE(shared.currentPresentFrames().finished);
    }
    // Dropped frames still move the game on: the next workload again spans
    // three display frames, starting from its first weight.
    renderer.frameCost = 0ms;
    finish(submit(30));
    frames = renderer.snapshot();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_FLOAT_EQ(frames[1].currentWeight, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(frames[3].currentWeight, 1.0f);
}

TEST_F(WorkloadQueueFixture, ShownKeysComeFromTheLastQualifyingPair) {
    constexpr uint32_t Hint = 0x200000, Other = 0x300000, Undrawn = 0x400000;
    trackShown(ShownAddress);
    trackShown(Other);
    test::InstantPresenter presenter(shared);
    start(60);
    finish(submit(30, [&](Workload& w) {
        w.fbPairCount = 0;
        addPair(w, Hint);
        addPair(w, ShownAddress);
        addPair(w, Other);
        addPair(w, ShownAddress);
        addPair(w, Undrawn, false);
        w.gameFrameHint = Hint;
    }));
    const auto frames = renderer.snapshot();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].keyA.address, ShownAddress);
    EXPECT_EQ(frames[0].keyAPair, 3);
    EXPECT_EQ(frames[0].keyA.width, 320u);
    EXPECT_EQ(frames[0].keyA.type, uint32_t(RenderTarget::Color));
    // The hint's target differs; only frames followed by another say so.
    EXPECT_TRUE(frames[0].keyBDiffers);
    EXPECT_FALSE(frames[1].keyBDiffers);
    std::lock_guard lock(shared.targetMutex);
    EXPECT_EQ(shared.presentableColorAddresses, (std::vector<uint32_t>{ShownAddress, Other, Hint}));
    EXPECT_FALSE(shared.seenColorAddresses.contains(Undrawn));
}

TEST_F(WorkloadQueueFixture, AResizedWindowDropsEveryTargetAndPublishesTheNewScale) {
    UserConfiguration user;
    user.resolution = UserConfiguration::Resolution::WindowIntegerScale;
    user.idleWorkActive = true;
    shared.setUserConfig(user, false);
    shared.setSwapChainSize(1920, 1080);
    shared.renderTargetManager.get(RenderTargetKey{ShownAddress, 320, 2, 1});
    shared.interpolatedTargets.push_back(std::make_unique<RenderTarget>(0, 1, rhi::RenderMultisampling{}, false));
    queue->ext.sharedState = &shared;

    const WorkloadParameters params = queue->updateParameters(VISize{320, 240});
    EXPECT_EQ(params.resolutionScale[1], 5.0f);
    EXPECT_EQ(shared.resolutionScale[1], 5.0f);
    EXPECT_TRUE(shared.renderTargetManager.targets.empty());
    EXPECT_TRUE(shared.interpolatedTargets.empty());
    EXPECT_FALSE(shared.swapChainSizeChanged);
    EXPECT_TRUE(queue->idleActive);

    // The same size again changes nothing and keeps new targets.
    shared.setSwapChainSize(1920, 1080);
    shared.renderTargetManager.get(RenderTargetKey{ShownAddress, 320, 2, 1});
    queue->updateParameters(VISize{320, 240});
    EXPECT_EQ(shared.renderTargetManager.targets.size(), 1u);

    // A discarding configuration change drops them; applying marks it.
    shared.setUserConfig(user, true);
    queue->updateParameters(VISize{320, 240});
    EXPECT_TRUE(shared.renderTargetManager.targets.empty());
    queue->acknowledgeUserConfig();
    EXPECT_TRUE(shared.userConfigApplied);
    EXPECT_FALSE(shared.userConfigChanged);
}

// With idle work on, the idle thread records on the workload worker's list
// the idle pipeline and its layout and one 1x1x1 group, and submits it; while
// the workload thread holds the list it records nothing.
TEST_F(WorkloadQueueFixture, IdleWorkDispatchesOneGroupOfTheIdlePipelineOnlyWhileTheListIsFree) {
    hostui::test::KitLog log;
    hostui::test::RecordingDevice device(log, 1);
    QueueWorker worker(&device, "Workload Graphics", rhi::RenderCommandListType::DIRECT);
    auto recording = std::make_unique<rhitest::RecordingCommandList>();
    const rhitest::RecordingCommandList& list = *recording;
    worker.commandList = std::move(recording);
    ShaderLibrary library(false, false);
    library.idle.pipeline = device.createComputePipeline({});
    library.idle.pipelineLayout = device.createPipelineLayout({});
    library.boxFilter.pipeline = device.createComputePipeline({}); // a pipeline that must not be bound

    UserConfiguration user;
    user.idleWorkActive = true;
    shared.setUserConfig(user, false);
    WorkloadQueue::External ext;
    ext.sharedState = &shared;
    ext.frameRenderer = &renderer;
    ext.workloadWorker = &worker;
    ext.shaderLibrary = &library;
    {
        std::lock_guard held(queue->idleWorkMutex);
        queue->setup(ext);
        queue->updateParameters(VISize{320, 240});
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(list.dispatches, 0u) << "dispatched while the list was held";
    }
    bool dispatched = false;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!dispatched && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        std::lock_guard lock(queue->idleWorkMutex);
        dispatched = list.dispatches > 0;
    }
    queue->shutdown();

    ASSERT_TRUE(dispatched);
    EXPECT_EQ(list.pipelines, std::vector<const rhi::RenderPipeline*>(list.dispatches, library.idle.pipeline.get()));
    EXPECT_EQ(list.computeLayouts,
              std::vector<const rhi::RenderPipelineLayout*>(list.dispatches, library.idle.pipelineLayout.get()));
    using Groups = std::vector<std::array<uint32_t, 3>>;
    EXPECT_EQ(list.dispatchGroups, (Groups(list.dispatches, {1, 1, 1})));
    EXPECT_EQ(log.find("execute 1 signal").size(), list.dispatches);
    EXPECT_EQ(log.find("wait").size(), list.dispatches);
}

// Each row leaves a thread blocked on another's progress; destroying the
// queue must still join both threads at once.
TEST_F(WorkloadQueueFixture, ShutDownNeverWaitsForThePresentSide) {
    struct Row {
        const char* name;
        std::function<void(WorkloadQueueFixture&)> block;
    };
    const Row rows[] = {
        // Workload 2 needs interpolated target 0, which no one shows.
        {"interpolated target still shown", [](WorkloadQueueFixture& f) {
             f.start(60);
             f.submit(30);
             f.submit(30);
         }},
        // The same present id reuses a record shown only in part.
        {"record shown in part", [](WorkloadQueueFixture& f) {
             f.start(90);
             f.finish(f.submit(30));
             {
                 std::lock_guard lock(f.shared.presentMutex);
                 f.shared.currentPresentFrames().presentedCount = 1;
             }
             f.submit(30, {}, false);
         }},
        {"idle work on, nothing queued", [](WorkloadQueueFixture& f) {
             UserConfiguration user;
             user.idleWorkActive = true;
             f.shared.setUserConfig(user, false);
             WorkloadQueue::External ext;
             ext.sharedState = &f.shared;
             f.queue->setup(ext);
             f.submit(30);
         }},
    };
    trackShown(ShownAddress);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        queue = std::make_unique<WorkloadQueue>();
        shared.presentFrames = {};
        shared.presentFramesIndex.store(0);
        row.block(*this);
        std::this_thread::sleep_for(30ms);
        // A thread left waiting would hold the reset for ever: the bound
        // only keeps a loaded machine's slow join from turning this red.
        const auto before = std::chrono::steady_clock::now();
        queue.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 60s);
    }
}

} // namespace
