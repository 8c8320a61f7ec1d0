// The present queue: its pacing and refresh-rate rules and the copy of the
// shown console memory without a device; then the "Prism Present" thread on
// a real swap chain: skipped and minimised records, the interface hook and
// the inspector, the capture of the shown image (box-filtered, or with a
// write as depth over it), interpolated frames paced at the target rate, and
// shut-down while it waits (for its own records or for a workload).
#include <cstring>
#include <mutex>
#include <vector>

#include "present_fixture.h"
#include "prism/frame/render_hooks.h"
#include "prism/host_values.h"

namespace {

using namespace Prism;
using namespace std::chrono_literals;
using prismtest::PresentQueueTest;
using test::ntscVi;

TEST(PresentQueueRules, PresentsArePacedOnlyForInterpolatedOutput) {
    const TimePoint last = TimePoint(1s);
    struct Row {
        const char* name;
        TimePoint last;
        uint32_t targetRate, gameRate;
        int64_t waitNs; // -1: no wait
    } rows[] = {
        {"90 over 30", last, 90, 30, 11111111},
        {"60 over 20", last, 60, 20, 16666666},
        {"equal rates", last, 60, 60, -1},
        {"game's own rate", last, 0, 30, -1},
        {"first present", TimePoint{}, 90, 30, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto deadline = presentDeadline(row.last, row.targetRate, row.gameRate);
        if (row.waitNs < 0) {
            EXPECT_FALSE(deadline);
        } else {
            ASSERT_TRUE(deadline);
            EXPECT_EQ((*deadline - row.last).count(), row.waitNs);
        }
    }
}

TEST(PresentQueueRules, UnknownSwapChainRatesLeaveTheWindowsRate) {
    SwapChainRateTracker rates;
    // Until the swap chain reports a rate, the window's is published.
    EXPECT_EQ(rates.windowRate(60), 60u);
    EXPECT_FALSE(rates.swapChainReported(0, 60)); // 0 is unknown: no change
    EXPECT_EQ(rates.swapChainReported(144, 60), std::optional<uint32_t>(60));
    EXPECT_EQ(rates.swapChainReported(50, 60), std::optional<uint32_t>(50));
    EXPECT_FALSE(rates.swapChainReported(50, 60));
    EXPECT_EQ(rates.windowRate(60), 50u);
    // Losing the rate again falls back to the window's.
    EXPECT_EQ(rates.swapChainReported(0, 60), std::optional<uint32_t>(60));
}

TEST(PresentQueueRules, ShownBytesNeverReadPastConsoleMemory) {
    std::vector<uint8_t> memory(0x40000);
    for (size_t i = 0; i < memory.size(); i++) {
        memory[i] = uint8_t(i * 7);
    }
    const ConsoleBytes rdram{memory.data(), uint32_t(memory.size())};
    struct Row {
        const char* name;
        VI vi;
        size_t bytes;
    } rows[] = {
        {"whole 16-bit view", ntscVi(0x1000), 320 * 240 * 2},
        {"view past the end", ntscVi(0x3F000), 0x1000},
        {"origin past the end", ntscVi(0x80000), 0},
        {"8-bit mode copies nothing", [] {
             VI vi = ntscVi(0x1000);
             vi.status = 1;
             return vi;
         }(), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PresentQueue::Present record;
        record.rdramBytes.assign(3, 0xFF);
        record.vi = row.vi;
        record.copyShownBytes(rdram);
        ASSERT_EQ(record.rdramBytes.size(), row.bytes);
        if (row.bytes != 0) {
            EXPECT_EQ(std::memcmp(record.rdramBytes.data(), memory.data() + row.vi.framebufferAddress(), row.bytes), 0);
        }
    }
}

// What the interface hook saw.
std::atomic<int> hookCalls{0};
std::atomic<rhi::RenderCommandList*> hookList{nullptr};
void countingHook(rhi::RenderCommandList* list, rhi::RenderFramebuffer* framebuffer) {
    hookCalls++;
    hookList.store(framebuffer != nullptr ? list : nullptr);
}

TEST_F(PresentQueueTest, ASupersededRecordIsSkippedAndTheNewestPresentedWithTheHook) {
    unsetenv("PRISM_PRESENT_LOG");
    hookCalls = 0;
    setRenderHooks(nullptr, &countingHook, nullptr);
    const uint64_t before = presentedFrameCount();
    shared.presentFrames[0] = PresentFrames{0, 0, 1, false};
    // Both are queued before the thread runs: it finds the second waiting.
    queueRecord(ntscVi(0x100000));
    const uint64_t newest = queueRecord(ntscVi(0x100000));
    start();
    queue->waitForPresentId(newest);
    queue->syncWithThread();
    setRenderHooks(nullptr, nullptr, nullptr);

    EXPECT_EQ(queue->getPresentedId(), newest);
    EXPECT_EQ(swapChain->acquisitions.load(), 1);
    EXPECT_EQ(swapChain->presents.load(), 1);
    EXPECT_EQ(presentedFrameCount() - before, 1u);
    EXPECT_EQ(hookCalls.load(), 1);
    EXPECT_EQ(hookList.load(), worker->commandList.get());
    EXPECT_EQ(shared.presentFrames[0].presentedCount, 1u);
    EXPECT_EQ(PresentQueue::presentLogFile(), nullptr);
}

TEST_F(PresentQueueTest, AMinimisedWindowSkipsEveryRecord) {
    swapChain->minimised = true;
    start();
    for (int i = 0; i < 3; i++) {
        queue->waitForPresentId(queueRecord(ntscVi(0x100000)));
    }
    queue->syncWithThread();
    EXPECT_EQ(queue->getPresentedId(), 3u);
    EXPECT_EQ(swapChain->acquisitions.load(), 0);
    EXPECT_EQ(swapChain->presents.load(), 0);
}

// The captured image, as the host's callback receives it.
std::mutex captureMutex;
std::vector<uint8_t> capturedPixels;
uint32_t capturedWidth = 0, capturedHeight = 0, capturedPitch = 0;
bool capturedSixteenBit = true;
void captureInto(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowPitch, bool sixteenBit) {
    std::lock_guard lock(captureMutex);
    capturedPixels.assign(pixels, pixels + size_t(rowPitch) * height);
    capturedWidth = width;
    capturedHeight = height;
    capturedPitch = rowPitch;
    capturedSixteenBit = sixteenBit;
}

// A 320 x 240 console image of distinct 16-bit pixels, in memory order.
constexpr uint32_t ConsoleW = 320, ConsoleH = 240;
uint16_t consolePixel(uint32_t x, uint32_t y) {
    const uint32_t r = x & 31, g = y & 31, b = (x + y) & 31;
    return uint16_t((r << 11) | (g << 6) | (b << 1) | 1);
}
std::vector<uint8_t> consoleImageInMemoryOrder() {
    // Console order is big-endian; memory holds each word byte-swapped.
    std::vector<uint8_t> console(ConsoleW * ConsoleH * 2);
    for (uint32_t y = 0; y < ConsoleH; y++) {
        for (uint32_t x = 0; x < ConsoleW; x++) {
            console[(y * ConsoleW + x) * 2] = uint8_t(consolePixel(x, y) >> 8);
            console[(y * ConsoleW + x) * 2 + 1] = uint8_t(consolePixel(x, y));
        }
    }
    std::vector<uint8_t> memoryOrder(console.size());
    for (size_t i = 0; i < console.size(); i++) {
        memoryOrder[i] = console[i ^ 3];
    }
    return memoryOrder;
}

// Every captured pixel holds the console pixel under it, `scale` window
// pixels to a console pixel.
void expectCapturedConsoleImage(uint32_t scale) {
    std::lock_guard lock(captureMutex);
    ASSERT_EQ(capturedWidth, ConsoleW * scale);
    ASSERT_EQ(capturedHeight, ConsoleH * scale);
    EXPECT_FALSE(capturedSixteenBit);
    const auto expand = [](uint32_t v) { return int((v << 3) | (v >> 2)); };
    int mismatches = 0;
    for (uint32_t y = 0; y < capturedHeight; y++) {
        for (uint32_t x = 0; x < capturedWidth; x++) {
            const uint8_t* p = &capturedPixels[y * capturedPitch + x * 4];
            const uint16_t c = consolePixel(x / scale, y / scale);
            const int expected[4] = {expand(c >> 11), expand((c >> 6) & 31), expand((c >> 1) & 31), 255};
            for (int ch = 0; ch < 4; ch++) {
                if (std::abs(int(p[ch]) - expected[ch]) > 1 && mismatches++ < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << ch << ": " << int(p[ch])
                                  << " != " << expected[ch];
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

void takeOnePicture() {
    host_values::frame_capture_callback.store(&captureInto);
    host_values::frame_capture_requested.store(1);
}

TEST_F(PresentQueueTest, TheCaptureReceivesTheShownConsoleImage) {
    takeOnePicture();
    start();
    queue->waitForPresentId(queueRecord(ntscVi(0x100000), consoleImageInMemoryOrder()));
    queue->syncWithThread();
    host_values::frame_capture_callback.store(nullptr);

    EXPECT_EQ(host_values::frame_capture_requested.load(), 0);
    {
        std::lock_guard lock(captureMutex);
        EXPECT_EQ(capturedPitch, 1280u);
    }
    expectCapturedConsoleImage(1);
}

TEST_F(PresentQueueTest, APictureIsTakenAtTheSizeTheWindowShowsTheImage) {
    // The console image drawn three times its size: the picture is too,
    // each console pixel a whole block of three by three.
    SDL_SetWindowSize(window, 960, 720);
    SDL_PumpEvents();
    ASSERT_TRUE(swapChain->resize());
    ASSERT_EQ(swapChain->getWidth(), 960u);
    takeOnePicture();
    start();
    queue->waitForPresentId(queueRecord(ntscVi(0x100000), consoleImageInMemoryOrder()));
    queue->syncWithThread();
    host_values::frame_capture_callback.store(nullptr);
    {
        std::lock_guard lock(captureMutex);
        EXPECT_EQ(capturedPitch, 960u * 4);
    }
    expectCapturedConsoleImage(3);
}

// "Skip Buffering" shows the first presentable framebuffer that the VI
// showed lately, whichever one its registers point at now; "Console", or
// a record with a game-frame hint, shows the one they point at.
TEST_F(PresentQueueTest, SkipBufferingShowsTheFirstPresentableFramebufferOfTheVIHistory) {
    using Mode = EnhancementConfiguration::PresentationMode;
    constexpr uint32_t Earlier = 0x200000, Pointed = 0x100000;
    const struct {
        const char* name;
        Mode mode;
        bool hint;
        bool earlierShown;
        uint32_t hinted = Pointed;
    } rows[] = {
        {"skip buffering", Mode::SkipBuffering, false, true},
        {"console", Mode::Console, false, false},
        {"skip buffering with a hint", Mode::SkipBuffering, true, false},
        {"skip buffering again", Mode::SkipBuffering, false, true},
        // A hint to no tracked framebuffer leaves the one the VI shows.
        {"console with a hint to nothing", Mode::Console, true, false, 0x300000},
    };
    shared.framebufferManager.get(Earlier, 2, 320, 240);
    shared.framebufferManager.get(Pointed, 2, 320, 240);
    // An address the manager no longer tracks is passed over.
    shared.presentableColorAddresses = {0x300000, Earlier, Pointed};
    shared.presentFrames[0] = PresentFrames{0, 0, 1, false};
    queue->viHistory.pushVI(ntscVi(Earlier), 320);
    start();
    int presents = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            std::lock_guard lock(shared.mainMutex);
            shared.enhancementConfig.presentationMode = row.mode;
        }
        PresentQueue::Present& record = queue->writePresent();
        record.frameHintValid = row.hint;
        record.frameHintAddress = row.hinted;
        const uint64_t id = queueRecord(ntscVi(Pointed));
        queue->waitForPresentId(id);
        queue->syncWithThread();
        EXPECT_EQ(shared.framebufferManager.find(Earlier)->presentFlag, row.earlierShown);
        if (!row.earlierShown) {
            // The walk stops at the shown one; those after it keep their flags.
            EXPECT_TRUE(shared.framebufferManager.find(Pointed)->presentFlag);
        }
        EXPECT_EQ(swapChain->presents.load(), ++presents);
    }
}

// A failed acquisition or resize leaves the swap chain unusable: each later
// record first tries a resize and presents nothing until one succeeds.
TEST_F(PresentQueueTest, AfterAFailedAcquisitionRecordsPresentOnlyOnceAResizeSucceeds) {
    shared.presentFrames[0] = PresentFrames{0, 0, 1, false};
    start();
    const auto show = [&] {
        queue->waitForPresentId(queueRecord(ntscVi(0x100000)));
        queue->syncWithThread();
    };
    swapChain->failAcquisitions = true;
    show();
    EXPECT_EQ(swapChain->acquisitions.load(), 1);
    EXPECT_EQ(swapChain->presents.load(), 0);
    const int resizes = swapChain->resizes.load();

    swapChain->failAcquisitions = false;
    swapChain->failResizes = true;
    show();
    show();
    EXPECT_EQ(swapChain->resizes.load(), resizes + 2) << "each record tries again";
    EXPECT_EQ(swapChain->acquisitions.load(), 1);
    EXPECT_EQ(swapChain->presents.load(), 0);

    swapChain->failResizes = false;
    show();
    EXPECT_EQ(swapChain->resizes.load(), resizes + 3);
    EXPECT_EQ(swapChain->acquisitions.load(), 2);
    EXPECT_EQ(swapChain->presents.load(), 1);
    show();
    EXPECT_EQ(swapChain->resizes.load(), resizes + 3) << "a usable swap chain is not resized";
    EXPECT_EQ(swapChain->presents.load(), 2);
}

// Records a draw over each presented frame and its shut-down.
struct CountingInspector : PresentInspector {
    std::atomic<int>& draws;
    std::atomic<int>& shutdowns;
    std::atomic<rhi::RenderCommandList*>& list;
    CountingInspector(std::atomic<int>& draws, std::atomic<int>& shutdowns, std::atomic<rhi::RenderCommandList*>& list)
        : draws(draws), shutdowns(shutdowns), list(list) {}
    void draw(rhi::RenderCommandList* commandList) override {
        draws++;
        list.store(commandList);
    }
    void shutdown() override { shutdowns++; }
};

TEST_F(PresentQueueTest, TheInspectorDrawsOverEachPresentAndIsShutDownWithTheQueue) {
    std::atomic<int> draws{0}, shutdowns{0};
    std::atomic<rhi::RenderCommandList*> list{nullptr};
    queue->inspector = std::make_unique<CountingInspector>(draws, shutdowns, list);
    shared.presentFrames[0] = PresentFrames{0, 0, 1, false};
    start();
    queue->waitForPresentId(queueRecord(ntscVi(0x100000)));
    queue->waitForPresentId(queueRecord(ntscVi(0x100000)));
    queue->syncWithThread();
    EXPECT_EQ(draws.load(), swapChain->presents.load());
    EXPECT_EQ(draws.load(), 2);
    EXPECT_EQ(list.load(), worker->commandList.get());
    EXPECT_EQ(shutdowns.load(), 0);
    queue.reset();
    EXPECT_EQ(shutdowns.load(), 1);
}

// The tracked framebuffer at `address`, shown alone, with its colour target
// of `width` by `height` cleared to black.
RenderTarget& showTrackedFramebuffer(QueueSharedState& shared, QueueWorker& worker, uint32_t address, uint32_t width,
                                     uint32_t height) {
    shared.framebufferManager.get(address, 2, 320, 240);
    shared.presentableColorAddresses = {address};
    shared.presentFrames[0] = PresentFrames{0, 0, 1, false};
    RenderTarget& color = shared.renderTargetManager.get(RenderTargetKey{address, 320, 2, RenderTarget::Color});
    color.setupColor(&worker, width, height);
    QueueWorkerExecution execution(&worker);
    color.clearColorTarget(&worker);
    return color;
}

TEST_F(PresentQueueTest, ASupersampledTargetIsShownBoxFilteredToItsConsoleSize) {
    RenderTarget& color = showTrackedFramebuffer(shared, *worker, 0x100000, 640, 480);
    color.resolutionScale = {2.0f, 2.0f};
    color.downsampleMultiplier = 2;
    takeOnePicture();
    start();
    queue->waitForPresentId(queueRecord(ntscVi(0x100000)));
    queue->syncWithThread();
    host_values::frame_capture_callback.store(nullptr);
    std::lock_guard lock(captureMutex);
    EXPECT_EQ(capturedWidth, 320u);
    EXPECT_EQ(capturedHeight, 240u);
}

// A target drawn wider and taller than the VI's view (the game filled past
// its screen) holds columns and rows the screen never shows: the picture is
// the shown image alone, at the size the window shows it.
TEST_F(PresentQueueTest, APictureOfATargetLargerThanTheViewIsTheShownImagesSize) {
    SDL_SetWindowSize(window, 960, 720);
    SDL_PumpEvents();
    ASSERT_TRUE(swapChain->resize());
    showTrackedFramebuffer(shared, *worker, 0x100000, 336, 248);
    takeOnePicture();
    start();
    queue->waitForPresentId(queueRecord(ntscVi(0x100000)));
    queue->syncWithThread();
    host_values::frame_capture_callback.store(nullptr);
    std::lock_guard lock(captureMutex);
    EXPECT_EQ(capturedWidth, 960u);
    EXPECT_EQ(capturedHeight, 720u);
    EXPECT_EQ(capturedPitch, 960u * 4);
}

// A framebuffer the GPU wrote last as depth shows that write, in the
// rectangle it covered, over what its colour target holds.
TEST_F(PresentQueueTest, AFramebufferLastWrittenAsDepthShowsThatWrite) {
    constexpr uint32_t Address = 0x100000;
    showTrackedFramebuffer(shared, *worker, Address, 320, 240);
    RenderTarget& depth = shared.renderTargetManager.get(RenderTargetKey{Address, 320, 2, RenderTarget::Depth});
    depth.setupDepth(worker.get(), 320, 240);
    {
        QueueWorkerExecution execution(worker.get());
        depth.clearDepthTarget(worker.get());
    }
    Framebuffer& fb = *shared.framebufferManager.find(Address);
    fb.lastWriteType = Framebuffer::WriteDepth;
    fb.lastWriteRect = FixedRect(80 * 4, 60 * 4, 160 * 4, 120 * 4);
    takeOnePicture();
    start();
    queue->waitForPresentId(queueRecord(ntscVi(Address)));
    queue->syncWithThread();
    host_values::frame_capture_callback.store(nullptr);

    std::lock_guard lock(captureMutex);
    ASSERT_EQ(capturedWidth, 320u);
    ASSERT_EQ(capturedHeight, 240u);
    int wrong = 0;
    for (uint32_t y = 0; y < 240; y++) {
        for (uint32_t x = 0; x < 320; x++) {
            const uint8_t* p = &capturedPixels[y * capturedPitch + x * 4];
            const bool inside = x >= 80 && x < 160 && y >= 60 && y < 120;
            const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            if (black == inside && wrong++ < 5) ADD_FAILURE() << x << "," << y << (inside ? " black" : " not black");
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PresentQueueTest, InterpolatedFramesArePacedAtTheTargetRateAndPublished) {
    constexpr uint32_t Address = 0x100000;
    shared.targetRate = 90;
    shared.gameRefreshRate = 30;
    handOverInterpolated(Address, 3, 2, false);
    start();
    queueRecord(ntscVi(Address));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (swapChain->presents.load() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    queue->syncWithThread();
    ASSERT_EQ(swapChain->presents.load(), 3);
    // Intervals between presents, in milliseconds of whole microseconds;
    // the first entry is the first present's own.
    const double* intervals = queue->presentTimer.historyValues();
    EXPECT_GE(intervals[1], 11.111);
    EXPECT_GE(intervals[2], 11.111);
    std::lock_guard lock(shared.presentMutex);
    EXPECT_EQ(shared.presentFrames[0].presentedCount, 2u);
}

// The first pixel of every captured frame, the capture asked for again
// after each so that every present takes one.
std::mutex framesMutex;
std::vector<uint32_t> frameColours;
void captureEveryFrame(const uint8_t* pixels, uint32_t, uint32_t, uint32_t, bool) {
    {
        std::lock_guard lock(framesMutex);
        frameColours.push_back(uint32_t(pixels[0]) << 16 | uint32_t(pixels[1]) << 8 | pixels[2]);
    }
    host_values::frame_capture_requested.store(1);
}

// Each interpolated frame shows the target the workload thread rendered for
// it: single-sampled, frame 0 shows the shown framebuffer's own target and
// frame n interpolated target n - 1; multisampled, every frame waits for its
// target and frame n shows target n. Each frame raises the presented count
// by one, frame 0 of a single-sampled record excepted (its target is the
// workload's own).
TEST_F(PresentQueueTest, EachInterpolatedFrameShowsTheTargetRenderedForIt) {
    constexpr uint32_t Address = 0x100000;
    constexpr uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, Yellow = 0xFFFF00;
    const auto paint = [&](RenderTarget& target, uint32_t colour) {
        target.setupColor(worker.get(), 320, 240);
        QueueWorkerExecution execution(worker.get());
        target.ensureColorFramebuffer(worker.get());
        worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS,
                                      rhi::RenderTextureBarrier::Layout(target.texture.get(),
                                                                        rhi::RenderTextureLayout::COLOR_WRITE));
        worker->commandList->setFramebuffer(target.framebuffer.get());
        const auto channel = [&](int shift) { return float((colour >> shift) & 0xFF) / 255.0f; };
        worker->commandList->clearColor(0, rhi::RenderColor{channel(16), channel(8), channel(0), 1.0f});
    };
    const struct {
        uint32_t sampleCount;
        uint32_t rendered;
        std::vector<uint32_t> shown;
        uint32_t presented;
    } rows[] = {
        {1, 2, {Red, Green, Blue}, 2},
        {4, 3, {Green, Blue, Yellow}, 3},
    };
    start();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sampleCount);
        // Between records the thread holds no target.
        shared.renderTargetManager.targets.clear();
        shared.interpolatedTargets.clear();
        shared.renderTargetManager.multisampling.sampleCount = row.sampleCount;
        handOverInterpolated(Address, 3, row.rendered, false);
        if (row.sampleCount == 1) {
            paint(shared.renderTargetManager.get(RenderTargetKey{Address, 320, 2, RenderTarget::Color}), Red);
        }
        const uint32_t colours[] = {Green, Blue, Yellow};
        for (uint32_t k = 0; k < 3; k++) paint(*shared.interpolatedTargets[k], colours[k]);
        {
            std::lock_guard lock(framesMutex);
            frameColours.clear();
        }
        host_values::frame_capture_callback.store(&captureEveryFrame);
        host_values::frame_capture_requested.store(1);
        const int before = swapChain->presents.load();
        queueRecord(ntscVi(Address));
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (swapChain->presents.load() < before + 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        queue->syncWithThread();
        host_values::frame_capture_callback.store(nullptr);
        host_values::frame_capture_requested.store(0);

        EXPECT_EQ(swapChain->presents.load() - before, 3);
        {
            std::lock_guard lock(framesMutex);
            EXPECT_EQ(frameColours, row.shown);
        }
        std::lock_guard lock(shared.presentMutex);
        EXPECT_EQ(shared.presentFrames[0].presentedCount, row.presented);
    }
    shared.renderTargetManager.multisampling.sampleCount = 1;
}

TEST_F(PresentQueueTest, ShutDownJoinsWhileTheThreadWaits) {
    struct Row {
        const char* name;
        bool minimised;
        uint32_t rendered; // of three interpolated frames
    } rows[] = {
        {"interpolated frames not yet rendered", false, 0},
        {"minimised window", true, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        queue = std::make_unique<PresentQueue>();
        presentIds = 0;
        swapChain->minimised = row.minimised;
        handOverInterpolated(0x100000, 3, row.rendered, false);
        start();
        queue->waitForPresentId(queueRecord(ntscVi(0x100000)));
        // A thread left waiting would hold the reset for ever: the bound
        // only keeps a loaded machine's slow join from turning this red.
        const auto before = std::chrono::steady_clock::now();
        queue.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 60s);
    }
}

// The present thread blocked on a workload that never completes: releasing
// both queues ends it before the workload queue it waits in is freed (the
// sanitizer build reports a wait that wakes in freed memory).
TEST_F(PresentQueueTest, ReleasingBothQueuesEndsAPresentThreadWaitingForAWorkload) {
    auto workloads = std::make_unique<WorkloadQueue>();
    WorkloadQueue::External workloadExt;
    workloadExt.sharedState = &shared;
    workloads->setup(workloadExt);
    start(workloads.get());
    PresentQueue::Present& record = queue->writePresent();
    record.vi = ntscVi(0x100000);
    record.presentId = 1;
    record.workloadId = 5; // never submitted
    queue->advanceWriteCursor();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(queue->getPresentedId(), 0u);

    // Left waiting, the thread would hold the release for ever.
    const auto before = std::chrono::steady_clock::now();
    releaseRenderQueues(workloads, queue);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 60s);
    EXPECT_EQ(workloads, nullptr);
    EXPECT_EQ(queue, nullptr);
}

} // namespace
