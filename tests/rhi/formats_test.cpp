// Format ids are stable numbers other tables index by; sizes follow them.
#include <gtest/gtest.h>

#include "rhi/types.h"

namespace {

using rhi::RenderFormat;

TEST(RenderFormatTest, IdsAndSizesOfEachFamily) {
    const struct {
        RenderFormat format;
        // Literal ids make the test fail when an enumerator is inserted or moved, which would
        // shift the numbers that follow it.
        uint32_t id;
        // Bytes for one texel, or for one 4x4 block in the BC formats: a BC1 or BC4 block takes 8
        // bytes, a BC5 or BC7 block 16.
        uint32_t size;
        const char* name;
    } cases[] = {
        {RenderFormat::UNKNOWN, 0, 0, "UNKNOWN"},
        {RenderFormat::R32G32B32A32_FLOAT, 2, 16, "R32G32B32A32_FLOAT"},
        {RenderFormat::R32G32B32_FLOAT, 6, 12, "R32G32B32_FLOAT"},
        {RenderFormat::R16G16B16A16_UNORM, 11, 8, "R16G16B16A16_UNORM"},
        {RenderFormat::R32G32_SINT, 18, 8, "R32G32_SINT"},
        {RenderFormat::R8G8B8A8_UNORM, 20, 4, "R8G8B8A8_UNORM"},
        {RenderFormat::B8G8R8A8_UNORM, 24, 4, "B8G8R8A8_UNORM"},
        {RenderFormat::D32_FLOAT, 32, 4, "D32_FLOAT"},
        {RenderFormat::R32G8X24_TYPELESS, 33, 8, "R32G8X24_TYPELESS"},
        {RenderFormat::R32_UINT, 35, 4, "R32_UINT"},
        {RenderFormat::D16_UNORM, 48, 2, "D16_UNORM"},
        {RenderFormat::R8_UINT, 51, 1, "R8_UINT"},
        {RenderFormat::BC1_UNORM, 55, 8, "BC1_UNORM"},
        {RenderFormat::BC4_SNORM, 65, 8, "BC4_SNORM"},
        {RenderFormat::BC5_TYPELESS, 66, 16, "BC5_TYPELESS"},
        {RenderFormat::BC7_UNORM_SRGB, 74, 16, "BC7_UNORM_SRGB"},
    };
    for (const auto& c : cases) {
        // Each row fails on the same source line, so the trace adds the format name to tell them
        // apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<uint32_t>(c.format), c.id);
        EXPECT_EQ(rhi::renderFormatSize(c.format), c.size);
        EXPECT_STREQ(rhi::renderFormatName(c.format), c.name);
    }
    // A value that matches no enumerator still gets a printable name, the same one as id 0.
    EXPECT_STREQ(rhi::renderFormatName(static_cast<RenderFormat>(999)), "UNKNOWN");
    EXPECT_TRUE(rhi::renderFormatIsBlockCompressed(RenderFormat::BC1_TYPELESS));
    EXPECT_FALSE(rhi::renderFormatIsBlockCompressed(RenderFormat::R8_SINT));
}

TEST(RenderBuilderTest, CountsDescriptorsAndPushConstantOffsets) {
    rhi::RenderDescriptorSetBuilder set;
    set.begin();
    EXPECT_EQ(set.addConstantBuffer(1), 0u);
    EXPECT_EQ(set.addTexture(2, 4), 1u);
    // The returned index counts descriptors, not calls: the constant buffer took 0 and the four
    // textures 1 to 4, so this one gets 5. The 9 passed in plays no part.
    EXPECT_EQ(set.addReadWriteStructuredBuffer(9), 5u);
    set.end(true, 64);
    // 1 + 4 + 1 = 6: the runtime size of 64 given to end() is not added to the count.
    EXPECT_EQ(set.descriptorCount(), 6u);
    EXPECT_TRUE(set.getDesc().lastRangeIsBoundless);

    rhi::RenderPipelineLayoutBuilder layout;
    layout.begin(true);
    layout.addPushConstant(0, 0, 16, rhi::RenderShaderStageFlag::VERTEX);
    layout.addPushConstant(1, 0, 8, rhi::RenderShaderStageFlag::PIXEL);
    layout.addDescriptorSet(set);
    layout.end();
    ASSERT_EQ(layout.getDesc().pushConstantRanges.size(), 2u);
    // Ranges are laid end to end, so the second starts after the 16 bytes of the first.
    EXPECT_EQ(layout.getDesc().pushConstantRanges[1].offset, 16u);
    EXPECT_TRUE(layout.getDesc().allowInputLayout);
}

} // namespace
