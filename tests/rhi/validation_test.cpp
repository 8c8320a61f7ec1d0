// The validation plumbing itself: misuse must reach the message callback,
// otherwise every clean GPU test would prove nothing.
#include "gpu_fixture.h"

namespace {

using namespace rhi;
using rhitest::GpuTest;

class ValidationTest : public GpuTest {};

TEST_F(ValidationTest, DrawWithoutPipelineIsReported) {
    auto target = device->createTexture(RenderTextureDesc::ColorTarget(4, 4, RenderFormat::R8G8B8A8_UNORM));
    auto framebuffer = device->createFramebuffer({{target.get()}});
    ASSERT_TRUE(target && framebuffer);
    list->begin();
    list->barriers(RenderBarrierStage::GRAPHICS, RenderTextureBarrier::Layout(target.get(), RenderTextureLayout::COLOR_WRITE));
    list->setFramebuffer(framebuffer.get());
    list->drawInstanced(3, 1, 0, 0); // recorded only, never submitted
    list->end();
    EXPECT_FALSE(log.take().empty());
}

TEST_F(ValidationTest, DescriptorIndexOutsideTheSetIsRefused) {
    RenderDescriptorSetBuilder builder;
    builder.begin();
    builder.addTexture(3, 2);
    builder.end();
    auto set = device->createDescriptorSet(builder.getDesc());
    auto texture = device->createTexture(RenderTextureDesc::Texture2D(4, 4, 1, RenderFormat::R8G8B8A8_UNORM));
    ASSERT_TRUE(set && texture);
    testing::internal::CaptureStderr();
    set->setTexture(2, texture.get(), RenderTextureLayout::SHADER_READ);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[rhi] descriptor index 2"), std::string::npos);
}

// Without descriptor indexing a boundless range becomes a fixed array of its
// runtime size: every index below it is writable, the next is not.
TEST_F(ValidationTest, BoundlessRangeTakesItsRuntimeSize) {
    RenderDescriptorSetBuilder builder;
    builder.begin();
    builder.addConstantBuffer(0);
    const uint32_t first = builder.addTexture(1, 1);
    builder.end(true, 100);
    auto set = device->createDescriptorSet(builder.getDesc());
    auto texture = device->createTexture(RenderTextureDesc::Texture2D(4, 4, 1, RenderFormat::R8G8B8A8_UNORM));
    auto view = texture->createTextureView(RenderTextureViewDesc::Texture2D());
    ASSERT_TRUE(set && texture && view);
    EXPECT_EQ(first, 1u);
    testing::internal::CaptureStderr();
    set->setTexture(first + 99, texture.get(), RenderTextureLayout::SHADER_READ, view.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    set->setTexture(first + 100, texture.get(), RenderTextureLayout::SHADER_READ, view.get());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[rhi] descriptor index 101"), std::string::npos);
}

// The mirror-once address mode is an optional device feature: a device that
// reports it must have it switched on.
TEST_F(ValidationTest, AMirrorOnceSamplerIsValidWhereTheDeviceReportsIt) {
    if (!device->getCapabilities().samplerMirrorClampToEdge) GTEST_SKIP() << "the device cannot mirror once";
    RenderSamplerDesc desc;
    desc.addressU = desc.addressV = desc.addressW = RenderTextureAddressMode::MIRROR_ONCE;
    EXPECT_NE(device->createSampler(desc), nullptr);
    EXPECT_TRUE(log.take().empty());
}

} // namespace
