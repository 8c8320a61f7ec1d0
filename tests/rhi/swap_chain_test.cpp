// A window under a private X server: its swap chain presents frames,
// survives a resize, and the device reports what the software driver lacks.
#include <SDL2/SDL.h>

#include "gpu_fixture.h"
#include "rhi/sdl_window.h"
#include "sdl_window_fixture.h"

namespace {

using namespace rhi;

// Builds its own device instead of using GpuTest, whose interface is created without window
// surfaces. The swap chain is left to each test; the framebuffers and semaphores that go with its
// images come from rebuildPerImageObjects, which must run before the first presentFrame and again
// after a resize.
class SwapChainTest : public rhitest::SdlWindowTest {
protected:
    void SetUp() override {
        SdlWindowTest::SetUp();
        // A skip or fatal failure only returns from the base SetUp, so it has to be checked here
        // before going on without a window.
        if (IsSkipped() || HasFatalFailure()) return;
        renderInterface = rhitest::createValidatedInterface(log, true);
        ASSERT_TRUE(renderInterface);
        device = renderInterface->createDevice("llvmpipe");
        ASSERT_TRUE(device);
        queue = device->createCommandQueue(RenderCommandListType::DIRECT);
        list = queue->createCommandList(RenderCommandListType::DIRECT);
        fence = device->createCommandFence();
        // One semaphore is enough for acquiring, because presentFrame waits for its frame to
        // finish before the next one starts.
        acquired = device->createCommandSemaphore();
    }

    void TearDown() override {
        if (device) device->waitIdle();
        // The framebuffers refer to the swap chain's textures, so they go first. The swap chain
        // goes before its queue and device, and the window it presents to is destroyed last, by
        // the base class.
        framebuffers.clear();
        rendered.clear();
        swapChain.reset();
        acquired.reset();
        fence.reset();
        list.reset();
        queue.reset();
        device.reset();
        renderInterface.reset();
        SdlWindowTest::TearDown();
        for (const std::string& message : log.take()) ADD_FAILURE() << "validation: " << message;
    }

    void rebuildPerImageObjects() {
        framebuffers.clear();
        for (uint32_t i = 0; i < swapChain->getTextureCount(); i++) {
            // The loop below fills the semaphores on the first pass: with 3 images it adds 3 at i
            // = 0 and none later. After a resize the existing ones are kept and only a shortage is
            // made up.
            framebuffers.push_back(device->createFramebuffer({{swapChain->getTexture(i)}}));
            while (rendered.size() < swapChain->getTextureCount()) rendered.push_back(device->createCommandSemaphore());
        }
    }

    // One frame: acquire, clear, present. False when the swap chain is out of date.
    bool presentFrame(int frame) {
        uint32_t index = 0;
        // Nothing has been recorded or submitted yet, so the caller can resize and try again.
        if (!swapChain->acquireTexture(acquired.get(), &index)) return false;
        RenderTexture* texture = swapChain->getTexture(index);
        list->begin();
        list->barriers(RenderBarrierStage::GRAPHICS, RenderTextureBarrier::Layout(texture, RenderTextureLayout::COLOR_WRITE));
        list->setFramebuffer(framebuffers[index].get());
        // Red climbs from 0 at frame 0 to 0.5 at frame 30, then starts over at frame 60.
        list->clearColor(0, {float(frame % 60) / 60.0f, 0.2f, 0.4f, 1.0f});
        list->barriers(RenderBarrierStage::NONE, RenderTextureBarrier::Layout(texture, RenderTextureLayout::PRESENT));
        list->end();
        const RenderCommandList* lists[] = {list.get()};
        RenderCommandSemaphore* waits[] = {acquired.get()};
        // Chosen by image, not by frame: the fence does not tell when presentation is done with
        // the semaphore, while getting the same image back does.
        RenderCommandSemaphore* signals[] = {rendered[index].get()};
        queue->executeCommandLists(lists, 1, waits, 1, signals, 1, fence.get());
        // Lets the next call record into the same list and reuse the acquire semaphore.
        queue->waitForCommandFence(fence.get());
        return swapChain->present(index, signals, 1);
    }

    rhitest::ValidationLog log;
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<RenderCommandQueue> queue;
    std::unique_ptr<RenderCommandList> list;
    std::unique_ptr<RenderCommandFence> fence;
    std::unique_ptr<RenderCommandSemaphore> acquired;
    std::vector<std::unique_ptr<RenderCommandSemaphore>> rendered;
    std::vector<std::unique_ptr<RenderFramebuffer>> framebuffers;
    std::unique_ptr<RenderSwapChain> swapChain;
};

TEST_F(SwapChainTest, PresentsSixtyFramesAndSurvivesResize) {
    const RenderDeviceCapabilities& caps = device->getCapabilities();
    EXPECT_FALSE(caps.sampleLocations);
    EXPECT_FALSE(caps.presentWait);
    EXPECT_FALSE(caps.descriptorIndexing);

    const RenderWindow native = windowFromSdl(window);
    ASSERT_NE(native.window, 0u);
    swapChain = queue->createSwapChain(native, 2, RenderFormat::B8G8R8A8_UNORM, 2);
    ASSERT_TRUE(swapChain);
    EXPECT_EQ(swapChain->getWidth(), 320u);
    EXPECT_EQ(swapChain->getHeight(), 240u);
    EXPECT_FALSE(swapChain->isEmpty());
    EXPECT_FALSE(swapChain->needsResize());
    rebuildPerImageObjects();
    for (int frame = 0; frame < 60; frame++) ASSERT_TRUE(presentFrame(frame)) << "frame " << frame;
    swapChain->wait(); // no present wait: returns at once

    SDL_SetWindowSize(window, 200, 150);
    SDL_PumpEvents();
    // The X server applies the new size in its own time, so this polls for up to 400 x 5 ms, about
    // 2 seconds.
    for (int tries = 0; tries < 400 && !swapChain->needsResize(); tries++) SDL_Delay(5);
    ASSERT_TRUE(swapChain->needsResize());
    ASSERT_TRUE(swapChain->resize());
    EXPECT_EQ(swapChain->getWidth(), 200u);
    EXPECT_EQ(swapChain->getHeight(), 150u);
    // The old framebuffers still point at the textures from before the resize.
    rebuildPerImageObjects();
    for (int frame = 0; frame < 10; frame++) ASSERT_TRUE(presentFrame(frame)) << "frame after resize " << frame;
}

TEST_F(SwapChainTest, WindowWithoutNativeHandleGivesNoSwapChain) {
    // The refusal must also come without a validation message, since TearDown would report one as
    // a failure.
    EXPECT_EQ(queue->createSwapChain(RenderWindow{}, 2, RenderFormat::B8G8R8A8_UNORM, 2), nullptr);
}

} // namespace
