// A 30 Hz game shown at 60 Hz on the software device, end to end: the State
// submits each game frame through the workload queue, whose thread matches
// it against the one before and runs the render processors, so the frame
// drawn between two game frames places the vertices halfway.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "framebuffer_gpu_fixture.h"
#include "prism/frame/workload_queue.h"
#include "prism/frame/workload_renderer.h"
#include "prism/rdp/queue_workload_source.h"
#include "prism/rdp/state.h"
#include "shaders/raster_shader_cache.h"
#include "support/instant_presenter.h"
#include "support/renderer_kit.h"
#include "support/needs.h"

namespace interpolated_frame_gpu_test {

using Prism::float4;

constexpr uint32_t RamSize = 8u << 20;
// A 16-bit colour image of 320 by 240 takes 0x25800 bytes and ends at 0x125800, well short of the
// depth image.
constexpr uint32_t ColorAddress = 0x100000, DepthAddress = 0x200000;
// A console matrix takes 64 bytes, so the model matrix starts directly behind the projection.
// Three vertices of 16 bytes follow at a distance from both.
constexpr uint32_t Viewport = 0x20100, Projection = 0x20000, ModelView = 0x20040, Vertices = 0x21000;
constexpr uint32_t Width = 320, Height = 240;

// One drawn frame: its weight and the screen positions the vertex pass left
// for the workload's first three vertices.
struct DrawnFrame {
    uint32_t workloadIndex;
    // How far the frame lies between the previous game frame and its own: 0.5 is halfway, and 1 is
    // the game frame as it was submitted.
    float weight;
    std::vector<float4> positions;
};

// The workload thread's own renderer, with a read-back after every frame.
struct PositionRecorder : Prism::WorkloadFrameRenderer {
    PositionRecorder(Prism::QueueWorker* worker, const Prism::ShaderLibrary* library,
                     std::function<std::vector<float4>(const rhi::RenderBuffer*)> readBack)
        : inner(worker, library), readBack(std::move(readBack)) {}

    // Runs on the workload thread. The real renderer goes first, as it fills the position buffer
    // that is read back here.
    void renderWorkload(Prism::WorkloadQueue& queue, const Prism::WorkloadFrame& frame) override {
        inner.renderWorkload(queue, frame);
        // Several drawn frames can share one workload and its output buffers, so the positions
        // have to be copied now, before the next weight overwrites them.
        const rhi::RenderBuffer* positions = queue.workloads[frame.workloadIndex].outputBuffers.screenPosBuffer.buffer.get();
        DrawnFrame drawn{frame.workloadIndex, frame.currentWeight, {}};
        // Without a buffer the frame is still recorded, with no positions. The test's size check
        // then fails instead of reading past the end.
        if (positions != nullptr) drawn.positions = readBack(positions);
        // Taken only after the slow read-back. It guards the frame list, which the test thread
        // copies.
        std::lock_guard lock(mutex);
        frames.push_back(std::move(drawn));
    }

    Prism::WorkloadRenderer inner;
    std::function<std::vector<float4>(const rhi::RenderBuffer*)> readBack;
    std::mutex mutex;
    std::vector<DrawnFrame> frames;
};

class RenderProcessorsOnTheWorkloadThread : public prismtest::FramebufferGpuTest {
protected:
    void SetUp() override {
        FramebufferGpuTest::SetUp();
        // Without a software device nothing below is created. The test then skips, and the release
        // code has to cope with null pointers.
        if (!device) return;
        memory.assign(RamSize, 0);
        shaderCache = std::make_unique<Prism::RasterShaderCache>(1, 2);
        shaderCache->setup(device.get(), rhi::RenderShaderFormat::SPIRV, library.get(), prismtest::multisampling(1));
        // Waits for the ubershader's pipelines, so that no frame is submitted before they exist.
        shaderCache->getUbershader()->waitForPipelineCreation();
        for (auto& u : stateUploaders) u = std::make_unique<Prism::BufferUploader>(device.get());
        // The State records on the test thread while the queue uploads on its own, so each side
        // gets a separate set of uploaders.
        for (auto& u : queueUploaders) u = std::make_unique<Prism::BufferUploader>(device.get());
        queueWorker = std::make_unique<Prism::QueueWorker>(device.get(), "Workload Graphics",
                                                           rhi::RenderCommandListType::DIRECT);

        Prism::UserConfiguration output;
        output.refreshRate = Prism::UserConfiguration::RefreshRate::Manual;
        // With the game at 30 Hz, 60 / 30 = 2 frames are drawn for each game frame, at weights 0.5
        // and 1.
        output.refreshRateTarget = 60;
        output.idleWorkActive = false;
        shared.setUserConfig(output, false);
        // Address and size match the colour image that gameFrame sets, so the queue finds the
        // game's target already marked for presentation.
        shared.framebufferManager.get(ColorAddress, 2, Width, Height).presentFlag = true;
        // The read-back uses the queue's worker and not the fixture's, because it is called from
        // the workload thread.
        recorder = std::make_unique<PositionRecorder>(
            queueWorker.get(), library.get(),
            [this](const rhi::RenderBuffer* b) { return readBack<float4>(b, 3, 0, queueWorker.get()); });
        presenter = std::make_unique<test::InstantPresenter>(shared);
        queue = std::make_unique<Prism::WorkloadQueue>();
        Prism::WorkloadQueue::External ext;
        ext.device = device.get();
        ext.workloadWorker = queueWorker.get();
        ext.uploaderA = queueUploaders[0].get();
        ext.uploaderB = queueUploaders[1].get();
        ext.uploaderC = queueUploaders[2].get();
        ext.sharedState = &shared;
        ext.shaderCache = shaderCache.get();
        ext.textureCache = &textures;
        ext.shaderLibrary = library.get();
        ext.frameRenderer = recorder.get(); // the matcher and the processors are the queue's own
        // A clock that stands still: the software device's slow frames are never dropped.
        ext.clock = [] { return Prism::TimePoint{}; };
        // Everything in ext must be in place by now, including the recorder and the presenter's
        // shared state, since the queue works with these objects from here on.
        queue->setup(ext);
        source = std::make_unique<Prism::QueueWorkloadSource>(*queue);

        emulatorConfig.framebufferRenderToRAM = false; // the workload thread alone draws
        state = std::make_unique<Prism::State>(memory.data(), RamSize, &interrupts.miRegister, interrupts.callback());
        Prism::StateSetup setup;
        setup.device = device.get();
        setup.framebufferGraphicsWorker = worker.get();
        setup.shaderLibrary = library.get();
        for (size_t k = 0; k < stateUploaders.size(); k++) setup.bufferUploaders[k] = stateUploaders[k].get();
        setup.workloadQueue = source.get();
        setup.rasterShaderCache = shaderCache.get();
        setup.textureCache = &textureQueries;
        setup.renderTextureCache = &textures;
        setup.userConfig = &userConfig;
        setup.emulatorConfig = &emulatorConfig;
        setup.enhancementConfig = &enhancementConfig;
        state->setup(setup);
        // The first workload is begun by hand. The counter moves on so that the next one gets a
        // number of its own.
        state->workload().begin(state->workloadCounter++);
        Prism::RSPMicrocodeValues matrixFlags; // as the F3D family reads a matrix command
        // These flags give the matrix parameters in gameFrame their meaning: 0x3 is projection
        // plus load, and 0x2 loads a model matrix without pushing the old one.
        matrixFlags.projectionFlag = 1;
        matrixFlags.loadFlag = 2;
        matrixFlags.pushFlag = 4;
        state->rsp->setMicrocodeValues(matrixFlags);

        const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        test::write_console_matrix(memory.data(), Projection, identity);
        // Scale and translation are in quarter pixels: 320 * 2 = 640 is 160 pixels, half the
        // width. A clip-space x of 0 lands at 160 and 1 lands at 320.
        const int16_t viewport[8] = {Width * 2, Height * 2, 511, 0, Width * 2, Height * 2, 511, 0};
        for (uint32_t k = 0; k < 8; k++) {
            // Console memory is held as little-endian 32-bit words, so the two halfwords of each
            // word trade places (the XOR with 2) and the low byte of each comes first.
            const uint32_t a = (Viewport + 2 * k) ^ 2;
            memory[a] = uint8_t(viewport[k]), memory[a + 1] = uint8_t(uint16_t(viewport[k]) >> 8);
        }
        // The model matrix scales by 0.01, so 30 units become 0.3 in clip space, or 48 pixels in
        // x.
        test::write_console_vertex(memory.data(), Vertices, -30, -30, 0, 0, 0, 0xFFFFFFFF);
        test::write_console_vertex(memory.data(), Vertices + 16, 30, -30, 0, 0, 0, 0xFFFFFFFF);
        test::write_console_vertex(memory.data(), Vertices + 32, 0, 30, 0, 0, 0, 0xFFFFFFFF);
    }
    void releaseFramebufferObjects() override {
        // Users go before what they use. The State goes first because it submits to the queue;
        // then the shutdown stops the thread, and only after that may the presenter, recorder,
        // uploaders, shader cache and worker go. Freeing any of them earlier could leave the
        // thread with a dangling pointer.
        state.reset();
        if (queue) queue->shutdown();
        presenter.reset();
        source.reset();
        queue.reset();
        recorder.reset();
        sharedState.reset();
        for (auto& u : stateUploaders) u.reset();
        for (auto& u : queueUploaders) u.reset();
        shaderCache.reset();
        queueWorker.reset();
    }

    // One game frame at 30 Hz: a shaded triangle whose model matrix (of one
    // matrix group) moves it right by `x` clip-space units.
    void gameFrame(float x) {
        Prism::RDP& rdp = *state->rdp;
        Prism::RSP& rsp = *state->rsp;
        rdp.setColorImage(0, 2, Width, ColorAddress);
        rdp.setDepthImage(DepthAddress);
        rdp.setScissor(0, 0, 0, Width << 2, Height << 2);
        rdp.setOtherMode(0, 0);
        rsp.setViewport(Viewport);
        rsp.matrix(Projection, 0x3);
        Prism::MatrixGroup byId; // matched to the previous game frame's by its id
        byId.order = 0;
        // Both game frames use id 5, which lets the matcher pair their model matrices. The group
        // is set before the matrix is loaded.
        rsp.setMatrixGroup(5, false, false, byId, false);
        // Vectors are rows, so the translation is in the last row. w stays 1, which makes screen
        // positions linear in x and a matrix halfway between two others give exactly the halfway
        // position.
        const float model[4][4] = {{0.01f, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, 0.01f, 0}, {x, 0, 0, 1}};
        // Each frame reuses the same address, so the matrix has to be written before the command
        // that reads it.
        test::write_console_matrix(memory.data(), ModelView, model);
        rsp.matrix(ModelView, 0x2);
        rsp.setVertex(Vertices, 3, 0);
        rsp.drawTriangle(0, 1, 2);
        state->setExtendedRefreshRate(30);
        state->presentStampCounter++; // each game frame is a new picture
        state->submitWorkload();
    }

    std::vector<uint8_t> memory;
    // Holds the workload thread's targets: released before the device.
    std::unique_ptr<Prism::QueueSharedState> sharedState = std::make_unique<Prism::QueueSharedState>();
    // Bound to the object above, so it must be declared after it, and it must not be used once
    // releaseFramebufferObjects has reset that pointer.
    Prism::QueueSharedState& shared = *sharedState;
    std::unique_ptr<Prism::RasterShaderCache> shaderCache;
    std::array<std::unique_ptr<Prism::BufferUploader>, 3> stateUploaders;
    std::array<std::unique_ptr<Prism::BufferUploader>, 3> queueUploaders;
    std::unique_ptr<Prism::QueueWorker> queueWorker;
    std::unique_ptr<PositionRecorder> recorder;
    std::unique_ptr<test::InstantPresenter> presenter;
    std::unique_ptr<Prism::WorkloadQueue> queue;
    std::unique_ptr<Prism::QueueWorkloadSource> source;
    test::FakeTextureCache textureQueries;
    test::FakeInterrupts interrupts;
    prismtest::NoTextures textures;
    Prism::UserConfiguration userConfig;
    Prism::EmulatorConfiguration emulatorConfig;
    Prism::EnhancementConfiguration enhancementConfig;
    std::unique_ptr<Prism::State> state;
};

TEST_F(RenderProcessorsOnTheWorkloadThread, TheFrameBetweenTwoGameFramesDrawsTheVerticesHalfway) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    gameFrame(0.0f);
    gameFrame(0.4f);
    // Submitting only queues the work. Both waits are needed before the list is read: the first
    // for the last workload's id, the second for the thread to finish with it.
    queue->waitForWorkloadId(state->workloadStampCounter);
    queue->syncWithThread();

    std::vector<DrawnFrame> frames;
    {
        std::lock_guard lock(recorder->mutex);
        frames = recorder->frames;
    }
    // Each game frame is drawn twice: halfway from the one before, then as it is.
    ASSERT_EQ(frames.size(), 4u);
    // Entry 0, the halfway frame ahead of the first game frame, is left out because it has no real
    // predecessor. Entry 1 is the first game frame as submitted, entry 3 is the second, and entry
    // 2 lies between them.
    const DrawnFrame& before = frames[1];
    const DrawnFrame& between = frames[2];
    const DrawnFrame& after = frames[3];
    ASSERT_EQ(between.weight, 0.5f);
    ASSERT_EQ(after.weight, 1.0f);
    // The game frames sit in different workloads, while the halfway frame is drawn from the later
    // one's. Its positions therefore come from the same buffer as the final ones, at another
    // weight.
    ASSERT_NE(before.workloadIndex, after.workloadIndex);
    ASSERT_EQ(between.workloadIndex, after.workloadIndex);
    for (const DrawnFrame* f : {&before, &between, &after}) ASSERT_EQ(f->positions.size(), 3u);
    for (size_t v = 0; v < 3; v++) {
        SCOPED_TRACE(v);
        const float4 p0 = before.positions[v], p1 = after.positions[v], half = between.positions[v];
        // A shift of 0.4 in clip space is 0.4 * 160 = 64 pixels. Without this check, a triangle
        // that never moved would pass the halfway test.
        EXPECT_GT(p1.x - p0.x, 10.0f) << "the game frames differ on screen";
        // The top vertex, for example, moves from x = 160 to 224, so it must be drawn at 192.
        EXPECT_NEAR(half.x, (p0.x + p1.x) * 0.5f, 0.05f);
        // The model matrix moves only in x, so y must be the same in every frame.
        EXPECT_NEAR(half.y, p1.y, 0.05f);
    }
}

} // namespace interpolated_frame_gpu_test
