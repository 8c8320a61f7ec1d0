// The validation plumbing itself: misuse must reach the message callback,
// otherwise every clean GPU test would prove nothing.
#include <functional>
#include <tuple>

#include "gpu_fixture.h"

namespace {

using namespace rhi;
using rhitest::GpuTest;

// Adds nothing to the fixture. Its TearDown fails on leftover messages, so each test here also
// checks that what it did not take from the log was never reported.
class ValidationTest : public GpuTest {};

TEST_F(ValidationTest, DrawWithoutPipelineIsReported) {
    auto target = device->createTexture(RenderTextureDesc::ColorTarget(4, 4, RenderFormat::R8G8B8A8_UNORM));
    auto framebuffer = device->createFramebuffer({{target.get()}});
    ASSERT_TRUE(target && framebuffer);
    list->begin();
    list->barriers(RenderBarrierStage::GRAPHICS, RenderTextureBarrier::Layout(target.get(), RenderTextureLayout::COLOR_WRITE));
    list->setFramebuffer(framebuffer.get());
    // No setPipeline came before this draw, which is the misuse being tested.
    list->drawInstanced(3, 1, 0, 0); // recorded only, never submitted
    list->end();
    // Taking the messages also empties the log; left there, they would fail the test in TearDown.
    EXPECT_FALSE(log.take().empty());
}

TEST_F(ValidationTest, DescriptorIndexOutsideTheSetIsRefused) {
    RenderDescriptorSetBuilder builder;
    builder.begin();
    // Two textures get the indices 0 and 1, so 2 is the first index outside the set. The 3 passed
    // here does not shift them.
    builder.addTexture(3, 2);
    builder.end();
    auto set = device->createDescriptorSet(builder.getDesc());
    auto texture = device->createTexture(RenderTextureDesc::Texture2D(4, 4, 1, RenderFormat::R8G8B8A8_UNORM));
    ASSERT_TRUE(set && texture);
    testing::internal::CaptureStderr();
    set->setTexture(2, texture.get(), RenderTextureLayout::SHADER_READ);
    // Matches only the start of the message, so the rest of its wording may change.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[rhi] descriptor index 2"), std::string::npos);
}

// Without descriptor indexing a boundless range becomes a fixed array of its
// runtime size: every index below it is writable, the next is not.
TEST_F(ValidationTest, BoundlessRangeTakesItsRuntimeSize) {
    RenderDescriptorSetBuilder builder;
    builder.begin();
    builder.addConstantBuffer(0);
    // The constant buffer holds index 0, so the textures start at 1.
    const uint32_t first = builder.addTexture(1, 1);
    // The last range, added with one texture, is given 100 places: indices 1 to 100.
    builder.end(true, 100);
    auto set = device->createDescriptorSet(builder.getDesc());
    auto texture = device->createTexture(RenderTextureDesc::Texture2D(4, 4, 1, RenderFormat::R8G8B8A8_UNORM));
    auto view = texture->createTextureView(RenderTextureViewDesc::Texture2D());
    ASSERT_TRUE(set && texture && view);
    EXPECT_EQ(first, 1u);
    testing::internal::CaptureStderr();
    // 1 + 99 = 100 is the last index of the range, and an empty stderr shows that the write was
    // accepted.
    set->setTexture(first + 99, texture.get(), RenderTextureLayout::SHADER_READ, view.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    // 1 + 100 = 101 is one past the end.
    set->setTexture(first + 100, texture.get(), RenderTextureLayout::SHADER_READ, view.get());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[rhi] descriptor index 101"), std::string::npos);
}

// The mirror-once address mode is an optional device feature: a device that
// reports it must have it switched on.
TEST_F(ValidationTest, AMirrorOnceSamplerIsValidWhereTheDeviceReportsIt) {
    if (!device->getCapabilities().samplerMirrorClampToEdge) GTEST_SKIP() << "the device cannot mirror once";
    RenderSamplerDesc desc;
    // Set on all three axes, so none keeps its default mode.
    desc.addressU = desc.addressV = desc.addressW = RenderTextureAddressMode::MIRROR_ONCE;
    EXPECT_NE(device->createSampler(desc), nullptr);
    // A sampler can be created and still break a rule, so the log is checked as well as the
    // pointer.
    EXPECT_TRUE(log.take().empty());
}

// Descriptions the kit cannot honour come back empty, or change nothing,
// with a line that says what was wrong.
TEST_F(ValidationTest, MisusedShadersPipelinesAndDescriptorsAreRefusedWithAReason) {
    // Runs one misuse and returns what it wrote to stderr. Comparing the whole text means that
    // exactly one line must appear, with nothing before or after it.
    auto refusal = [](const std::function<void()>& misuse) {
        testing::internal::CaptureStderr();
        misuse();
        return testing::internal::GetCapturedStderr();
    };
    const uint32_t words[2] = {0x07230203, 0};
    // Each row spoils one thing: 6 bytes is not a whole number of 4-byte words, DXIL is the wrong
    // format, then the data is null, and last the size is 0.
    for (const auto& [data, size, format] : {std::tuple<const void*, uint64_t, RenderShaderFormat>{words, 6, RenderShaderFormat::SPIRV},
                                            {words, 8, RenderShaderFormat::DXIL}, {nullptr, 8, RenderShaderFormat::SPIRV},
                                            {words, 0, RenderShaderFormat::SPIRV}}) {
        std::unique_ptr<RenderShader> shader;
        EXPECT_EQ(refusal([&] { shader = device->createShader(data, size, "main", format); }),
                  "[rhi] shader code is not SPIR-V\n") << size << " bytes";
        EXPECT_EQ(shader, nullptr);
    }

    RenderPipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    layoutBuilder.end();
    auto layout = device->createPipelineLayout(layoutBuilder.getDesc());
    auto vertexShader = loadShader("fullscreen.vert", "VSMain");
    ASSERT_TRUE(layout && vertexShader);
    // The starting point for the bad descriptions: each copy below changes a single field, so a
    // refusal can be traced to that field.
    RenderGraphicsPipelineDesc complete;
    complete.pipelineLayout = layout.get();
    complete.vertexShader = vertexShader.get();
    RenderGraphicsPipelineDesc noLayout = complete, noVertexShader = complete, geometry = complete, tooMany = complete;
    noLayout.pipelineLayout = nullptr;
    noVertexShader.vertexShader = nullptr;
    // The shader's real stage does not matter here; a geometry shader being set at all is what
    // gets refused.
    geometry.geometryShader = vertexShader.get();
    // One more than the limit, the smallest count that is too large.
    tooMany.renderTargetCount = RenderGraphicsPipelineDesc::MaxRenderTargets + 1;
    for (const RenderGraphicsPipelineDesc* desc : {&noLayout, &noVertexShader, &geometry, &tooMany}) {
        std::unique_ptr<RenderPipeline> pipeline;
        EXPECT_EQ(refusal([&] { pipeline = device->createGraphicsPipeline(*desc); }),
                  "[rhi] graphics pipeline description is incomplete\n");
        EXPECT_EQ(pipeline, nullptr);
    }

    RenderDescriptorSetBuilder builder;
    builder.begin();
    // Each call adds one descriptor, so the three indices are 0, 1 and 2. The messages below spell
    // out 1 and 2, so a change in the order of these calls must change them too.
    const uint32_t texel = builder.addFormattedBuffer(0);
    const uint32_t texture = builder.addTexture(1);
    const uint32_t constants = builder.addConstantBuffer(2);
    builder.end();
    auto set = device->createDescriptorSet(builder.getDesc());
    auto buffer = device->createBuffer(RenderBufferDesc::UploadBuffer(256));
    auto image = device->createTexture(RenderTextureDesc::Texture2D(4, 4, 1, RenderFormat::R8G8B8A8_UNORM));
    ASSERT_TRUE(set && buffer && image);
    // The index does hold a buffer, but setBuffer is called without the view that a formatted
    // range needs.
    EXPECT_EQ(refusal([&] { set->setBuffer(texel, buffer.get()); }), "[rhi] a formatted buffer range needs a formatted view\n");
    EXPECT_EQ(refusal([&] { set->setBuffer(texture, buffer.get()); }), "[rhi] descriptor index 1 does not hold a buffer\n");
    EXPECT_EQ(refusal([&] { set->setTexture(constants, image.get(), RenderTextureLayout::SHADER_READ); }),
              "[rhi] descriptor index 2 does not hold a texture\n");
    // The refusals happen before any Vulkan call that the layer would object to, and the objects
    // created along the way are valid too.
    EXPECT_TRUE(log.take().empty()) << "nothing refused reached the device";
}

} // namespace
