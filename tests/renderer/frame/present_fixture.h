/*
 * Builds the X server, window, Vulkan device, worker, shaders and swap chain a present test needs,
 * giving up early where the machine lacks a display or Vulkan. A test arranges `shared` and the
 * swap chain's switches, then calls start(), which hands raw pointers to the queue and sets its
 * thread going. Records may be queued before or after that. The queue presents through the
 * counting wrapper, whose atomics the test reads from its own thread. Tear-down releases users
 * before what they use, then reports the validation messages.
 */
#pragma once
// A window under a private X server with a swap chain on the software
// device, a shader library, and a present queue over them. The swap chain
// is wrapped so that tests count acquisitions, presents and resizes, can
// report the window as minimised and can make acquisitions and resizes fail.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "gpu_fixture.h"
#include "prism/frame/present_queue.h"
#include "prism/frame/queue_worker.h"
#include "rhi/sdl_window.h"
#include "shaders/shader_library.h"
#include "support/ntsc_vi.h"
#include "xvfb.h"
#include "support/needs.h"

namespace prismtest {

// Holds only a reference, so the wrapped swap chain must outlive it. Each counter rises before the
// outcome is known and so counts attempts, failed ones included; a test's own call to resize()
// counts too.
struct CountingSwapChain : rhi::RenderSwapChain {
    rhi::RenderSwapChain& inner;
    std::atomic<int> acquisitions{0};
    std::atomic<int> presents{0};
    std::atomic<bool> minimised{false};
    std::atomic<int> resizes{0};
    std::atomic<bool> failAcquisitions{false};
    std::atomic<bool> failResizes{false};

    explicit CountingSwapChain(rhi::RenderSwapChain& inner) : inner(inner) {}
    bool present(uint32_t index, rhi::RenderCommandSemaphore** waits, uint32_t count) override {
        presents++;
        return inner.present(index, waits, count);
    }
    void wait() override { inner.wait(); }
    bool resize() override {
        resizes++;
        return !failResizes.load() && inner.resize();
    }
    bool needsResize() const override { return inner.needsResize(); }
    void setVsyncEnabled(bool enabled) override { inner.setVsyncEnabled(enabled); }
    bool isVsyncEnabled() const override { return inner.isVsyncEnabled(); }
    uint32_t getWidth() const override { return inner.getWidth(); }
    uint32_t getHeight() const override { return inner.getHeight(); }
    rhi::RenderTexture* getTexture(uint32_t index) override { return inner.getTexture(index); }
    uint32_t getTextureCount() const override { return inner.getTextureCount(); }
    bool acquireTexture(rhi::RenderCommandSemaphore* signal, uint32_t* index) override {
        acquisitions++;
        // When told to fail, the inner swap chain is never asked: `signal` is not passed on and
        // `*index` stays unwritten.
        return !failAcquisitions.load() && inner.acquireTexture(signal, index);
    }
    rhi::RenderWindow getWindow() const override { return inner.getWindow(); }
    // The switch can only add emptiness: a window that is really empty still reads as empty with
    // `minimised` false.
    bool isEmpty() const override { return minimised.load() || inner.isEmpty(); }
    uint32_t getRefreshRate() const override { return inner.getRefreshRate(); }
};

class PresentQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!server.start(reason)) SKIP_FOR_MISSING_NEED("no X server for window tests: " << reason);
        // Both variables must be set before SDL_Init, which picks its driver and display from
        // them; the 1 overrides any display the caller already has.
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) SKIP_FOR_MISSING_NEED("SDL cannot open the display: " << SDL_GetError());
        window = SDL_CreateWindow("present", 0, 0, 320, 240, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderInterface = rhitest::createValidatedInterface(log, true);
        if (!renderInterface) SKIP_FOR_MISSING_NEED("no Vulkan loader or instance on this machine");
        device = renderInterface->createDevice("llvmpipe");
        if (!device) SKIP_FOR_MISSING_NEED("no usable Vulkan device on this machine");
        worker = std::make_unique<Prism::QueueWorker>(device.get(), "Present Graphics", rhi::RenderCommandListType::DIRECT);
        library = std::make_unique<Prism::ShaderLibrary>(false, false);
        library->setupCommonShaders(renderInterface.get(), device.get());
        rhi::RenderMultisampling single;
        library->setupMultisamplingShaders(renderInterface.get(), device.get(), single);
        realSwapChain = worker->commandQueue->createSwapChain(rhi::windowFromSdl(window), 2,
                                                              rhi::RenderFormat::B8G8R8A8_UNORM, 2);
        ASSERT_TRUE(realSwapChain);
        swapChain = std::make_unique<CountingSwapChain>(*realSwapChain);
        // Created but not set up, so that a test can still queue records, install an inspector or
        // fill the VI history before start().
        queue = std::make_unique<Prism::PresentQueue>();
    }

    // GoogleTest runs this even when SetUp skipped or failed half-way, so any of the pointers may
    // be null here.
    void TearDown() override {
        // First, because this joins the present thread, which uses everything released below.
        queue.reset();
        if (device) device->waitIdle();
        // `shared` is a member and outlives this method, so its GPU targets have to go now, while
        // the device exists and is idle.
        shared.renderTargetManager.targets.clear();
        shared.interpolatedTargets.clear();
        swapChain.reset();
        realSwapChain.reset();
        library.reset();
        worker.reset();
        device.reset();
        renderInterface.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        // Read last, so that messages raised while the device and interface are destroyed count as
        // well.
        for (const std::string& message : log.take()) ADD_FAILURE() << "validation: " << message;
    }

    // With `workloads`, each record waits for its workload there first.
    void start(Prism::WorkloadQueue* workloads = nullptr) {
        Prism::PresentQueue::External ext;
        ext.device = device.get();
        ext.swapChain = swapChain.get();
        ext.presentWorker = worker.get();
        ext.sharedState = &shared;
        ext.shaderLibrary = library.get();
        ext.workloadQueue = workloads;
        queue->setup(ext);
    }

    // Fills the record at the write cursor for the VI and publishes it.
    uint64_t queueRecord(const Prism::VI& vi, const std::vector<uint8_t>& bytes = {}) {
        // The same slot is returned until the cursor advances: fields not assigned here, such as
        // the frame hint, keep what a test wrote just before.
        Prism::PresentQueue::Present& record = queue->writePresent();
        record.vi = vi;
        record.rdramBytes = bytes;
        record.fbOperations.clear();
        // Ids start at 1, as 0 is what the queue reports before any present. A test that replaces
        // the queue sets the counter back to 0.
        record.presentId = ++presentIds;
        queue->advanceWriteCursor();
        return record.presentId;
    }

    // Tracks the framebuffer the VI shows, flagged as the workload thread's
    // shown target, with the given interpolated frames handed over.
    void handOverInterpolated(uint32_t address, uint32_t frameCount, uint32_t rendered, bool finished) {
        shared.framebufferManager.get(address, 2, 320, 240);
        shared.presentableColorAddresses = {address};
        // Only ever grows: a later call with a smaller count or another address keeps the old
        // targets unless the test clears them first.
        while (shared.interpolatedTargets.size() < frameCount) {
            shared.interpolatedTargets.push_back(
                std::make_unique<Prism::RenderTarget>(address, 1, rhi::RenderMultisampling{}, false));
        }
        // Written without `presentMutex`, so call this before start() or between records. With 3
        // frames and 2 rendered, a single-sampled record is complete, since frame 0 shows the
        // framebuffer's own target.
        shared.presentFrames[0] = Prism::PresentFrames{0, rendered, frameCount, finished};
    }

    // Declared first and so destroyed last: the server outlives the window and SDL's connection to
    // it.
    rhitest::Xvfb server;
    SDL_Window* window = nullptr;
    rhitest::ValidationLog log;
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<Prism::QueueWorker> worker;
    std::unique_ptr<Prism::ShaderLibrary> library;
    std::unique_ptr<rhi::RenderSwapChain> realSwapChain;
    std::unique_ptr<CountingSwapChain> swapChain;
    Prism::QueueSharedState shared;
    std::unique_ptr<Prism::PresentQueue> queue;
    uint64_t presentIds = 0;
};

} // namespace prismtest
