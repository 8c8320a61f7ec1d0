// Drawing into targets and reading the pixels back: clears, scissors,
// dual-source blending, a depth target sampled while bound read-only,
// texture uploads with padded rows, boxes copied between textures and
// buffers, the copies the kit refuses, resolves and timestamps.
#include <cstring>
#include <functional>

#include <volk.h>

#include "gpu_fixture.h"
#include "rhi/vulkan_native.h"

namespace {

using namespace rhi;
using rhitest::GpuTest;

// The targets are small enough to compare texel by texel. The two sizes differ, so swapping x and
// y in a copy, scissor or viewport changes the pixels.
constexpr uint32_t W = 8, H = 4;

// One R8G8B8A8 texel in memory order. Comparison is exact on all four channels with no tolerance,
// so the tests choose inputs whose 8-bit results are known.
struct Pixel {
    uint8_t r, g, b, a;
    bool operator==(const Pixel&) const = default;
    // Points into the Pixel itself, so the pointer is good only while that object lives. Calling
    // it on a temporary works when the copy happens within the same full expression.
    const uint8_t* bytes() const { return &r; }
};

// Lets a failed EXPECT_EQ show the channels. The casts to int are needed because a uint8_t would
// be streamed as a character.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

// Finds a texel in tightly packed rows of W texels, so it fits only images that are W wide. Texel
// (7, 3) starts at byte (3 * 8 + 7) * 4 = 124. The caller keeps x below W and y below H.
Pixel at(const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y) {
    const uint8_t* p = pixels.data() + (y * W + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// GoogleTest builds a new fixture object for each test, so no test sees the target another one
// drew into. The target starts with no defined contents or useful layout: a test moves it to the
// layout it needs and fills it before reading it back.
class DrawTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it must be checked
        // again here before the device is used.
        if (IsSkipped()) return;
        target = device->createTexture(RenderTextureDesc::ColorTarget(W, H, RenderFormat::R8G8B8A8_UNORM));
        // A fatal failure in SetUp keeps the test body from running, so the tests use target and
        // vertexShader without checking them again.
        ASSERT_TRUE(target);
        vertexShader = loadShader("fullscreen.vert", "VSMain");
        ASSERT_TRUE(vertexShader);
    }

    // Without these resets the two members would live until the fixture's destructor, which runs
    // after the base TearDown. They are released first, while the base fixture is still set up.
    void TearDown() override {
        target.reset();
        vertexShader.reset();
        GpuTest::TearDown();
    }

    std::unique_ptr<RenderTexture> target;
    // Used by the tests that draw three vertices with no vertex buffer; the textured quad loads
    // its own vertex shader.
    std::unique_ptr<RenderShader> vertexShader;
};

// Clears the whole target to blue, then draws through a scissor over the left half, so one image
// shows both the blend result and the untouched clear. The same list also checks timestamps and
// the work counters.
TEST_F(DrawTest, DualSourceBlendOverClearedTargetInsideScissor) {
    ASSERT_TRUE(device->getCapabilities().dualSourceBlending);
    RenderPipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    // 32 bytes hold the eight floats of params: four for the colour and four for the blend factor.
    layoutBuilder.addPushConstant(0, 0, 32, RenderShaderStageFlag::PIXEL);
    layoutBuilder.end();
    auto layout = device->createPipelineLayout(layoutBuilder.getDesc());
    auto pixelShader = loadShader("dual_source.frag", "PSMain");
    ASSERT_TRUE(layout && pixelShader);

    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.vertexShader = vertexShader.get();
    desc.pixelShader = pixelShader.get();
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    // The SRC1 factors come from the pixel shader's second output, which gives each channel its
    // own weight. This needs the dualSourceBlending capability asserted at the top of the test.
    desc.renderTargetBlend[0] = {true, RenderBlend::SRC1_COLOR, RenderBlend::INV_SRC1_COLOR, RenderBlendOperation::ADD,
                                 RenderBlend::SRC1_ALPHA, RenderBlend::INV_SRC1_ALPHA, RenderBlendOperation::ADD,
                                 RenderColorWriteEnable::ALL};
    auto pipeline = device->createGraphicsPipeline(desc);
    ASSERT_TRUE(pipeline);
    auto framebuffer = device->createFramebuffer({{target.get()}});
    ASSERT_TRUE(framebuffer);
    EXPECT_EQ(framebuffer->getWidth(), W);

    // result = colour * factor + target * (1 - factor), per channel.
    const float params[8] = {1.0f, 1.0f, 0.0f, 1.0f, /* factor */ 1.0f, 0.2f, 0.0f, 0.0f};
    auto timestamps = device->createQueryPool(2);
    ASSERT_TRUE(timestamps);
    // The counters run for the whole process, so only differences from this snapshot mean
    // anything. It is taken after all objects are created, which keeps the setup out of the
    // numbers.
    const VulkanWorkCounts countsBefore = vulkanWorkCounts();
    list->begin();
    // Vulkan requires a query to be reset before it is written, and the reset must be recorded
    // outside a rendering pass, so it comes before the framebuffer is used.
    list->resetQueryPool(timestamps.get(), 0, 2);
    list->writeTimestamp(timestamps.get(), 0);
    // The clear and the draw both write the target as a colour attachment, so this one transition
    // serves both. It is also the single barrier the counter check expects.
    list->barriers(RenderBarrierStage::GRAPHICS, RenderTextureBarrier::Layout(target.get(), RenderTextureLayout::COLOR_WRITE));
    list->setFramebuffer(framebuffer.get());
    list->clearColor(0, {0.0f, 0.0f, 1.0f, 1.0f});
    list->setPipeline(pipeline.get());
    list->setGraphicsPipelineLayout(layout.get());
    list->setGraphicsPushConstants(0, params);
    list->setViewports(RenderViewport{0, 0, float(W), float(H)});
    // Limits the draw to columns 0 to 3. The right half must keep the clear colour, which shows
    // that the clear covered the full target and the draw did not.
    list->setScissors(RenderRect{0, 0, W / 2, H});
    // No vertex buffer is bound, so the vertex shader has to make its three positions without
    // vertex input.
    list->drawInstanced(3, 1, 0, 0);
    list->writeTimestamp(timestamps.get(), 1);
    list->end();
    executeAndWait(list.get());
    timestamps->queryResults();
    // Equal values are accepted, because both timestamps can fall in the same tick of the GPU
    // clock.
    EXPECT_GE(timestamps->getResults()[1], timestamps->getResults()[0]);
    // The process's work counts: each call once, the clear and the draw in
    // one rendering pass.
    const VulkanWorkCounts counts = vulkanWorkCounts();
    EXPECT_EQ(counts.submits - countsBefore.submits, 1u);
    EXPECT_EQ(counts.waits - countsBefore.waits, 1u);
    EXPECT_EQ(counts.barriers - countsBefore.barriers, 1u);
    EXPECT_EQ(counts.renderingPasses - countsBefore.renderingPasses, 1u);
    EXPECT_EQ(counts.draws - countsBefore.draws, 1u);
    EXPECT_EQ(counts.timestamps - countsBefore.timestamps, 2u);
    EXPECT_EQ(counts.dispatches - countsBefore.dispatches, 0u);

    // The readback comes after the counters have been compared, so any work it does stays out of
    // the differences above.
    const auto pixels = readTexture(target.get());
    for (uint32_t y = 0; y < H; y++) {
        for (uint32_t x = 0; x < W; x++) {
            // Left half, with colour (1, 1, 0, 1), factor (1, 0.2, 0, 0) and blue below: red is 1
            // * 1 = 255, green is 1 * 0.2 = 51, blue is 0 * 0 + 1 * 1 = 255 and alpha is 1 * 0 + 1
            // * 1 = 255. A single factor for all channels could not give this result.
            const Pixel expected = x < W / 2 ? Pixel{255, 51, 255, 255} : Pixel{0, 0, 255, 255};
            EXPECT_EQ(at(pixels, x, y), expected) << "x " << x << " y " << y;
        }
    }
}

// Fills the depth target by a clear, then draws with the same texture bound both as the read-only
// depth attachment and as a shader resource. The colour output shows the depth value that the
// shader read.
TEST_F(DrawTest, DepthTargetSampledWhileBoundReadOnly) {
    auto depth = device->createTexture(RenderTextureDesc::DepthTarget(W, H, RenderFormat::D32_FLOAT));
    ASSERT_TRUE(depth);
    // Two framebuffers cover the same pair of textures and differ only in the last flag, which
    // marks depth as read-only. The depth clear needs the writable one, and the sampling draw
    // needs the other.
    auto writeFramebuffer = device->createFramebuffer({{target.get()}, depth.get(), false});
    auto readFramebuffer = device->createFramebuffer({{target.get()}, depth.get(), true});
    ASSERT_TRUE(writeFramebuffer && readFramebuffer);

    RenderDescriptorSetBuilder setBuilder;
    setBuilder.begin();
    // The builder returns the index to use with setTexture later, which is kept apart from the
    // binding number passed in.
    const uint32_t depthIndex = setBuilder.addTexture(0);
    setBuilder.end();
    auto set = device->createDescriptorSet(setBuilder.getDesc());
    RenderPipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    layoutBuilder.addDescriptorSet(setBuilder);
    layoutBuilder.end();
    auto layout = device->createPipelineLayout(layoutBuilder.getDesc());
    auto pixelShader = loadShader("depth_read.frag", "PSMain");
    ASSERT_TRUE(set && layout && pixelShader);
    // The descriptor names the layout the texture will have when the draw runs, not the one it has
    // now. It has to agree with the DEPTH_READ barrier recorded before the draw.
    set->setTexture(depthIndex, depth.get(), RenderTextureLayout::DEPTH_READ);

    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.vertexShader = vertexShader.get();
    desc.pixelShader = pixelShader.get();
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    desc.depthTargetFormat = RenderFormat::D32_FLOAT;
    desc.depthEnabled = true;
    // ALWAYS lets every fragment through whatever depth it has, so the result depends only on the
    // sampled value and not on the triangle's own depth.
    desc.depthFunction = RenderComparisonFunction::ALWAYS;
    // Depth writes must be off, since the attachment is in a read-only layout during this draw and
    // the shader reads the same texels.
    desc.depthWriteEnabled = false;
    auto pipeline = device->createGraphicsPipeline(desc);
    ASSERT_TRUE(pipeline);

    const RenderTextureBarrier toWrite[] = {RenderTextureBarrier::Layout(target.get(), RenderTextureLayout::COLOR_WRITE),
                                            RenderTextureBarrier::Layout(depth.get(), RenderTextureLayout::DEPTH_WRITE)};
    list->begin();
    list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, toWrite, 2);
    list->setFramebuffer(writeFramebuffer.get());
    list->clearColor(0, {0, 0, 0, 1});
    list->clearDepth(true, 0.25f);
    // Ends the depth writes of the clear and makes them visible before depth is tested and
    // sampled. It must sit between the clear and the draw, together with the change of
    // framebuffer.
    list->barriers(RenderBarrierStage::GRAPHICS, RenderTextureBarrier::Layout(depth.get(), RenderTextureLayout::DEPTH_READ));
    list->setFramebuffer(readFramebuffer.get());
    list->setPipeline(pipeline.get());
    list->setGraphicsPipelineLayout(layout.get());
    list->setGraphicsDescriptorSet(set.get(), 0);
    list->setViewports(RenderViewport{0, 0, float(W), float(H)});
    list->setScissors(RenderRect{0, 0, W, H});
    list->drawInstanced(3, 1, 0, 0);
    list->end();
    executeAndWait(list.get());

    const auto pixels = readTexture(target.get());
    EXPECT_EQ(at(pixels, 0, 0), (Pixel{64, 0, 0, 255})); // 0.25 of 255, rounded
    EXPECT_EQ(at(pixels, W - 1, H - 1), (Pixel{64, 0, 0, 255}));
}

// Rows of 10 texels (40 bytes) are staged 256 bytes apart; the copy must
// take the row width and not the texture width.
TEST_F(DrawTest, TextureUploadFromPaddedRowsAndCopyBack) {
    // A row holds 10 * 4 = 40 bytes of texels and is followed by 216 bytes of padding.
    constexpr uint32_t tw = 10, th = 3, pitch = 256;
    auto texture = device->createTexture(RenderTextureDesc::Texture2D(tw, th, 1, RenderFormat::R8G8B8A8_UNORM));
    auto staging = device->createBuffer(RenderBufferDesc::UploadBuffer(pitch * th));
    auto readback = device->createBuffer(RenderBufferDesc::ReadbackBuffer(pitch * th));
    ASSERT_TRUE(texture && staging && readback);
    auto* bytes = static_cast<uint8_t*>(staging->map());
    // Because 251 does not divide the pitch, each row starts with a different value: 0, then 256 %
    // 251 = 5, then 512 % 251 = 10. A copy that took rows as tightly packed would find 40 at the
    // start of row 1 instead of 5.
    for (uint32_t i = 0; i < pitch * th; i++) bytes[i] = static_cast<uint8_t>(i % 251);
    staging->unmap();

    list->begin();
    list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier::Layout(texture.get(), RenderTextureLayout::COPY_DEST));
    // The destination comes first and the source second. The last footprint argument is the row
    // length in texels, so 256 bytes become 64.
    list->copyTextureRegion(RenderTextureCopyLocation::Subresource(texture.get()),
                            RenderTextureCopyLocation::PlacedFootprint(staging.get(), RenderFormat::R8G8B8A8_UNORM, tw, th, 1, pitch / 4));
    // The upload must be finished and visible before the texture is read, and the texture needs
    // the source layout for the second copy.
    list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier::Layout(texture.get(), RenderTextureLayout::COPY_SOURCE));
    list->copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(readback.get(), RenderFormat::R8G8B8A8_UNORM, tw, th, 1, pitch / 4),
                            RenderTextureCopyLocation::Subresource(texture.get()));
    list->end();
    executeAndWait(list.get());

    const auto* result = static_cast<const uint8_t*>(readback->map());
    for (uint32_t y = 0; y < th; y++) {
        // Only the 40 texel bytes of each row are compared. The copy does not write the padding in
        // the readback buffer, so nothing can be expected of it.
        for (uint32_t i = 0; i < tw * 4; i++) ASSERT_EQ(result[y * pitch + i], (y * pitch + i) % 251) << "row " << y << " byte " << i;
    }
}

// A box of one texture copies into another at an offset, and a box of a
// texture reads back into a buffer. Texel (x, y) of the source holds
// (x, y, 7, 255); the destination starts zeroed.
TEST_F(DrawTest, TextureBoxesCopyToTexturesAndBuffers) {
    constexpr uint32_t tw = 10, th = 3, pitch = 256;
    auto source = device->createTexture(RenderTextureDesc::Texture2D(tw, th, 1, RenderFormat::R8G8B8A8_UNORM));
    auto copy = device->createTexture(RenderTextureDesc::Texture2D(W, H, 1, RenderFormat::R8G8B8A8_UNORM));
    // The buffer holds two images of up to H rows each: the source pattern from byte 0 and a block
    // of zeros from byte pitch * H = 1024.
    auto staging = device->createBuffer(RenderBufferDesc::UploadBuffer(pitch * 2 * H));
    auto readback = device->createBuffer(RenderBufferDesc::ReadbackBuffer(pitch * th));
    ASSERT_TRUE(source && copy && staging && readback);
    auto* bytes = static_cast<uint8_t*>(staging->map());
    // The second half stays zero and later clears the destination texture; the pattern below
    // touches only the first three rows.
    std::memset(bytes, 0, pitch * 2 * H);
    for (uint32_t y = 0; y < th; y++) {
        // Each texel stores its own coordinates, so a wrong offset shows up in the failure message
        // as the place the texel really came from.
        for (uint32_t x = 0; x < tw; x++) std::memcpy(bytes + y * pitch + x * 4, (Pixel{uint8_t(x), uint8_t(y), 7, 255}).bytes(), 4);
    }
    staging->unmap();
    // The right, bottom and back edges are exclusive: 6 - 2 = 4 texels wide, 3 - 1 = 2 high and 1
    // deep.
    const RenderBox box{2, 1, 0, 6, 3, 1};  // x 2..5, y 1..2

    list->begin();
    list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier::Layout(source.get(), RenderTextureLayout::COPY_DEST));
    list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier::Layout(copy.get(), RenderTextureLayout::COPY_DEST));
    list->copyTextureRegion(RenderTextureCopyLocation::Subresource(source.get()),
                            RenderTextureCopyLocation::PlacedFootprint(staging.get(), RenderFormat::R8G8B8A8_UNORM, tw, th, 1, pitch / 4));
    // A new texture has no defined contents, so zeros are uploaded to give the texels outside the
    // copied box a known value.
    list->copyTextureRegion(RenderTextureCopyLocation::Subresource(copy.get()),
                            RenderTextureCopyLocation::PlacedFootprint(staging.get(), RenderFormat::R8G8B8A8_UNORM, W, H, 1, pitch / 4,
                                                                      pitch * H));
    list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier::Layout(source.get(), RenderTextureLayout::COPY_SOURCE));
    list->copyTextureRegion(RenderTextureCopyLocation::Subresource(copy.get()), RenderTextureCopyLocation::Subresource(source.get()),
                            1, 0, 0, &box);
    // The footprint has the size of the box, 4 by 2, and not that of the texture, while its rows
    // still lie 256 bytes apart.
    list->copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(readback.get(), RenderFormat::R8G8B8A8_UNORM, 4, 2, 1, pitch / 4),
                            RenderTextureCopyLocation::Subresource(source.get()), 0, 0, 0, &box);
    list->end();
    executeAndWait(list.get());

    const std::vector<uint8_t> copied = readTexture(copy.get());
    for (uint32_t y = 0; y < H; y++) {
        for (uint32_t x = 0; x < W; x++) {
            // The box is placed at (1, 0), so it fills columns 1 to 4 of rows 0 and 1. Destination
            // texel (1, 0) comes from source texel (2, 1), which is why both coordinates are one
            // higher in the expected value.
            const bool inside = x >= 1 && x < 5 && y < 2;
            const Pixel want = inside ? Pixel{uint8_t(x + 1), uint8_t(y + 1), 7, 255} : Pixel{0, 0, 0, 0};
            ASSERT_EQ(at(copied, x, y), want) << "copy texel " << x << ", " << y;
        }
    }
    const auto* read = static_cast<const uint8_t*>(readback->map());
    for (uint32_t y = 0; y < 2; y++) {
        for (uint32_t x = 0; x < 4; x++) {
            const uint8_t* p = read + y * pitch + x * 4;
            // The buffer starts at the box corner, not at the texture origin: its first texel is
            // source texel (2, 1) and its last, at (3, 1), is source texel (5, 2).
            ASSERT_EQ((Pixel{p[0], p[1], p[2], p[3]}), (Pixel{uint8_t(x + 2), uint8_t(y + 1), 7, 255})) << "read texel " << x << ", " << y;
        }
    }
    readback->unmap();
}

// Copies the kit cannot express are refused with their reason, and push
// constants need a layout that holds their range.
TEST_F(DrawTest, CopiesAndPushConstantsItCannotRecordAreRefused) {
    auto texture = device->createTexture(RenderTextureDesc::Texture2D(4, 4, 1, RenderFormat::R8G8B8A8_UNORM));
    auto staging = device->createBuffer(RenderBufferDesc::UploadBuffer(256 * 4));
    // A second buffer gives the buffer-to-buffer case distinct ends, so the kinds of the two
    // locations are the only thing it tests.
    auto other = device->createBuffer(RenderBufferDesc::UploadBuffer(256 * 4));
    ASSERT_TRUE(texture && staging && other);
    const RenderBox box{0, 0, 0, 2, 2, 1};
    const uint32_t constants[4] = {};
    // Records one call in a fresh begin and end and returns what it wrote to stderr. The capture
    // spans only the call itself, and the callers compare the full text, so an extra message fails
    // the test as surely as a missing one. The list is never submitted.
    auto refusal = [&](const std::function<void()>& record) {
        list->begin();
        testing::internal::CaptureStderr();
        record();
        const std::string said = testing::internal::GetCapturedStderr();
        list->end();
        return said;
    };
    // The source is a buffer footprint here, and a box is accepted only when the source is a
    // texture, as in the box copy test.
    EXPECT_EQ(refusal([&] {
                  list->copyTextureRegion(RenderTextureCopyLocation::Subresource(texture.get()),
                                          RenderTextureCopyLocation::PlacedFootprint(staging.get(), RenderFormat::R8G8B8A8_UNORM, 4, 4,
                                                                                    1, 64),
                                          0, 0, 0, &box);
              }),
              "[rhi] a source box is not taken for copies from buffers\n");
    EXPECT_EQ(refusal([&] {
                  list->copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(other.get(), RenderFormat::R8G8B8A8_UNORM, 4, 4, 1, 64),
                                          RenderTextureCopyLocation::PlacedFootprint(staging.get(), RenderFormat::R8G8B8A8_UNORM, 4, 4,
                                                                                    1, 64));
              }),
              "[rhi] a region copy needs a texture on at least one side\n");
    // No pipeline layout has been set on the list at this point, so even range 0 does not exist.
    EXPECT_EQ(refusal([&] { list->setGraphicsPushConstants(0, constants); }),
              "[rhi] push constants without a layout holding range 0\n");
    RenderPipelineLayoutBuilder builder;
    builder.begin();
    // Declares a single 16-byte range, which gets index 0. The next call asks for index 1, so a
    // layout is present but the range is not.
    builder.addPushConstant(0, 0, sizeof constants, RenderShaderStageFlag::COMPUTE);
    builder.end();
    auto layout = device->createPipelineLayout(builder.getDesc());
    ASSERT_TRUE(layout);
    EXPECT_EQ(refusal([&] {
                  list->setComputePipelineLayout(layout.get());
                  list->setComputePushConstants(1, constants);
              }),
              "[rhi] push constants without a layout holding range 1\n");
    EXPECT_TRUE(log.take().empty()) << "nothing refused reached the device";
}

// Clears a four-sample target to red with a green corner, then resolves it once as a whole and
// once as a small region moved elsewhere, so both forms of resolve show in one image.
TEST_F(DrawTest, MultisampledClearResolvesWholeAndRegion) {
    // The result is a bit mask of sample counts, so support for four samples is tested with a
    // bitwise and.
    const uint32_t counts = device->getSampleCountsSupported(RenderFormat::R8G8B8A8_UNORM);
    ASSERT_TRUE(counts & RenderSampleCount::COUNT_4);
    RenderMultisampling ms;
    ms.sampleCount = 4;
    auto msaa = device->createTexture(RenderTextureDesc::ColorTarget(W, H, RenderFormat::R8G8B8A8_UNORM, ms));
    auto framebuffer = device->createFramebuffer({{msaa.get()}});
    ASSERT_TRUE(msaa && framebuffer);

    list->begin();
    list->barriers(RenderBarrierStage::GRAPHICS, RenderTextureBarrier::Layout(msaa.get(), RenderTextureLayout::COLOR_WRITE));
    list->setFramebuffer(framebuffer.get());
    list->clearColor(0, {1.0f, 0.0f, 0.0f, 1.0f});
    const RenderRect corner{0, 0, 2, 2};
    // The rectangle limits this clear to the texels (0, 0) to (1, 1); the rest keeps the red of
    // the full clear before it.
    list->clearColor(0, {0.0f, 1.0f, 0.0f, 1.0f}, &corner, 1);
    // A resolve reads one image and writes the other, so both change layout, in one barrier call.
    const RenderTextureBarrier toResolve[] = {RenderTextureBarrier::Layout(msaa.get(), RenderTextureLayout::RESOLVE_SOURCE),
                                              RenderTextureBarrier::Layout(target.get(), RenderTextureLayout::RESOLVE_DEST)};
    list->barriers(RenderBarrierStage::COPY, nullptr, 0, toResolve, 2);
    list->resolveTexture(target.get(), msaa.get());
    const RenderRect greenCorner{0, 0, 2, 2};
    // Takes the green 2 by 2 corner of the source and puts it at (6, 2). That covers columns 6 to
    // 7 and rows 2 to 3, ending exactly at the target's bottom-right texel.
    list->resolveTextureRegion(target.get(), 6, 2, msaa.get(), &greenCorner);
    list->end();
    executeAndWait(list.get());

    const auto pixels = readTexture(target.get());
    // Both clears cover whole texels, so all samples of a texel are equal and averaging them gives
    // exact colours. The checked points lie on both sides of the edges: (1, 1) is the last green
    // texel of the corner and (2, 0) is the first red one beside it.
    EXPECT_EQ(at(pixels, 0, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(pixels, 1, 1), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(pixels, 2, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(pixels, 5, 3), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(pixels, 6, 2), (Pixel{0, 255, 0, 255})); // the region resolve
    EXPECT_EQ(at(pixels, W - 1, H - 1), (Pixel{0, 255, 0, 255}));
}

// Indexed geometry from offsets inside shared vertex and index buffers, a
// sampler fixed in the set layout and a texture in a second set: a quad over
// the top-left quarter in pixel coordinates.
TEST_F(DrawTest, IndexedTexturedQuadWithImmutableSampler) {
    struct Vertex {
        float x, y;
        uint8_t rgba[4];
        float u, v;
    };
    // The offsets 0, 8 and 12 in the input elements and the slot stride rely on this layout: 8
    // bytes of position, 4 of colour and 8 of texture coordinates, with no padding.
    static_assert(sizeof(Vertex) == 20);
    auto sampler = device->createSampler({});
    ASSERT_TRUE(sampler);
    RenderDescriptorSetBuilder samplerSet, textureSet;
    samplerSet.begin();
    // An immutable sampler is part of the set layout, so the sampler has to outlive what is built
    // from it. It is declared before the layout and the sets, and locals are destroyed in reverse
    // order.
    samplerSet.addImmutableSampler(1, sampler.get());
    samplerSet.end();
    textureSet.begin();
    const uint32_t textureSlot = textureSet.addTexture(2);
    textureSet.end();
    RenderPipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin(true);
    // 72 bytes hold the 18 floats of pushed: a 4 by 4 matrix and a two-component translation.
    layoutBuilder.addPushConstant(0, 0, 72, RenderShaderStageFlag::VERTEX);
    layoutBuilder.addDescriptorSet(samplerSet);
    layoutBuilder.addDescriptorSet(textureSet);
    layoutBuilder.end();
    auto layout = device->createPipelineLayout(layoutBuilder.getDesc());
    // This set is never written after creation, since its only binding is the sampler already
    // fixed in the layout. Only set1 needs a setTexture call.
    auto set0 = device->createDescriptorSet(samplerSet.getDesc());
    auto set1 = device->createDescriptorSet(textureSet.getDesc());
    auto vs = loadShader("textured.vert", "VSMain");
    auto ps = loadShader("textured.frag", "PSMain");
    ASSERT_TRUE(layout && set0 && set1 && vs && ps);

    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.vertexShader = vs.get();
    desc.pixelShader = ps.get();
    desc.inputSlots = {{0, sizeof(Vertex)}};
    // The third number of each element is its shader location and the last is its byte offset in
    // Vertex. The UNORM format turns the colour bytes into 0 to 1, so 255 arrives as 1.0.
    desc.inputElements = {{"POSITION", 0, 0, RenderFormat::R32G32_FLOAT, 0, 0},
                          {"COLOR", 0, 1, RenderFormat::R8G8B8A8_UNORM, 0, 8},
                          {"TEXCOORD", 0, 2, RenderFormat::R32G32_FLOAT, 0, 12}};
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    // The quad is opaque and the target is cleared to zero, so blending leaves the source colour
    // as it is: (200, 100, 50, 255).
    desc.renderTargetBlend[0] = RenderBlendDesc::AlphaBlend();
    auto pipeline = device->createGraphicsPipeline(desc);
    auto framebuffer = device->createFramebuffer({{target.get()}});
    ASSERT_TRUE(pipeline && framebuffer);

    // A 1x1 texture uploaded from a staging buffer.
    auto texture = device->createTexture(RenderTextureDesc::Texture2D(1, 1, 1, RenderFormat::R8G8B8A8_UNORM));
    auto staging = device->createBuffer(RenderBufferDesc::UploadBuffer(256));
    ASSERT_TRUE(texture && staging);
    const uint8_t texel[4] = {200, 100, 50, 255};
    std::memcpy(staging->map(), texel, 4);
    staging->unmap();
    set1->setTexture(textureSlot, texture.get(), RenderTextureLayout::SHADER_READ);

    // Geometry placed after unrelated bytes, so the views' offsets matter.
    const Vertex quad[4] = {{0, 0, {255, 255, 255, 255}, 0, 0}, {4, 0, {255, 255, 255, 255}, 1, 0},
                            {4, 2, {255, 255, 255, 255}, 1, 1}, {0, 2, {255, 255, 255, 255}, 0, 1}};
    // Two triangles share the diagonal from vertex 0 to vertex 2 and together cover the quad
    // without overlap.
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    auto vertices = device->createBuffer(RenderBufferDesc::UploadBuffer(1024, RenderBufferFlag::VERTEX));
    auto indexBuffer = device->createBuffer(RenderBufferDesc::UploadBuffer(1024, RenderBufferFlag::INDEX));
    ASSERT_TRUE(vertices && indexBuffer);
    // The byte offsets 200 and 64 must match those given to the buffer views below. A view that
    // ignored its offset would read from the start of the buffer instead of the geometry.
    std::memcpy(static_cast<uint8_t*>(vertices->map()) + 200, quad, sizeof quad);
    std::memcpy(static_cast<uint8_t*>(indexBuffer->map()) + 64, indices, sizeof indices);

    // Orthographic projection to pixels, column-major, then translation.
    float pushed[18] = {2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 1e-4f, 0, -1, 1, 0, 1, 0, 0};
    list->begin();
    list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier::Layout(texture.get(), RenderTextureLayout::COPY_DEST));
    list->copyTextureRegion(RenderTextureCopyLocation::Subresource(texture.get()),
                            RenderTextureCopyLocation::PlacedFootprint(staging.get(), RenderFormat::R8G8B8A8_UNORM, 1, 1, 1, 64));
    // The texture becomes readable by shaders once its upload is done, and the target becomes
    // writable, both in one call before any drawing.
    const RenderTextureBarrier toDraw[] = {RenderTextureBarrier::Layout(texture.get(), RenderTextureLayout::SHADER_READ),
                                           RenderTextureBarrier::Layout(target.get(), RenderTextureLayout::COLOR_WRITE)};
    list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, toDraw, 2);
    list->setFramebuffer(framebuffer.get());
    list->clearColor(0, {0, 0, 0, 0});
    list->setPipeline(pipeline.get());
    list->setGraphicsPipelineLayout(layout.get());
    list->setGraphicsDescriptorSet(set0.get(), 0);
    list->setGraphicsDescriptorSet(set1.get(), 1);
    // The matrix maps x = 4 to 4 * 0.25 - 1 = 0 and y = 2 to 2 * -0.5 + 1 = 0, so the quad reaches
    // from a corner of clip space to its centre. The translation is zero.
    list->setGraphicsPushConstants(0, pushed);
    list->setViewports(RenderViewport{0, 0, float(W), float(H)});
    list->setScissors(RenderRect{0, 0, W, H});
    const RenderVertexBufferView vertexView{vertices->at(200), sizeof quad};
    const RenderIndexBufferView indexView{indexBuffer->at(64), sizeof indices, RenderFormat::R32_UINT};
    // The slot descriptions are the ones the pipeline was built with, which keeps the stride used
    // for binding equal to the pipeline's.
    list->setVertexBuffers(0, &vertexView, 1, desc.inputSlots.data());
    list->setIndexBuffer(&indexView);
    // First index and vertex offset stay 0 because the views already start at the geometry.
    list->drawIndexedInstanced(6, 1, 0, 0, 0);
    list->end();
    executeAndWait(list.get());

    const auto pixels = readTexture(target.get());
    for (uint32_t y = 0; y < H; y++) {
        for (uint32_t x = 0; x < W; x++) {
            // The quad spans 0 to 4 by 0 to 2 in pixels, so it covers the centres of columns 0 to
            // 3 and rows 0 to 1.
            const Pixel expected = (x < 4 && y < 2) ? Pixel{200, 100, 50, 255} : Pixel{0, 0, 0, 0};
            EXPECT_EQ(at(pixels, x, y), expected) << "x " << x << " y " << y;
        }
    }
}

// Native commands recorded inside a render pass on a kit framebuffer, as a
// UI library with its own Vulkan pipelines does.
TEST_F(DrawTest, NativeRenderPassOnKitFramebuffer) {
    const VulkanNative native = vulkanNative(device.get());
    ASSERT_NE(native.device, VK_NULL_HANDLE);
    ASSERT_NE(native.queue, VK_NULL_HANDLE);
    ASSERT_NE(vulkanInstanceProcAddr(), nullptr);
    // Returned as a plain Vulkan handle with no owning object, so the test destroys it itself. Its
    // format must match the target's for it to be used with this framebuffer.
    VkRenderPass renderPass = createVulkanRenderPass(device.get(), RenderFormat::R8G8B8A8_UNORM);
    auto framebuffer = device->createFramebuffer({{target.get()}});
    ASSERT_NE(renderPass, VK_NULL_HANDLE);

    list->begin();
    list->barriers(RenderBarrierStage::GRAPHICS, RenderTextureBarrier::Layout(target.get(), RenderTextureLayout::COLOR_WRITE));
    list->setFramebuffer(framebuffer.get());
    list->clearColor(0, {1, 0, 0, 1}); // kit rendering is closed before the native pass
    beginVulkanRenderPass(list.get(), framebuffer.get(), renderPass);
    VkClearAttachment clear{VK_IMAGE_ASPECT_COLOR_BIT, 0, {}};
    clear.clearValue.color = {{0.0f, 1.0f, 0.0f, 1.0f}};
    // The rectangle is the left half of the target, followed by the first array layer and a layer
    // count of one.
    const VkClearRect rect{{{0, 0}, {W / 2, H}}, 0, 1};
    // Vulkan allows this command only inside a render pass, so it has to stay between the begin
    // and end calls around it.
    vkCmdClearAttachments(vulkanCommandBuffer(list.get()), 1, &clear, 1, &rect);
    endVulkanRenderPass(list.get());
    list->end();
    executeAndWait(list.get());
    // A render pass must not be destroyed while submitted commands still use it, so this follows
    // the wait.
    vkDestroyRenderPass(native.device, renderPass, nullptr);

    const auto pixels = readTexture(target.get());
    EXPECT_EQ(at(pixels, 0, 0), (Pixel{0, 255, 0, 255}));
    // The red comes from the kit's clear, so the native pass must load the existing contents and
    // not discard them when it begins.
    EXPECT_EQ(at(pixels, W - 1, 0), (Pixel{255, 0, 0, 255}));
}

// A compute pass reads a 1-D texture of unsigned bytes and writes a storage
// image in the general layout; a whole-texture copy then carries the result.
TEST_F(DrawTest, ComputeDecodesByteTextureIntoStorageImage) {
    constexpr uint32_t count = W * H;
    auto bytes = device->createTexture(RenderTextureDesc::Texture1D(count, 1, RenderFormat::R8_UINT));
    auto image = device->createTexture(RenderTextureDesc::Texture2D(W, H, 1, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::UNORDERED_ACCESS));
    auto copy = device->createTexture(RenderTextureDesc::Texture2D(W, H, 1, RenderFormat::R8G8B8A8_UNORM));
    auto staging = device->createBuffer(RenderBufferDesc::UploadBuffer(256));
    ASSERT_TRUE(bytes && image && copy && staging);
    auto* b = static_cast<uint8_t*>(staging->map());
    // The values pass 255 and wrap: index 28 gives 253 and index 29 gives 262 - 256 = 6. Since 9
    // is odd, the 32 values are all different, so a texel taken from the wrong index is noticed.
    for (uint32_t i = 0; i < count; i++) b[i] = static_cast<uint8_t>(i * 9 + 1);
    staging->unmap();

    RenderDescriptorSetBuilder setBuilder;
    setBuilder.begin();
    const uint32_t bytesIndex = setBuilder.addTexture(1);
    const uint32_t imageIndex = setBuilder.addReadWriteTexture(2);
    setBuilder.end();
    auto set = device->createDescriptorSet(setBuilder.getDesc());
    RenderPipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    // Eight bytes for the two unsigned integers in size, the width and height of the image.
    layoutBuilder.addPushConstant(0, 0, 8, RenderShaderStageFlag::COMPUTE);
    layoutBuilder.addDescriptorSet(setBuilder);
    layoutBuilder.end();
    auto layout = device->createPipelineLayout(layoutBuilder.getDesc());
    auto shader = loadShader("decode_bytes.comp", "CSMain");
    ASSERT_TRUE(set && layout && shader);
    RenderComputePipelineDesc pipelineDesc;
    pipelineDesc.pipelineLayout = layout.get();
    pipelineDesc.computeShader = shader.get();
    auto pipeline = device->createComputePipeline(pipelineDesc);
    ASSERT_TRUE(pipeline);
    set->setTexture(bytesIndex, bytes.get(), RenderTextureLayout::SHADER_READ);
    // Storage images are written in the general layout, so the descriptor names it, and the
    // barrier before the dispatch has to bring the image there.
    set->setTexture(imageIndex, image.get(), RenderTextureLayout::GENERAL);

    const uint32_t size[2] = {W, H};
    list->begin();
    list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier::Layout(bytes.get(), RenderTextureLayout::COPY_DEST));
    // The source is one row of 32 one-byte texels. Row length counts texels, so at one byte each
    // the 256 given here is also 256 bytes, the size of the staging buffer.
    list->copyTextureRegion(RenderTextureCopyLocation::Subresource(bytes.get()),
                            RenderTextureCopyLocation::PlacedFootprint(staging.get(), RenderFormat::R8_UINT, count, 1, 1, 256));
    // The byte texture goes from upload to shader reading. The storage image needs no upload
    // first, since the dispatch writes each texel that is checked.
    const RenderTextureBarrier toCompute[] = {RenderTextureBarrier::Layout(bytes.get(), RenderTextureLayout::SHADER_READ),
                                              RenderTextureBarrier::Layout(image.get(), RenderTextureLayout::GENERAL)};
    list->barriers(RenderBarrierStage::COMPUTE, nullptr, 0, toCompute, 2);
    list->setPipeline(pipeline.get());
    list->setComputePipelineLayout(layout.get());
    list->setComputePushConstants(0, size);
    list->setComputeDescriptorSet(set.get(), 0);
    // One workgroup call has to produce all 32 texels of the image.
    list->dispatch(1, 1, 1);
    // The shader's writes must be finished and visible before the copy reads them. The destination
    // is moved in the same call, as this is its first use.
    const RenderTextureBarrier toCopy[] = {RenderTextureBarrier::Layout(image.get(), RenderTextureLayout::COPY_SOURCE),
                                           RenderTextureBarrier::Layout(copy.get(), RenderTextureLayout::COPY_DEST)};
    list->barriers(RenderBarrierStage::COPY, nullptr, 0, toCopy, 2);
    list->copyTexture(copy.get(), image.get());
    list->end();
    executeAndWait(list.get());

    const auto pixels = readTexture(copy.get());
    for (uint32_t i = 0; i < count; i++) {
        const auto v = static_cast<uint8_t>(i * 9 + 1);
        // Texel i sits at column i % 8 and row i / 8, so the 1-D order fills the image row by row.
        // For i = 10, v is 91 and texel (2, 1) must be (91, 164, 0, 255).
        ASSERT_EQ(at(pixels, i % W, i / W), (Pixel{v, static_cast<uint8_t>(255 - v), 0, 255})) << "texel " << i;
    }
}

// Creation reports a texture it cannot make by returning null, which is why the other tests can
// check the results of createTexture with a plain ASSERT_TRUE.
TEST_F(DrawTest, UnsupportedTextureIsRefusedWithNull) {
    // Block-compressed formats cannot be render targets.
    EXPECT_EQ(device->createTexture(RenderTextureDesc::ColorTarget(W, H, RenderFormat::BC1_UNORM)), nullptr);
    // Here the usage is ordinary and the format is the reason: UNKNOWN names no texel layout to
    // create an image with.
    EXPECT_EQ(device->createTexture(RenderTextureDesc::Texture2D(W, H, 1, RenderFormat::UNKNOWN)), nullptr);
}

} // namespace
