// Whole frames of workload rendering on the software device: a pair drawn
// into its grown target after its rows were reloaded, an interpolated
// frame drawn into its own target, the scratch copy of the hinted target,
// the GPU time (measured only when asked), and the "hires" log lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framebuffer_gpu_fixture.h"
#include "pair_fixture.h"
#include "prism/fb_log.h"
#include "prism/framebuffers/color_packing.h"
#include "prism/frame/workload_renderer.h"
#include "prism/framebuffers/framebuffer_renderer.h"
#include "prism/framebuffers/render_texture_cache.h"
#include "shaders/raster_shader_cache.h"

namespace {

using namespace Prism;
using prismtest::pixels;

// The log is read once per process: this program logs, into its own folder.
// The folder is made by the first test that runs, so listing the tests
// leaves nothing behind.
const std::filesystem::path logFolder = [] {
    setenv("FENNIK_PRISM_FBLOG", "1", 1);
    return std::filesystem::temp_directory_path() / ("workload_renderer_log_" + std::to_string(getpid()));
}();

struct RemoveLogFolder : testing::Environment {
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(logFolder, ignored);
    }
};
testing::Environment* const removeLogFolder = testing::AddGlobalTestEnvironment(new RemoveLogFolder);

struct EmptyTextureCache : RenderTextureCache {
    int locks = 0;
    int maxLocks = 0;
    void snapshotSlots(TextureSlotSnapshot& out) override { out = {}; }
    bool lookupTexture(uint64_t, uint64_t, TextureLookup& lookup) override {
        lookup = {};
        return false;
    }
    bool lookupTextureScaled(uint64_t, uint64_t, uint32_t&) override { return false; }
    rhi::RenderTexture* textureAt(uint32_t) override { return nullptr; }
    void incrementLockCounter() override { maxLocks = std::max(maxLocks, ++locks); }
    void decrementLockCounter() override { locks--; }
};

struct RecordingProcessing : RenderProcessing {
    std::vector<RenderProcessorKind> ran;
    bool anyWorkloadFlagged(WorkloadQueue&, uint32_t) override { return false; }
    BufferUploader* process(RenderProcessorKind kind, const RenderProcessorInputs&) override {
        ran.push_back(kind);
        return nullptr;
    }
};

constexpr uint32_t Size = 32;
constexpr uint32_t ColorAddress = 0x100000;
const RenderTargetKey colorKey{ColorAddress, Size, 2, RenderTarget::Color};

class WorkloadRenderingFrame : public prismtest::FramebufferGpuTest {
protected:
    void SetUp() override {
        FramebufferGpuTest::SetUp();
        if (!device) return;
        std::filesystem::create_directories(logFolder);
        std::filesystem::current_path(logFolder);
        shaderCache = std::make_unique<RasterShaderCache>(1, 2);
        shaderCache->setup(device.get(), rhi::RenderShaderFormat::SPIRV, library.get(), prismtest::multisampling(1));
        shaderCache->getUbershader()->waitForPipelineCreation();
        uploaderB = std::make_unique<BufferUploader>(device.get());
        uploaderC = std::make_unique<BufferUploader>(device.get());
        shared = std::make_unique<QueueSharedState>();
        queue = std::make_unique<WorkloadQueue>();
        queue->ext.device = device.get();
        queue->ext.workloadWorker = worker.get();
        queue->ext.uploaderB = uploaderB.get();
        queue->ext.uploaderC = uploaderC.get();
        queue->ext.sharedState = shared.get();
        queue->ext.shaderCache = shaderCache.get();
        queue->ext.textureCache = &textures;
        queue->ext.shaderLibrary = library.get();
        queue->ext.renderProcessing = &processing;
        queue->framebufferCache = std::make_unique<RenderFramebufferCache>(device.get());
        queue->ubershadersOnly = true;
        renderer = std::make_unique<WorkloadRenderer>(worker.get(), library.get());
        params.resolutionScale = {2, 2, 0, 0};
    }
    void releaseFramebufferObjects() override {
        renderer.reset();
        queue.reset();
        shared.reset();
        uploaderB.reset();
        uploaderC.reset();
        shaderCache.reset();
    }

    // Workload 0 (id 1): one pair filling `width` columns of the 32 x 32
    // image red; `change` may alter the pair or its draw data first.
    template <typename Change = void (*)(Workload&)>
    void buildRedFill(uint32_t width = Size, Change change = [](Workload&) {}) {
        prismtest::PairBuilder b(Size, pixels(0, 0, Size, Size));
        b.projection(ProjectionType::Rectangle);
        b.draw(prismtest::fill(pixels(0, 0, int32_t(width), Size), 0xF801));
        b.pair().drawColorRect = pixels(0, 0, Size, Size);
        b.workload.drawData.renderParams = {{0, 0, 0, prismtest::cycle(3), 0}};
        b.workload.drawData.rdpParams.resize(1);
        b.workload.viSize = VISize{Size, Size};
        change(b.workload);
        *workload = std::move(b.workload);
        uploadWorkload();
        queue->workloads[0] = std::move(*workload);
        queue->gameFrames[0] = {0};
    }
    WorkloadFrame frame() {
        WorkloadFrame f;
        f.params = &params;
        f.keyA = colorKey;
        f.keyAPair = 0;
        return f;
    }
    uint8_t channelAt(RenderTarget& target, uint32_t x, uint32_t y, uint32_t channel) {
        return readTexture(target.texture.get())[(y * target.width + x) * 4 + channel];
    }
    uint8_t redAt(RenderTarget& target, uint32_t x, uint32_t y) { return channelAt(target, x, y, 0); }
    // Clears a colour target to green, as an earlier frame's picture.
    void paintGreen(RenderTarget& target) {
        QueueWorkerExecution execution(worker.get());
        target.ensureColorFramebuffer(worker.get());
        worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS,
                                      rhi::RenderTextureBarrier::Layout(target.texture.get(),
                                                                        rhi::RenderTextureLayout::COLOR_WRITE));
        worker->commandList->setFramebuffer(target.framebuffer.get());
        worker->commandList->clearColor(0, rhi::RenderColor{0, 1, 0, 1}, nullptr, 0);
    }

    std::unique_ptr<RasterShaderCache> shaderCache;
    std::unique_ptr<BufferUploader> uploaderB, uploaderC;
    std::unique_ptr<QueueSharedState> shared;
    std::unique_ptr<WorkloadQueue> queue;
    std::unique_ptr<WorkloadRenderer> renderer;
    EmptyTextureCache textures;
    RecordingProcessing processing;
    WorkloadParameters params;
};

TEST_F(WorkloadRenderingFrame, APairDrawsIntoItsGrownTargetAfterItsRowsReload) {
    buildRedFill();
    std::filesystem::remove("prism_fb_log.txt");
    renderer->renderWorkload(*queue, frame());

    RenderTarget& color = shared->renderTargetManager.get(colorKey);
    ASSERT_EQ(color.width, Size * 2);
    EXPECT_EQ(color.height, Size * 2);
    EXPECT_EQ(redAt(color, 0, 0), 255);
    EXPECT_EQ(redAt(color, Size * 2 - 1, Size * 2 - 1), 255);

    Framebuffer* fb = shared->framebufferManager.find(ColorAddress);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb->loadedHeight, Size);
    EXPECT_EQ(fb->lastWriteType, Framebuffer::WriteColor);
    EXPECT_EQ(fb->lastWriteRect, pixels(0, 0, Size * 2, Size * 2)) << "in target pixels";
    EXPECT_EQ(fb->writeTimestamp, shared->framebufferManager.writeTimestamp);
    ASSERT_NE(queue->dummyDepthTarget, nullptr) << "a pair without depth";
    EXPECT_EQ(textures.locks, 0);
    EXPECT_EQ(textures.maxLocks, 1);
    EXPECT_GE(queue->gpuTimer.history[0], 0.0);
    EXPECT_TRUE(processing.ran.empty()) << "a frame of the game's own rate processes nothing";

    std::ifstream in("prism_fb_log.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    for (const char* line : {"[hires 1] frame: 1 pairs, resolutionScale 2.0000 x 2.0000",
                             "[hires 1] pair 0 targets: colorFb 0x00100000 depthFb 0x00000000 native 32x32",
                             "[hires 1] pair 0   color target RESIZED to 64x64",
                             "[hires 1] pair 0 record: validTargets 1 startOps 0 endOps 0 formatChanged color 0 depth 0",
                             "[hires 1] pair 0   color target 0x00100000 rows 0-32 reloaded from RDRAM\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
    }

    // The same frame again reloads nothing: the rows are loaded.
    fb->clearLastWrite();
    renderer->renderWorkload(*queue, frame());
    EXPECT_EQ(fb->loadedHeight, Size);
}

// The GPU time's two timestamps cost the software device a rasterised pass
// each: a frame writes them only while the queue asks for the time, and
// draws the same picture either way.
TEST_F(WorkloadRenderingFrame, TheGPUTimeIsMeasuredOnlyWhenAskedAndTheFrameIsTheSameEitherWay) {
    buildRedFill(Size / 2);
    ASSERT_FALSE(queue->measureGpuTime.load()) << "off unless the timings are shown";
    renderer->renderWorkload(*queue, frame()); // makes the target
    RenderTarget& color = shared->renderTargetManager.get(colorKey);
    // Each frame below starts from the same green picture.
    paintGreen(color);
    renderer->renderWorkload(*queue, frame());
    EXPECT_EQ(queue->gpuTimer.getHistoryIndex(), 0u) << "no GPU time without the timestamps";
    const std::vector<uint8_t> untimed = readTexture(color.texture.get());
    ASSERT_EQ(redAt(color, 0, 0), 255);
    ASSERT_EQ(channelAt(color, Size * 2 - 1, 0, 1), 255) << "green right of the fill";

    paintGreen(color);
    queue->measureGpuTime = true;
    renderer->renderWorkload(*queue, frame());
    EXPECT_EQ(queue->gpuTimer.getHistoryIndex(), 1u) << "one GPU time for the timed frame";
    EXPECT_GE(queue->gpuTimer.history[0], 0.0);
    EXPECT_EQ(readTexture(color.texture.get()), untimed);
}

TEST_F(WorkloadRenderingFrame, AnInterpolatedFrameDrawsTheShownFramebufferIntoItsOwnTarget) {
    buildRedFill();
    RenderTarget own(ColorAddress, RenderTarget::Color, prismtest::multisampling(1), false);
    WorkloadFrame f = frame();
    f.target = &own;
    f.targetIndex = 1;
    f.flags.previousMatched = true;
    renderer->renderWorkload(*queue, f);

    ASSERT_EQ(own.width, Size * 2);
    EXPECT_EQ(redAt(own, 5, 5), 255);
    EXPECT_TRUE(shared->renderTargetManager.get(colorKey).isEmpty()) << "the real target stays as it was";
    EXPECT_TRUE(shared->renderTargetManager.overrides.empty()) << "the redirection lasts one call";
    EXPECT_EQ(processing.ran, (std::vector{RenderProcessorKind::Projections, RenderProcessorKind::Transforms}));
    EXPECT_EQ(queue->framebufferCache->entries.begin()->second.key.extra, 1u) << "its own GPU framebuffer";
}

// Multisampled, the shown framebuffer's pair draws into its own target (the
// present side resolves that one), and the frame's interpolated target takes
// a resolved copy of it, grown to its size.
TEST_F(WorkloadRenderingFrame, MultisampledAnInterpolatedFrameDrawsTheShownTargetAndCopiesIt) {
    const std::unique_ptr<ShaderLibrary> library4 = makeLibrary(false, 4);
    RasterShaderCache shaders4(1, 2);
    shaders4.setup(device.get(), rhi::RenderShaderFormat::SPIRV, library4.get(), prismtest::multisampling(4));
    shaders4.getUbershader()->waitForPipelineCreation();
    queue->ext.shaderCache = &shaders4;
    WorkloadRenderer multisampled(worker.get(), library4.get());
    shared->renderTargetManager.setMultisampling(prismtest::multisampling(4));
    buildRedFill();
    RenderTarget own(ColorAddress, RenderTarget::Color, prismtest::multisampling(1), false);
    WorkloadFrame f = frame();
    f.target = &own;
    f.targetIndex = 1;
    multisampled.renderWorkload(*queue, f);

    const RenderTarget& shown = shared->renderTargetManager.get(colorKey);
    EXPECT_EQ(shown.multisampling.sampleCount, 4u);
    EXPECT_EQ(shown.width, Size * 2) << "the pair drew into the shown target";
    ASSERT_EQ(own.width, Size * 2);
    EXPECT_EQ(redAt(own, 5, 5), 255);
    EXPECT_EQ(redAt(own, Size * 2 - 1, Size * 2 - 1), 255);
    EXPECT_EQ(queue->framebufferCache->entries.begin()->second.key.extra, 0u) << "the shown target's framebuffer";
    queue->ext.shaderCache = shaderCache.get();
}

TEST_F(WorkloadRenderingFrame, TheHintedTargetIsDrawnIntoAScratchCopyOfItself) {
    // The hinted framebuffer was drawn green before; this frame draws it red.
    RenderTarget& hinted = shared->renderTargetManager.get(colorKey);
    hinted.setupColor(worker.get(), Size * 2, Size * 2);
    paintGreen(hinted);
    hinted.resolutionScale = {2, 2};
    buildRedFill();
    WorkloadFrame f = frame();
    f.keyA = {};
    f.keyB = colorKey;
    f.keyBDiffers = true;
    renderer->renderWorkload(*queue, f);

    ASSERT_NE(queue->overrideCopyTarget, nullptr);
    EXPECT_EQ(redAt(*queue->overrideCopyTarget, 1, 1), 255);
    EXPECT_EQ(redAt(hinted, 1, 1), 0) << "the real target keeps the game's picture";
    EXPECT_EQ(queue->overrideCopyTarget->resolutionScale.x, 2.0f);
    EXPECT_TRUE(shared->renderTargetManager.overrides.empty());
}

TEST_F(WorkloadRenderingFrame, AChangedColourFormatClearsTheTargetBeforeThePairDraws) {
    for (const bool formatChanged : {false, true}) {
        SCOPED_TRACE(formatChanged);
        // The target already holds the framebuffer's rows at this size.
        RenderTarget& color = shared->renderTargetManager.get(colorKey);
        color.setupColor(worker.get(), Size * 2, Size * 2);
        queue->framebufferCache->removeTarget(&color); // its textures were made again
        paintGreen(color);
        color.loadedRows = Size;
        Framebuffer& fb = shared->framebufferManager.get(ColorAddress, 2, Size, Size);
        fb.loadedHeight = Size;
        fb.lastWriteType = Framebuffer::WriteDepth; // no depth target to copy from
        buildRedFill(Size / 2, [&](Workload& w) { w.fbPairs[0].colorFormatChanged = formatChanged; });
        renderer->renderWorkload(*queue, frame());

        EXPECT_EQ(redAt(color, 2, 2), 255) << "the pair's own draw";
        EXPECT_EQ(channelAt(color, Size * 2 - 2, 2, 1), formatChanged ? 0 : 255) << "the undrawn half";
        EXPECT_EQ(fb.loadedHeight, Size);
        EXPECT_EQ(fb.lastWriteType, Framebuffer::WriteColor);
    }
}

// The framebuffer's rows count as loaded (into the other kind of target at
// its address), but this colour target, made again, holds none of them: it
// takes them from console memory before the pair draws, and the half the
// pair leaves shows what console memory holds (blue), not what the target's
// textures held before (green here, undefined texels in a real run).
TEST_F(WorkloadRenderingFrame, ATargetThatHoldsNoRowsTakesTheLoadedRowsFromConsoleMemory) {
    RenderTarget& color = shared->renderTargetManager.get(colorKey);
    color.setupColor(worker.get(), Size * 2, Size * 2);
    queue->framebufferCache->removeTarget(&color);
    paintGreen(color);
    Framebuffer& fb = shared->framebufferManager.get(ColorAddress, 2, Size, Size);
    fb.loadedHeight = Size;
    const std::vector<uint32_t> blue(Size * Size / 2, 0x003F003Fu); // two RGBA16 pixels a word
    buildRedFill(Size / 2, [&](Workload& w) {
        w.rdramChangeSet.addChange(0, ColorAddress, reinterpret_cast<const uint8_t*>(blue.data()), Size * Size * 2);
    });
    renderer->renderWorkload(*queue, frame());

    EXPECT_EQ(redAt(color, 2, 2), 255) << "the pair's own draw";
    for (const uint32_t y : {2u, Size * 2 - 2}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(channelAt(color, Size * 2 - 2, y, 1), 0) << "no green left in the undrawn half";
        EXPECT_EQ(channelAt(color, Size * 2 - 2, y, 2), 255) << "console memory's blue";
    }
    EXPECT_EQ(color.loadedRows, Size);
    EXPECT_EQ(fb.loadedHeight, Size);
}

// A colour target whose image was last drawn as depth gets that depth
// copied in before the pair draws, unless the pair's first draw is a fill
// over all of it. Over half the target the copy stays: the undrawn half
// shows the copied depth (the cleared depth's word is near white), not the
// green the target held.
TEST_F(WorkloadRenderingFrame, TheDepthCopyIsLeftOutOnlyUnderAFillOverAllOfIt) {
    for (const uint32_t width : {Size, Size / 2}) {
        SCOPED_TRACE(width);
        RenderTarget& color = shared->renderTargetManager.get(colorKey);
        color.setupColor(worker.get(), Size * 2, Size * 2);
        RenderTarget& depth = shared->renderTargetManager.get({ColorAddress, Size, 2, RenderTarget::Depth});
        depth.setupDepth(worker.get(), Size * 2, Size * 2);
        queue->framebufferCache->removeTarget(&color);
        queue->framebufferCache->removeTarget(&depth);
        paintGreen(color);
        {
            QueueWorkerExecution execution(worker.get());
            depth.clearDepthTarget(worker.get());
        }
        color.loadedRows = depth.loadedRows = Size;
        Framebuffer& fb = shared->framebufferManager.get(ColorAddress, 2, Size, Size);
        fb.loadedHeight = Size;
        fb.lastWriteType = Framebuffer::WriteDepth;
        fb.lastWriteRect = pixels(0, 0, Size * 2, Size * 2);
        const uint64_t before = renderer->pairRenderer().copiesFilledOver;
        buildRedFill(width);
        renderer->renderWorkload(*queue, frame());

        EXPECT_EQ(renderer->pairRenderer().copiesFilledOver - before, width == Size ? 1u : 0u);
        EXPECT_EQ(redAt(color, 2, 2), 255) << "the pair's own draw";
        EXPECT_EQ(channelAt(color, 2, 2, 1), 0);
        if (width < Size) {
            EXPECT_GT(redAt(color, Size * 2 - 2, 2), 200) << "the copied depth in the undrawn half";
            EXPECT_GT(channelAt(color, Size * 2 - 2, 2, 2), 200);
        }
        EXPECT_EQ(fb.lastWriteType, Framebuffer::WriteColor);
    }
}

TEST_F(WorkloadRenderingFrame, OnlyAWrittenOrReloadedDepthIsStamped) {
    struct Row {
        bool depthWrite;
        int32_t lastWriteType; // of the depth framebuffer before the frame
        int32_t expected;
    };
    const Row rows[] = {
        {true, Framebuffer::WriteNone, Framebuffer::WriteDepth},
        {false, Framebuffer::WriteNone, Framebuffer::WriteNone},       // read only
        {false, Framebuffer::WriteColor, Framebuffer::WriteDepth},     // drawn as colour before
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.depthWrite);
        SCOPED_TRACE(row.lastWriteType);
        shared = std::make_unique<QueueSharedState>();
        queue->ext.sharedState = shared.get();
        queue->framebufferCache->clear();
        Framebuffer& depthFb = shared->framebufferManager.get(0x200000, 2, Size, Size);
        depthFb.loadedHeight = Size; // nothing to reload
        depthFb.lastWriteType = row.lastWriteType;
        buildRedFill(Size, [&](Workload& w) {
            w.fbPairs[0].depthRead = true;
            w.fbPairs[0].depthWrite = row.depthWrite;
            w.fbPairs[0].drawDepthRect = pixels(0, 0, 8, 8);
        });
        renderer->renderWorkload(*queue, frame());
        EXPECT_EQ(depthFb.lastWriteType, row.expected);
        if (row.expected == Framebuffer::WriteDepth) {
            EXPECT_EQ(depthFb.lastWriteRect, pixels(0, 0, 16, 16));
            EXPECT_EQ(depthFb.fmt, Framebuffer::DepthFormat);
        }
    }
}

// The game clears its depth buffer with a fill of a 16-bit colour image at
// the depth buffer's address, a pair the display-list state marks as the
// next pair's depth clear: it clears that image's depth target to the
// fill's depth, and no colour target stands for the depth buffer.
TEST_F(WorkloadRenderingFrame, ADepthClearPairClearsTheDepthTargetAndMakesNoColourTarget) {
    constexpr uint32_t DepthAddress = 0x200000;
    constexpr uint32_t FillWord = 0x40004000; // depth 0.75
    buildRedFill(Size, [](Workload& w) {
        FramebufferPair& pair = w.fbPairs[0];
        pair.colorAddress = DepthAddress;
        pair.flags |= FramebufferPair::FlagDepthClear;
        pair.projections[0].drawCalls[0].fillColor = FillWord;
    });
    renderer->renderWorkload(*queue, frame());

    const RenderTargetKey colorAtDepth{DepthAddress, Size, 2, RenderTarget::Color};
    EXPECT_FALSE(shared->renderTargetManager.targets.contains(colorAtDepth.hash()));
    RenderTarget& depth = shared->renderTargetManager.get({DepthAddress, Size, 2, RenderTarget::Depth});
    ASSERT_EQ(depth.width, Size * 2);
    const std::vector<uint8_t> bytes = readTexture(depth.texture.get());
    std::vector<float> depths(bytes.size() / 4);
    std::memcpy(depths.data(), bytes.data(), bytes.size());
    const float expected = decodeN64Depth(uint16_t(FillWord));
    for (const size_t i : {size_t(0), depths.size() / 2 + 3, depths.size() - 1}) EXPECT_FLOAT_EQ(depths[i], expected) << i;

    Framebuffer* fb = shared->framebufferManager.find(DepthAddress);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb->lastWriteType, Framebuffer::WriteDepth);
    EXPECT_EQ(fb->fmt, Framebuffer::DepthFormat);
    EXPECT_TRUE(fb->everUsedAsDepth);
}

TEST_F(WorkloadRenderingFrame, GPUTilesAreUpdatedBeforeTheirUpload) {
    buildRedFill(Size, [](Workload& w) {
        w.drawData.drawTiles.emplace_back().valid = 1;
        w.drawData.gpuTiles.emplace_back().neighbourRight = 7; // stale: the update resets it
    });
    renderer->renderWorkload(*queue, frame());
    const DrawBuffer& tiles = queue->workloads[0].drawBuffers[DrawBufferSlot::GPUTiles];
    ASSERT_NE(tiles.buffer, nullptr);
    EXPECT_EQ(readBack<GPUTile>(tiles.buffer.get(), 1)[0].neighbourRight, GPUTile::NoNeighbour);
}

TEST_F(WorkloadRenderingFrame, SetupMakesTheRendererOnlyWithEverythingItNeeds) {
    WorkloadQueue::External ext = queue->ext;
    for (const bool withTextures : {false, true}) {
        WorkloadQueue q;
        ext.textureCache = withTextures ? &textures : nullptr;
        q.setup(ext);
        EXPECT_EQ(q.ext.frameRenderer != nullptr, withTextures);
        EXPECT_EQ(q.ext.frameRenderer, q.ownedRenderer.get());
        q.shutdown();
    }
}

} // namespace
