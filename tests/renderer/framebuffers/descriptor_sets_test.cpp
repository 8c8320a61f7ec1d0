// Descriptor-set classes: their binding layouts, the same layout with and
// without a device, live sets created without a validation message, and the
// texture-array limit that keeps raster pipeline layouts within the device.
#include <functional>

#include "gpu_fixture.h"
#include "prism/framebuffers/descriptor_sets.h"

namespace {

using namespace Prism;
using rhi::RenderDescriptorRangeType;

using Factory = std::function<std::unique_ptr<DescriptorSetHolder>(rhi::RenderDevice*)>;

// The bindings come in the order of the ranges, which need not be ascending: the raster common set
// has 68 between 6 and 7.
std::vector<uint32_t> bindings(const DescriptorSetHolder& set) {
    std::vector<uint32_t> result;
    for (const auto& range : set.getDesc().ranges) result.push_back(range.binding);
    return result;
}

std::vector<uint32_t> sequence(uint32_t first, uint32_t last) {
    std::vector<uint32_t> result;
    for (uint32_t b = first; b <= last; b++) result.push_back(b);
    return result;
}

// The order of the ranges counts, and immutable samplers are compared by pointer. Two sets
// therefore match only when they were built from the same sampler objects, not from equal
// descriptions.
bool sameLayout(const rhi::RenderDescriptorSetDesc& a, const rhi::RenderDescriptorSetDesc& b) {
    if (a.ranges.size() != b.ranges.size() || a.lastRangeIsBoundless != b.lastRangeIsBoundless ||
        a.boundlessRangeSize != b.boundlessRangeSize)
        return false;
    for (size_t i = 0; i < a.ranges.size(); i++) {
        const auto &x = a.ranges[i], &y = b.ranges[i];
        if (x.type != y.type || x.count != y.count || x.binding != y.binding || x.immutableSampler != y.immutableSampler)
            return false;
    }
    return true;
}

// The members checked below are positions in the set, not binding numbers. Binding 68 comes
// seventh and takes position 6, so from binding 7 on position and binding agree, until the missing
// acceleration structure at 26 moves the rest down by one: the texture at binding 67 has position
// 66.
TEST(DescriptorSets, RasterCommonSetLeavesOutTheAccelerationStructureWithoutRayTracing) {
    const RasterSamplers samplers{};
    const RasterCommonDescriptorSet plain(samplers, false, nullptr);
    const RasterCommonDescriptorSet traced(samplers, true, nullptr);

    std::vector<uint32_t> expected = {1, 2, 3, 4, 5, 6, 68};
    for (uint32_t b : sequence(7, 25)) expected.push_back(b);
    std::vector<uint32_t> withTracing = expected;
    withTracing.push_back(26);
    for (uint32_t b : sequence(27, 67)) expected.push_back(b), withTracing.push_back(b);
    EXPECT_EQ(bindings(plain), expected);
    EXPECT_EQ(bindings(traced), withTracing);
    EXPECT_EQ(traced.getDesc().ranges[26].type, RenderDescriptorRangeType::ACCELERATION_STRUCTURE);

    EXPECT_EQ(plain.FLNOPixelLightSets, 6u);
    EXPECT_EQ(plain.samplers.front(), 7u);
    EXPECT_EQ(plain.RtParams, 25u);
    // Without ray tracing the member stays 0, which is also the position of the range at binding
    // 1. The value alone does not tell that the structure is absent.
    EXPECT_EQ(plain.accelerationStructure, 0u);
    EXPECT_EQ(traced.accelerationStructure, 26u);
    // Everything after the acceleration structure sits one lower without it.
    EXPECT_EQ(plain.byteAddressBuffers.front(), 26u);
    EXPECT_EQ(traced.byteAddressBuffers.front(), 27u);
    EXPECT_EQ(plain.rayTracingImages.back(), 65u);
    EXPECT_EQ(plain.texture, 66u);
    EXPECT_EQ(traced.texture, 67u);
    EXPECT_EQ(plain.builder.descriptorCount(), 67u);
    EXPECT_FALSE(plain.getDesc().lastRangeIsBoundless);
}

// Provides the 18 samplers that the raster sets take, a factory for each descriptor-set class
// under test, and a pipeline layout built from the raster sets. The samplers are owned by
// ownedSamplers, while the samplers member only holds raw pointers to them.
class DescriptorSetsOnDevice : public rhitest::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // Without a device there is nothing to create samplers with, and both sampler members stay
        // empty.
        if (!device) return;
        // The nesting fixes the index: filter * 9 + u * 3 + v, with linear filtering first and the
        // modes in the order wrap, mirror, clamp. Nearest with mirror and clamp lands at 9 + 3 + 2
        // = 14, and index 0 is linear with wrap on both axes.
        for (int filter = 0; filter < 2; filter++) {
            for (auto u : {rhi::RenderTextureAddressMode::WRAP, rhi::RenderTextureAddressMode::MIRROR, rhi::RenderTextureAddressMode::CLAMP}) {
                for (auto v : {rhi::RenderTextureAddressMode::WRAP, rhi::RenderTextureAddressMode::MIRROR, rhi::RenderTextureAddressMode::CLAMP}) {
                    rhi::RenderSamplerDesc desc;
                    desc.minFilter = desc.magFilter = filter == 0 ? rhi::RenderFilter::LINEAR : rhi::RenderFilter::NEAREST;
                    desc.addressU = u;
                    desc.addressV = v;
                    ownedSamplers.push_back(device->createSampler(desc));
                    // The sampler was pushed just before, so the last index is size() - 1.
                    samplers[ownedSamplers.size() - 1] = ownedSamplers.back().get();
                }
            }
        }
    }
    // This leaves the pointers in samplers dangling, so it may run only after the last descriptor
    // set or layout of a test has been made.
    void releaseDeviceObjects() override { ownedSamplers.clear(); }

    // Each factory builds the same class with whatever device it is given, null included, so that
    // a test can compare the described and the live form. A new descriptor-set class is covered
    // only once it is added to this list.
    std::vector<Factory> factories() {
        // The lambdas capture copies of the pointers instead of the fixture, but the samplers
        // behind them must still be alive when a factory runs.
        const RasterSamplers list = samplers;
        const rhi::RenderSampler* viSampler = samplers[0];
        return {
            [list](rhi::RenderDevice* d) { return std::make_unique<RasterCommonDescriptorSet>(list, false, d); },
            [](rhi::RenderDevice* d) { return std::make_unique<TextureArrayDescriptorSet>(d, 16); },
            [](rhi::RenderDevice* d) { return std::make_unique<RasterFramebufferDescriptorSet>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<RSPProcessDescriptorSet>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<RSPModifyDescriptorSet>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<RSPWorldDescriptorSet>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<RSPVertexTestZDescriptorSet>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<RSPSmoothNormalDescriptorSet>(d); },
            [viSampler](rhi::RenderDevice* d) { return std::make_unique<VIRendererDescriptorSet>(viSampler, d); },
            [](rhi::RenderDevice* d) { return std::make_unique<TexturePoolUploadDescriptorSet>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<TexturePoolTextureDescriptorSet>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<FramebufferStorageDescriptorSetA>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<FramebufferStorageDescriptorSetB>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<FramebufferStorageDescriptorSetC>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<FramebufferStorageDescriptorSetD>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<RenderTargetCopyDescriptorSet>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<RenderTargetTextureDescriptorSet>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<RenderTargetDownsampleDescriptorSet>(d); },
            [](rhi::RenderDevice* d) { return std::make_unique<FramebufferOperationDescriptorSet>(d); },
        };
    }

    // The raster pipelines' layout: set 0, the texture array as sets 1 and
    // 2, the framebuffer set as set 3.
    std::unique_ptr<rhi::RenderPipelineLayout> rasterLayout(uint32_t arrayCapacity) {
        rhi::RenderPipelineLayoutBuilder builder;
        builder.begin(true);
        builder.addDescriptorSet(RasterCommonDescriptorSet(samplers, false, nullptr).getDesc());
        // Built without a device, the array keeps the requested capacity up to MaxTextures and is
        // not cut to the device's limit. That is what lets a test ask for a layout one texture
        // over the limit.
        const TextureArrayDescriptorSet array(nullptr, arrayCapacity);
        builder.addDescriptorSet(array.getDesc());
        builder.addDescriptorSet(array.getDesc());
        builder.addDescriptorSet(RasterFramebufferDescriptorSet(nullptr).getDesc());
        builder.end();
        return device->createPipelineLayout(builder.getDesc());
    }

    std::vector<std::unique_ptr<rhi::RenderSampler>> ownedSamplers;
    RasterSamplers samplers{};
};

TEST_F(DescriptorSetsOnDevice, EveryClassDescribesOneLayoutAndCreatesItsSet) {
    // The factories read the sampler list, so a short list has to stop the test before any set is
    // built.
    ASSERT_EQ(ownedSamplers.size(), 18u);
    const auto all = factories();
    for (size_t i = 0; i < all.size(); i++) {
        const auto described = all[i](nullptr);
        const auto live = all[i](device.get());
        EXPECT_EQ(described->get(), nullptr) << "class " << i;
        EXPECT_NE(live->get(), nullptr) << "class " << i;
        EXPECT_TRUE(sameLayout(described->getDesc(), live->getDesc())) << "class " << i;
    }
    // The log is read once after the loop, when the live sets are destroyed again, so messages
    // from creating and from destroying a set both fail here, without naming the class.
    EXPECT_TRUE(log.take().empty());
}

TEST_F(DescriptorSetsOnDevice, TextureArrayIsLimitedSoTheRasterLayoutFitsTheDevice) {
    const uint32_t limit = textureArrayCapacityLimit(device->getCapabilities());
    EXPECT_GT(limit, 0u);
    EXPECT_LE(limit, 128u);

    // Asking for the maximum gives the device's limit as capacity and boundless size, while the
    // count of the range itself stays at MaxTextures. The three sizes must not be taken for one
    // another.
    const TextureArrayDescriptorSet asked(device.get(), TextureArrayDescriptorSet::MaxTextures);
    EXPECT_EQ(asked.capacity, limit);
    EXPECT_EQ(asked.getDesc().boundlessRangeSize, limit);
    EXPECT_TRUE(asked.getDesc().lastRangeIsBoundless);
    EXPECT_EQ(asked.getDesc().ranges[0].count, TextureArrayDescriptorSet::MaxTextures);
    EXPECT_EQ(TextureArrayDescriptorSet(nullptr, 100000).capacity, TextureArrayDescriptorSet::MaxTextures);
    EXPECT_EQ(TextureArrayDescriptorSet(device.get(), 3).capacity, 3u);

    // The validation layer checks the sampled-image limit: the limit that
    // limit alone gives is tight.
    rhi::RenderDeviceCapabilities sampledOnly = device->getCapabilities();
    // Zero stands for an unknown limit and takes this bound out of the calculation, leaving only
    // the sampled-image limit. The result can then only stay the same or grow.
    sampledOnly.maxPerStageResources = 0;
    const uint32_t sampledLimit = textureArrayCapacityLimit(sampledOnly);
    EXPECT_GE(sampledLimit, limit);
    EXPECT_NE(rasterLayout(limit), nullptr);
    EXPECT_NE(rasterLayout(sampledLimit), nullptr);
    EXPECT_TRUE(log.take().empty()) << "the layout at the limit fits";
    // The returned layout is dropped at once, as only the message matters. The log was found empty
    // just before, so whatever it holds now comes from this layout.
    rasterLayout(sampledLimit + 1);
    EXPECT_FALSE(log.take().empty()) << "one texture more exceeds the sampled-image limit";
}

// The limit is the smaller of two bounds, each halved and rounded down because the array is bound
// twice, as sets 1 and 2. With 128 of both, resources give 75 / 2 = 37 and sampled images (128 -
// 3) / 2 = 62, so 37 wins. Large devices stop at 8192, and 2 sampled images, fewer than the 3
// already taken, give 0 instead of wrapping around.
TEST(DescriptorSets, TextureArrayLimitFollowsTheDevicesLimits) {
    const struct {
        uint32_t sampledImages, resources;
        bool raytracing;
        uint32_t limit;
    } rows[] = {
        {128, 128, false, 37},     // llvmpipe: sets 0 and 3 and the colour target leave 75
        {128, 0, false, 62},       // no resource limit known: 3 other sampled images
        {1000000, 0, false, 8192}, // descriptor-indexing hardware
        {1000000, 500000, true, 8192},
        {128, 129, false, 38},
        {128, 129, true, 37}, // the acceleration structure takes one more
        {2, 128, false, 0},
    };
    for (const auto& row : rows) {
        rhi::RenderDeviceCapabilities caps;
        // The sampled-image column goes into maxTextureArraySize, the capability that the
        // calculation reads for that bound.
        caps.maxTextureArraySize = row.sampledImages;
        caps.maxPerStageResources = row.resources;
        caps.raytracing = row.raytracing;
        EXPECT_EQ(textureArrayCapacityLimit(caps), row.limit) << row.sampledImages << " " << row.resources;
    }
}

} // namespace
