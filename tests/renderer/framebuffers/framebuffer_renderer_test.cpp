// The framebuffer renderer on the software device: pass bookkeeping, what
// recording puts on a command list, and a pair drawn end to end through
// the ubershaders.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "framebuffer_gpu_fixture.h"
#include "pair_fixture.h"
#include "prism/framebuffers/color_packing.h"
#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/framebuffers/framebuffer_renderer.h"
#include "prism/framebuffers/render_target.h"
#include "recording_command_list.h"
#include "shaders/raster_shader_cache.h"

namespace {

using Prism::DrawRecord;
using prismtest::cycle;
using prismtest::pixels;

// Notes, in order, the state changes and draws recording asks for.
struct CommandLog : rhitest::RecordingCommandList {
    std::vector<std::string> events;
    const rhi::RenderIndexBufferView* lastIndexView = nullptr;
    std::vector<std::pair<uint32_t, rhi::RenderRect>> clears; // rectangle count, rectangle

    void setVertexBuffers(uint32_t, const rhi::RenderVertexBufferView*, uint32_t, const rhi::RenderInputSlot*) override {
        events.push_back("vertices");
    }
    void setIndexBuffer(const rhi::RenderIndexBufferView* view) override {
        events.push_back("indices");
        lastIndexView = view;
    }
    void setPipeline(const rhi::RenderPipeline* pipeline) override {
        RecordingCommandList::setPipeline(pipeline);
        events.push_back("pipeline");
    }
    void drawInstanced(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override {
        RecordingCommandList::drawInstanced(a, b, c, d);
        events.push_back("draw");
    }
    void drawIndexedInstanced(uint32_t a, uint32_t b, uint32_t c, int32_t d, uint32_t e) override {
        RecordingCommandList::drawIndexedInstanced(a, b, c, d, e);
        events.push_back("draw " + std::to_string(c));
    }
    void clearColor(uint32_t, rhi::RenderColor, const rhi::RenderRect* rects, uint32_t count) override {
        events.push_back("clear colour");
        clears.push_back({count, count > 0 ? rects[0] : rhi::RenderRect{}});
    }
    void clearDepth(bool, float, const rhi::RenderRect* rects, uint32_t count) override {
        events.push_back("clear depth");
        clears.push_back({count, count > 0 ? rects[0] : rhi::RenderRect{}});
    }
};

// A texture cache whose every slot holds one 8 x 8 texture; look-ups
// answer `slot`.
struct OneTextureCache : Prism::TextureSlotSource {
    rhi::RenderTexture* texture = nullptr;
    uint32_t slot = 0;
    void snapshotSlots(Prism::TextureSlotSnapshot& out) override {
        out.slotVersions.assign(slot + 1, 1);
        out.textures.assign(slot + 1, texture);
        out.replacements.assign(slot + 1, nullptr);
        out.freeSlots.clear();
        out.globalVersion = slot + 1;
    }
    bool lookupTexture(uint64_t, uint64_t, Prism::TextureLookup& lookup) override {
        lookup = {};
        lookup.textureIndex = slot;
        lookup.textureDimensions = {8, 8, 1};
        return true;
    }
};

// Combiner: shade in both cycles, so copy mode reads texel 0 and a
// triangle shows its vertex colours.
constexpr uint32_t shadeH = 15u << 20 | 31u << 15 | 7u << 12 | 7u << 9 | 15u << 5 | 31u;
constexpr uint32_t shadeL = 15u << 28 | 15u << 24 | 7u << 21 | 7u << 18 | 4u << 15 | 7u << 12 | 4u << 9 | 4u << 6 | 7u << 3 | 4u;
constexpr uint32_t FlagRectangle = 1, FlagSmooth = 8;

// A texture cache of one texture per slot; a look-up of hash h answers slot
// h - HashBase.
struct SlotTextures : Prism::TextureSlotSource {
    static constexpr uint64_t HashBase = 0x5000;
    std::vector<rhi::RenderTexture*> textures;
    void snapshotSlots(Prism::TextureSlotSnapshot& out) override {
        out.slotVersions.assign(textures.size(), 1);
        out.textures = textures;
        out.replacements.assign(textures.size(), nullptr);
        out.freeSlots.clear();
        out.globalVersion = 1;
    }
    bool lookupTexture(uint64_t hash, uint64_t, Prism::TextureLookup& lookup) override {
        lookup = {};
        if (hash < HashBase || hash - HashBase >= textures.size()) return false;
        lookup.textureIndex = uint32_t(hash - HashBase);
        lookup.textureDimensions = {8, 8, 1};
        return true;
    }
};

class FramebufferRendererTest : public prismtest::FramebufferGpuTest {
protected:
    static constexpr uint32_t Size = 32;

    void SetUp() override {
        FramebufferGpuTest::SetUp();
        if (!device) return;
        cache = std::make_unique<Prism::RasterShaderCache>(1, 2);
        cache->setup(device.get(), rhi::RenderShaderFormat::SPIRV, library.get(), prismtest::multisampling(1));
        cache->getUbershader()->waitForPipelineCreation();
        renderer = std::make_unique<Prism::FramebufferRenderer>(worker.get(), library.get());
        color = std::make_unique<Prism::RenderTarget>(0x100000, Prism::RenderTarget::Color, prismtest::multisampling(1), false);
        depth = std::make_unique<Prism::RenderTarget>(0x200000, Prism::RenderTarget::Depth, prismtest::multisampling(1), false);
        color->setupColor(worker.get(), Size, Size);
        depth->setupDepth(worker.get(), Size, Size);
        framebuffers = std::make_unique<Prism::RenderFramebufferCache>(device.get());
    }
    void releaseFramebufferObjects() override {
        renderer.reset();
        texture.reset();
        framebuffers.reset();
        color.reset();
        depth.reset();
        cache.reset();
    }

    const Prism::RenderFramebufferEntry* targets(bool withColor) {
        Prism::RenderFramebufferKey key;
        key.color = {0x100000, withColor ? Size : 0, 2, withColor ? 1u : 0u};
        key.depth = {0x200000, withDepth ? Size : 0, 2, withDepth ? 2u : 0u};
        return &framebuffers->get(key, withColor ? color.get() : nullptr, withDepth ? depth.get() : nullptr);
    }
    // The pair's 32 x 32 picture on a target of the same shape.
    static Prism::PairLayoutParams sameShape() {
        Prism::PairLayoutParams p;
        p.framebufferWidth = p.framebufferHeight = Size;
        p.targetWidth = p.targetHeight = Size;
        p.sourceAspectRatio = p.targetAspectRatio = 1.0f;
        return p;
    }
    // Starts a pass and prepares the builder's pairs, in order.
    void prepare(prismtest::PairBuilder& b, bool withColor, Prism::PairLayoutParams params = sameShape()) {
        *workload = std::move(b.workload);
        uploadWorkload();
        renderer->waitForTextureCache(textures);
        renderer->resetFramebuffers(worker.get(), false, 1.0f, prismtest::multisampling(1));
        for (uint32_t i = 0; i < workload->fbPairCount; i++)
            renderer->renderFramebufferPair({worker.get(), targets(withColor), workload.get(), i, cache.get(), params});
    }
    // Records the pass's uploads and the first pair on a log.
    CommandLog recordFirstPair() {
        renderer->updateShaderParams(worker.get(), workload->drawBuffers, workload->outputBuffers);
        CommandLog log;
        std::unique_ptr<rhi::RenderCommandList> real = std::move(worker->commandList);
        worker->commandList.reset(&log);
        renderer->uploadBuffers(worker.get(), {}, nullptr, nullptr, workload->outputBuffers);
        log.events.clear();
        renderer->recordPair(worker.get(), 0);
        (void)worker->commandList.release();
        worker->commandList = std::move(real);
        renderer->waitForUploaders();
        return log;
    }

    std::unique_ptr<Prism::RasterShaderCache> cache;
    std::unique_ptr<Prism::FramebufferRenderer> renderer;
    std::unique_ptr<Prism::RenderTarget> color, depth;
    std::unique_ptr<Prism::RenderFramebufferCache> framebuffers;
    OneTextureCache textures;
    std::unique_ptr<rhi::RenderTexture> texture;
    bool withDepth = true; // pairs drawn with the depth target

    void drawScene(uint32_t textureSlot);
    std::vector<uint8_t> drawPass(prismtest::PairBuilder& b, Prism::TextureSlotSource& source);
};

TEST_F(FramebufferRendererTest, FillClearsGoToTheColourTargetOrTheDepthAndAreClamped) {
    for (bool withColor : {true, false}) {
        prismtest::PairBuilder b(Size, pixels(0, 0, Size, Size));
        b.projection(Prism::ProjectionType::Rectangle);
        b.draw(prismtest::fill(pixels(0, 0, Size, Size), 0xF801));
        b.draw(prismtest::fill(pixels(8, 0, Size + 20, Size), 0xF801)); // past the target
        b.draw(prismtest::fill(pixels(Size + 4, 0, Size + 8, Size), 0xF801)); // outside: nothing
        prepare(b, withColor);
        const CommandLog log = recordFirstPair();
        ASSERT_EQ(log.clears.size(), 2u) << withColor;
        EXPECT_EQ(log.events[0], withColor ? "clear colour" : "clear depth");
        EXPECT_EQ(log.clears[0].first, 0u) << "the whole target: no rectangle";
        EXPECT_EQ(log.clears[1].first, 1u);
        EXPECT_EQ(log.clears[1].second.left, 8);
        EXPECT_EQ(log.clears[1].second.right, int32_t(Size));
    }
}

// A pair prepared at a scale other than one in each direction: its constant
// buffer holds the target's size in console pixels, the scale and the
// misalignment; its viewport is the framebuffer's width at the horizontal
// scale by the target's height.
TEST_F(FramebufferRendererTest, PairConstantsAndViewportFollowTheResolutionScale) {
    prismtest::PairBuilder b(12, pixels(0, 0, 12, 14));
    b.projection(Prism::ProjectionType::Rectangle);
    b.draw(prismtest::fill(pixels(0, 0, 12, 14), 0));
    Prism::PairLayoutParams p = sameShape();
    p.resolutionScale = {2.5f, 2.0f};
    p.framebufferWidth = 12;
    p.framebufferHeight = 14;
    p.horizontalMisalignment = 1.5f;
    prepare(b, true, p);
    const Prism::FramebufferRenderer::PairEntry& entry = renderer->entries()[0];
    float params[5];
    std::memcpy(params, entry.constantBuffer->map(), sizeof(params));
    entry.constantBuffer->unmap();
    EXPECT_EQ(params[0], 12.8f) << "32 target pixels at 2.5";
    EXPECT_EQ(params[1], 16.0f) << "32 target pixels at 2";
    EXPECT_EQ(params[2], 2.5f);
    EXPECT_EQ(params[3], 2.0f);
    EXPECT_EQ(params[4], 1.5f);
    EXPECT_EQ(entry.viewport.x, 0.0f);
    EXPECT_EQ(entry.viewport.y, 0.0f);
    EXPECT_EQ(entry.viewport.width, 30.0f) << "12 pixels at 2.5";
    EXPECT_EQ(entry.viewport.height, float(Size));
    EXPECT_EQ(entry.viewport.minDepth, 0.0f);
    EXPECT_EQ(entry.viewport.maxDepth, 1.0f);
}

TEST_F(FramebufferRendererTest, LaterPassesReuseTheFirstEntries) {
    prismtest::PairBuilder three(Size, pixels(0, 0, Size, Size));
    for (int i = 0; i < 3; i++) {
        if (i > 0) three.workload.addFramebufferPair(0x100000, 0, 2, Size, 0x200000);
        three.projection(Prism::ProjectionType::Rectangle);
        three.draw(prismtest::fill(pixels(0, 0, Size, Size), 0));
    }
    prepare(three, true);
    ASSERT_EQ(renderer->entries().size(), 3u);
    const rhi::RenderBuffer* first = renderer->entries()[0].constantBuffer.get();
    const rhi::RenderBuffer* third = renderer->entries()[2].constantBuffer.get();

    prismtest::PairBuilder one(Size, pixels(0, 0, Size, Size));
    prepare(one, true);
    EXPECT_EQ(renderer->currentPairCount(), 1u);
    EXPECT_EQ(renderer->entries().size(), 3u);
    EXPECT_EQ(renderer->entries()[0].constantBuffer.get(), first);
    EXPECT_EQ(renderer->entries()[2].constantBuffer.get(), third);
    renderer->nextPass();
    EXPECT_EQ(renderer->frameParameters().frameCount, 1u);
}

TEST_F(FramebufferRendererTest, IndexBufferChoiceRebindsBuffersWithinOneKind) {
    prismtest::PairBuilder b(Size, pixels(0, 0, Size, Size));
    b.projection(Prism::ProjectionType::Perspective, b.transform({16, 16}, {16, 16}));
    Prism::DrawCall start = prismtest::triangles(1, 0, pixels(0, 0, Size, Size));
    start.vertexTestMode = 1;
    b.draw(start);
    b.draw(prismtest::triangles(1, 3, pixels(0, 0, Size, Size)));
    b.draw(prismtest::triangles(1, 6, pixels(0, 0, Size, Size)));
    Prism::DrawCall end = prismtest::triangles(1, 9, pixels(0, 0, Size, Size));
    end.vertexTestMode = 2;
    b.draw(end);
    b.draw(prismtest::triangles(1, 12, pixels(0, 0, Size, Size)));
    b.workload.drawData.faceIndices.assign(15, 0);
    b.workload.testZIndexCount = 6;
    prepare(b, true);
    const CommandLog log = recordFirstPair();

    std::vector<std::string> binds;
    for (const std::string& e : log.events) {
        if (e == "vertices" || e == "indices" || e.rfind("draw", 0) == 0) binds.push_back(e);
    }
    // After the test's dispatch the common state is bound again, so the
    // first guarded draw binds; the second shares it; the draw after the
    // end binds again only because its index buffer differs.
    EXPECT_EQ(binds, (std::vector<std::string>{"vertices", "indices", "draw 0", "draw 3", "vertices", "indices", "draw 12"}));
    EXPECT_EQ(log.dispatches, 1u);
}

// A draw whose scissor holds no pixel draws nothing; the draws around it
// are recorded as without it.
TEST_F(FramebufferRendererTest, ADrawWithAnEmptyScissorIsLeftOut) {
    prismtest::PairBuilder b(Size, pixels(0, 0, Size, Size));
    b.projection(Prism::ProjectionType::Perspective, b.transform({16, 16}, {16, 16}));
    b.draw(prismtest::triangles(1, 0, pixels(0, 0, Size, Size)));
    b.draw(prismtest::triangles(1, 3, pixels(8, 8, 8, 20)));
    b.draw(prismtest::triangles(1, 6, pixels(0, 0, Size, Size)));
    b.workload.drawData.faceIndices.assign(9, 0);
    prepare(b, true);
    const CommandLog log = recordFirstPair();
    std::vector<std::string> draws;
    for (const std::string& e : log.events) {
        if (e.rfind("draw", 0) == 0) draws.push_back(e);
    }
    EXPECT_EQ(draws, (std::vector<std::string>{"draw 0", "draw 6"}));
}

TEST_F(FramebufferRendererTest, NoiseAddsDrawsAndForcesTheNextPipelineBind) {
    for (bool darkenOnly : {false, true}) {
        prismtest::PairBuilder b(Size, pixels(0, 0, Size, Size));
        b.projection(Prism::ProjectionType::Rectangle);
        b.draw(prismtest::rectangle(pixels(0, 0, 8, 8), cycle(0) | 0x80));
        b.draw(prismtest::rectangle(pixels(0, 0, 8, 8), cycle(0) | 0x80));
        b.workload.drawData.triPositionFloats.assign(12 * 4, 0.0f);
        Prism::PairLayoutParams p = sameShape();
        p.postBlendNoise = true;
        p.postBlendNoiseNegativeOnly = darkenOnly;
        p.ubershadersOnly = true;
        prepare(b, true, p);
        // The second record only lacks the noise flag.
        const_cast<DrawRecord&>(renderer->records()[1]).flags = 0;
        const CommandLog log = recordFirstPair();
        EXPECT_EQ(log.draws, darkenOnly ? 3u : 4u);
        const auto* uber = cache->getUbershader();
        const rhi::RenderPipeline* raster = renderer->records()[0].pipeline;
        const std::vector<const rhi::RenderPipeline*> expected =
            darkenOnly ? std::vector<const rhi::RenderPipeline*>{raster, uber->ditherNoiseDarkenPipeline.get(), raster}
                       : std::vector<const rhi::RenderPipeline*>{raster, uber->ditherNoiseAddPipeline.get(),
                                                                 uber->ditherNoiseSubtractPipeline.get(), raster};
        EXPECT_EQ(log.pipelines, expected) << darkenOnly;
    }
}

// One pair drawn end to end: a red fill, an 8 x 8 copy-mode rectangle of a
// texture and a shaded screen triangle, read back from the colour target;
// once with the texture in slot 0 and once in a slot past what the
// device's texture array holds.
TEST_F(FramebufferRendererTest, PairDrawsFillCopyAndShadedTriangle) {
    const uint32_t arrayLimit = Prism::textureArrayCapacityLimit(device->getCapabilities());
    for (uint32_t slot : {0u, arrayLimit + 3}) {
        SCOPED_TRACE(slot);
        drawScene(slot);
        EXPECT_EQ(renderer->textureSlots().entriesMapped(), slot >= arrayLimit);
    }
}

// A pass of more textures than two of the device's texture arrays hold:
// copy-mode rectangles side by side, each of its own solid colour and its
// own cache slot (in the opposite order, so entries differ from slots).
// Read back, every rectangle shows its own colour: also where a vertex
// test's dispatch, between two draws of the last array, bound the common
// state again (its first array), so the draw after it binds its own.
TEST_F(FramebufferRendererTest, APassOfMoreTexturesThanTheArrayHoldsDrawsEachWithItsOwn) {
    const uint32_t arrayLimit = Prism::textureArrayCapacityLimit(device->getCapabilities());
    const uint32_t count = 2 * arrayLimit + 3;
    constexpr uint32_t Side = 3, PerRow = Size / Side;
    ASSERT_LE(count, PerRow * PerRow) << "the rectangles must fit the target";
    const auto colourOf = [](uint32_t i) {
        return std::array<uint8_t, 4>{uint8_t(3 * i + 1), uint8_t(250 - 2 * i), uint8_t(97 * i), 255};
    };
    std::vector<std::unique_ptr<rhi::RenderTexture>> owned;
    SlotTextures source;
    source.textures.resize(count);
    for (uint32_t i = 0; i < count; i++) {
        auto& made = owned.emplace_back(
            device->createTexture(rhi::RenderTextureDesc::Texture2D(8, 8, 1, rhi::RenderFormat::R8G8B8A8_UNORM)));
        const std::array<uint8_t, 4> colour = colourOf(i);
        std::vector<uint8_t> texels;
        for (uint32_t t = 0; t < 64; t++) texels.insert(texels.end(), colour.begin(), colour.end());
        upload(made.get(), texels.data(), 8, 8, 4);
        source.textures[count - 1 - i] = made.get();
    }
    {
        Prism::QueueWorkerExecution execution(worker.get());
        for (const auto& made : owned) {
            worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS,
                                          rhi::RenderTextureBarrier::Layout(made.get(), rhi::RenderTextureLayout::SHADER_READ));
        }
    }

    // The rectangle the vertex test follows; none for a pass without it.
    for (const std::optional<uint32_t> tested : {std::optional<uint32_t>{}, std::optional<uint32_t>{count - 2}}) {
        SCOPED_TRACE(tested ? "a vertex test between the last array's draws" : "no vertex test");
        prismtest::PairBuilder b(Size, pixels(0, 0, Size, Size));
        Prism::DrawData& d = b.workload.drawData;
        b.projection(Prism::ProjectionType::Rectangle);
        b.draw(prismtest::fill(pixels(0, 0, Size, Size), 0x0001));
        d.renderParams.push_back({shadeL, shadeH, 0, cycle(3), 0});
        const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, -1}};
        Prism::RDPTile tile;
        tile.lrs = tile.lrt = 28;
        tile.shifts = tile.shiftt = 1;
        tile.cms = tile.cmt = 2;
        // The test's start and end: draw calls of no tile, each with render
        // parameters of their own, so the rectangles keep theirs.
        const auto vertexTestCall = [&](uint32_t mode) {
            Prism::DrawCall call = prismtest::rectangle(pixels(0, 0, Size, Size), cycle(2));
            call.vertexTestMode = mode;
            b.draw(call);
            d.renderParams.push_back({shadeL, shadeH, 0, cycle(2), FlagRectangle});
        };
        for (uint32_t i = 0; i < count; i++) {
            const int32_t x = int32_t(i % PerRow * Side), y = int32_t(i / PerRow * Side);
            Prism::DrawCall rect = prismtest::rectangle(pixels(x, y, x + Side, y + Side), cycle(2));
            rect.tileIndex = i;
            rect.tileCount = 1;
            rect.triPositionStart = 6 * i;
            b.draw(rect);
            d.renderParams.push_back({shadeL, shadeH, 0, cycle(2), FlagRectangle});
            for (const auto& c : corners) {
                d.triPositionFloats.insert(d.triPositionFloats.end(), {c[0], c[1], 0.0f, 1.0f});
                d.triTexcoordFloats.insert(d.triTexcoordFloats.end(), {c[0] < 0 ? 0.5f : 3.5f, c[1] > 0 ? 0.5f : 3.5f});
                d.triColorFloats.insert(d.triColorFloats.end(), {0, 0, 0, 1});
            }
            d.rdpTiles.push_back(tile);
            Prism::DrawCallTile& drawTile = d.drawTiles.emplace_back();
            drawTile.valid = 1;
            drawTile.textureHash = SlotTextures::HashBase + (count - 1 - i);
            d.gpuTiles.emplace_back();
            if (tested && i == *tested) vertexTestCall(1);
            if (tested && i == *tested + 1) vertexTestCall(2);
        }
        d.rdpParams.resize(d.renderParams.size());
        if (tested) {
            // What the dispatch reads: one vertex, one face and room for its
            // indices; the test guards no face, so it changes nothing drawn.
            d.worldIndices.assign(3, 0);
            d.faceIndices.assign(3, 0);
            b.workload.testZIndexCount = 3;
        }

        const std::vector<uint8_t> read = drawPass(b, source);
        EXPECT_EQ(renderer->textureSlots().arraysUsed(), 3u);
        for (uint32_t i = 0; i < count; i++) {
            const uint32_t x0 = i % PerRow * Side, y0 = i / PerRow * Side;
            for (uint32_t p = 0; p < Side * Side; p++) {
                const uint32_t x = x0 + p % Side, y = y0 + p / Side;
                const uint8_t* pixel = &read[(y * Size + x) * 4];
                ASSERT_EQ((std::array<uint8_t, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}), colourOf(i))
                    << "rectangle " << i << " at " << x << "," << y;
            }
        }
    }
}

// The builder's one pair drawn through the ubershaders with the textures of
// `source`, as the workload renderer draws a pass; the colour target read back.
std::vector<uint8_t> FramebufferRendererTest::drawPass(prismtest::PairBuilder& b, Prism::TextureSlotSource& source) {
    Prism::PairLayoutParams p = sameShape();
    p.ubershadersOnly = true;
    *workload = std::move(b.workload);
    renderer->waitForTextureCache(source);
    renderer->resetFramebuffers(worker.get(), false, 1.0f, prismtest::multisampling(1));
    renderer->renderFramebufferPair({worker.get(), targets(true), workload.get(), 0, cache.get(), p});
    Prism::FramebufferManager manager;
    const uint32_t tileCount = uint32_t(workload->drawData.drawTiles.size());
    renderer->updateGPUTiles(workload->drawData.drawTiles.data(), tileCount, workload->drawData.gpuTiles.data(), manager,
                             source, 1);
    uploadWorkload();
    // The GPU tiles are the pass's own upload.
    Prism::BufferUpload tiles;
    tiles.source = workload->drawData.gpuTiles.data();
    tiles.range = {0, tileCount};
    tiles.stride = sizeof(Prism::GPUTile);
    tiles.bufferFlags = rhi::RenderBufferFlag::STORAGE;
    tiles.destination = &workload->drawBuffers[Prism::DrawBufferSlot::GPUTiles];
    uploader->submit(worker.get(), {&tiles, 1});
    {
        Prism::QueueWorkerExecution execution(worker.get());
        recordUploads();
    }
    renderer->updateShaderParams(worker.get(), workload->drawBuffers, workload->outputBuffers);
    {
        Prism::QueueWorkerExecution execution(worker.get());
        renderer->uploadBuffers(worker.get(), {}, nullptr, nullptr, workload->outputBuffers);
        renderer->recordPair(worker.get(), 0);
        renderer->waitForUploaders();
    }
    return readTexture(color->texture.get());
}

void FramebufferRendererTest::drawScene(uint32_t textureSlot) {
    std::vector<uint8_t> texels;
    for (uint32_t i = 0; i < 64; i++) texels.insert(texels.end(), {uint8_t(i * 4), uint8_t(255 - i * 3), uint8_t(i * 7), 255});
    if (!texture) texture = device->createTexture(rhi::RenderTextureDesc::Texture2D(8, 8, 1, rhi::RenderFormat::R8G8B8A8_UNORM));
    upload(texture.get(), texels.data(), 8, 8, 4);
    textures.texture = texture.get();
    textures.slot = textureSlot;
    {
        Prism::QueueWorkerExecution execution(worker.get()); // as the texture cache leaves its textures
        worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS,
                                      rhi::RenderTextureBarrier::Layout(texture.get(), rhi::RenderTextureLayout::SHADER_READ));
    }

    prismtest::PairBuilder b(Size, pixels(0, 0, Size, Size));
    Prism::DrawData& d = b.workload.drawData;
    b.projection(Prism::ProjectionType::Rectangle);
    b.draw(prismtest::fill(pixels(0, 0, Size, Size), 0xF801));
    Prism::DrawCall copy = prismtest::rectangle(pixels(4, 4, 12, 12), cycle(2));
    copy.tileCount = 1;
    copy.triPositionStart = 0;
    b.draw(copy);
    b.projection(Prism::ProjectionType::Triangle);
    Prism::DrawCall tri = prismtest::triangles(1, 0, pixels(0, 0, Size, Size));
    tri.triPositionStart = 6;
    b.draw(tri);
    d.renderParams = {{shadeL, shadeH, 0, cycle(3), 0}, {shadeL, shadeH, 0, cycle(2), FlagRectangle},
                      {shadeL, shadeH, 0, cycle(0), FlagRectangle * 0 + FlagSmooth}};
    d.rdpParams.resize(3);
    // The rectangle: the unit square, texture coordinates at texel centres.
    const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, -1}};
    for (const auto& c : corners) {
        d.triPositionFloats.insert(d.triPositionFloats.end(), {c[0], c[1], 0.0f, 1.0f});
        d.triTexcoordFloats.insert(d.triTexcoordFloats.end(), {c[0] < 0 ? 0.5f : 8.5f, c[1] > 0 ? 0.5f : 8.5f});
        d.triColorFloats.insert(d.triColorFloats.end(), {0, 0, 0, 1});
    }
    // The triangle, in console pixels: red, green and blue corners.
    const float triangle[3][2] = {{16, 16}, {31, 16}, {16, 31}};
    const Prism::float4 colors[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 3; i++) {
        d.triPositionFloats.insert(d.triPositionFloats.end(), {triangle[i][0], triangle[i][1], 0.0f, 1.0f});
        d.triTexcoordFloats.insert(d.triTexcoordFloats.end(), {0, 0});
        d.triColorFloats.insert(d.triColorFloats.end(), {colors[i].x, colors[i].y, colors[i].z, colors[i].w});
    }
    Prism::RDPTile tile;
    tile.lrs = tile.lrt = 28;
    tile.shifts = tile.shiftt = 1;
    tile.cms = tile.cmt = 2;
    d.rdpTiles.push_back(tile);
    d.drawTiles.emplace_back().valid = 1;
    d.gpuTiles.emplace_back();

    const std::vector<uint8_t> pixelsRead = drawPass(b, textures);
    const auto at = [&](uint32_t x, uint32_t y, int c) { return pixelsRead[(y * Size + x) * 4 + c]; };

    EXPECT_EQ(at(0, 0, 0), 255);
    EXPECT_EQ(at(0, 0, 1), 0);
    EXPECT_EQ(at(31, 0, 3), 255);
    for (uint32_t y = 0; y < 8; y++) {
        for (uint32_t x = 0; x < 8; x++) {
            for (int c = 0; c < 4; c++)
                ASSERT_EQ(at(4 + x, 4 + y, c), texels[(y * 8 + x) * 4 + c]) << x << "," << y << " channel " << c;
        }
    }
    EXPECT_EQ(at(3, 4, 1), 0) << "nothing left of the rectangle";
    EXPECT_EQ(at(12, 4, 1), 0) << "nothing right of it";
    // Inside the triangle the colour follows the corners' weights (the
    // screen transform places pixel centres half a pixel off the corners).
    for (const auto& [x, y] : {std::pair{18u, 18u}, std::pair{24u, 17u}, std::pair{17u, 26u}}) {
        const float u = (float(x) - 16.0f) / 15.0f, v = (float(y) - 16.0f) / 15.0f;
        const float expected[3] = {1.0f - u - v, u, v};
        for (int c = 0; c < 3; c++) EXPECT_NEAR(at(x, y, c) / 255.0f, expected[c], 0.06f) << x << "," << y << " " << c;
    }
    EXPECT_EQ(at(30, 30, 0), 255) << "outside the triangle the fill stays";
}

} // namespace

namespace {

// Vertex tests in a depth-only pair whose depth is cleared to 0.5: a vertex
// behind it collapses its guarded face onto itself, one in front keeps the
// face's indices, and so does one off the target (left of it and above it,
// right of it): no depth is drawn there to be behind, and the image is not
// read outside. The guarded draws themselves draw nothing there: the pair
// has no colour to draw into. A vertex's place on the target is its screen
// position times the resolution scale.
TEST_F(FramebufferRendererTest, VertexTestsKeepOrCollapseFacesByDepth) {
    const struct {
        Prism::float4 screen;
        bool collapsed;      // at scale 1
        bool collapsedWider; // at scale (2, 1)
    } vertices[] = {
        {{5, 5, 0.3f, 1}, false, false},
        {{9, 9, 0.7f, 1}, true, true},
        {{-40, -3, 0.7f, 1}, false, false},
        {{Size + 40, 9, 0.7f, 1}, false, false},
        {{9, Size, 0.7f, 1}, false, false},
        {{20, 5, 0.7f, 1}, true, false}, // (40, 5) lies right of the target
        {{5, 20, 0.7f, 1}, true, true},  // (10, 20) inside it
    };
    constexpr uint32_t count = std::size(vertices);
    // A pair with colour and no depth target: nothing was drawn to hide a
    // vertex, and every face stays.
    const struct {
        bool depthDrawn;
        Prism::float2 scale;
    } runs[] = {{true, {1, 1}}, {false, {1, 1}}, {true, {2, 1}}};
    for (const auto& run : runs) {
        const bool depthDrawn = run.depthDrawn, wider = run.scale.x != 1.0f;
        SCOPED_TRACE(depthDrawn ? (wider ? "depth drawn, scale (2, 1)" : "depth drawn") : "no depth target");
        withDepth = depthDrawn;
        prismtest::PairBuilder b(Size, pixels(0, 0, Size, Size));
        b.projection(Prism::ProjectionType::Rectangle);
        b.draw(prismtest::fill(pixels(0, 0, Size, Size), 0x2000)); // depth 0.5
        b.projection(Prism::ProjectionType::Perspective, b.transform({16, 16}, {16, 16}));
        // Test k guards the face at indices 6k + 3 .. 6k + 5, which hold
        // values other than its vertex, so that a copy and a collapse differ.
        for (uint32_t vertex = 0; vertex < count; vertex++) {
            Prism::DrawCall start = prismtest::triangles(1, 6 * vertex, pixels(0, 0, Size, Size));
            start.vertexTestMode = 1;
            start.vertexTestIndex = vertex;
            b.draw(start);
            b.draw(prismtest::triangles(1, 6 * vertex + 3, pixels(0, 0, Size, Size)));
            Prism::DrawCall end = start;
            end.vertexTestMode = 2;
            b.draw(end);
        }
        Prism::DrawData& d = b.workload.drawData;
        for (uint32_t i = 0; i < 6 * count; i++) d.faceIndices.push_back((i + 1) % count);
        d.worldIndices.assign(count, 0);
        b.workload.testZIndexCount = 3 * count;
        Prism::PairLayoutParams params = sameShape();
        params.resolutionScale = run.scale;
        prepare(b, !depthDrawn, params);

        Prism::float4 screen[count];
        for (uint32_t vertex = 0; vertex < count; vertex++) screen[vertex] = vertices[vertex].screen;
        auto staging = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(sizeof(screen)));
        std::memcpy(staging->map(), screen, sizeof(screen));
        staging->unmap();
        renderer->updateShaderParams(worker.get(), workload->drawBuffers, workload->outputBuffers);
        {
            Prism::QueueWorkerExecution execution(worker.get());
            worker->commandList->copyBufferRegion(workload->outputBuffers.screenPosBuffer.buffer->at(0), staging->at(0),
                                                  sizeof(screen));
            renderer->uploadBuffers(worker.get(), {}, nullptr, nullptr, workload->outputBuffers);
            renderer->recordPair(worker.get(), 0);
            renderer->waitForUploaders();
        }
        const std::vector<uint32_t> guarded =
            readBack<uint32_t>(workload->outputBuffers.testZIndexBuffer.buffer.get(), 3 * count);
        for (uint32_t vertex = 0; vertex < count; vertex++) {
            SCOPED_TRACE(vertex);
            for (uint32_t i = 0; i < 3; i++) {
                const uint32_t kept = (6 * vertex + 3 + i + 1) % count;
                const bool collapsed = wider ? vertices[vertex].collapsedWider : vertices[vertex].collapsed;
                EXPECT_EQ(guarded[3 * vertex + i], depthDrawn && collapsed ? vertex : kept);
            }
        }
    }
}

} // namespace
