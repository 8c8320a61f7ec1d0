// The sizing pass on the software device: targets grow to the pairs'
// output size and lose their loaded rows when they do, pairs without depth
// share one dummy depth target, depth targets follow their colour target,
// and the GPU framebuffers of grown targets are dropped.
#include <gtest/gtest.h>

#include "gpu_fixture.h"
#include "prism/frame/pair_targets.h"
#include "prism/frame/queue_worker.h"

namespace {

using namespace Prism;

// Holds the workload, the managers and the device objects that one sizing pass works on. The
// context keeps pointers to the members, so a test can change the pairs or the scale between
// passes and the next pass sees it.
class WorkloadRenderingSizing : public rhitest::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // Without a device the worker and the cache stay null.
        if (!device) return;
        worker = std::make_unique<QueueWorker>(device.get(), "Workload Graphics", rhi::RenderCommandListType::DIRECT);
        cache = std::make_unique<RenderFramebufferCache>(device.get());
        workload.viSize = VISize{320, 240};
        params.resolutionScale = {2, 2, 0, 0};
    }
    // The cache goes first because its entries point at the targets, and the worker last because
    // the targets are resized through it.
    void releaseDeviceObjects() override {
        cache.reset();
        dummyDepth.reset();
        targets.targets.clear();
        framebuffers.framebuffers.clear();
        worker.reset();
    }

    // The rectangle is in quarter pixels: 1280 is 320 columns and 240 lines become 960. The depth
    // address is set even when depthWrite is false, so the flag decides whether depth is used.
    // Resizing fbPairs can move the pairs, so use the returned reference before the next addPair.
    FramebufferPair& addPair(uint32_t color, uint32_t height, bool depthWrite) {
        workload.fbPairs.resize(workload.fbPairCount + 1);
        FramebufferPair& pair = workload.fbPairs[workload.fbPairCount++];
        pair.reset();
        pair.colorAddress = color;
        pair.colorSiz = 2;
        pair.colorWidth = 320;
        pair.depthAddress = 0x300000;
        pair.depthWrite = depthWrite;
        pair.drawColorRect = FixedRect(0, 0, 1280, int32_t(height * 4));
        return pair;
    }

    // Sizes all pairs added so far. The results in sizing describe the latest pass alone: a second
    // pass at the same size leaves resizedTargets empty.
    void size() { sizePairTargets(worker.get(), context, workload.fbPairCount, dummyDepth, cache.get(), sizing); }

    std::unique_ptr<QueueWorker> worker;
    std::unique_ptr<RenderFramebufferCache> cache;
    std::unique_ptr<RenderTarget> dummyDepth;
    Workload workload;
    WorkloadParameters params;
    FramebufferManager framebuffers;
    RenderTargetManager targets;
    PairTargetContext context{&workload, &params, &framebuffers, &targets};
    TargetSizing sizing;
};

TEST_F(WorkloadRenderingSizing, AGrownTargetReloadsAllItsRows) {
    addPair(0x100000, 240, true);
    size();
    // The key is address, width, siz and type, with 1 for colour and 2 for depth. Later passes
    // resize these same objects, so the references show the new sizes.
    RenderTarget& color = targets.get({0x100000, 320, 2, 1});
    RenderTarget& depth = targets.get({0x300000, 320, 2, 2});
    EXPECT_EQ(color.width, 640u);
    EXPECT_EQ(color.height, 480u);
    EXPECT_EQ(depth.width, 640u);
    EXPECT_EQ(depth.height, 480u);
    EXPECT_TRUE(sizing.resizedTargets.contains(&color));
    EXPECT_TRUE(sizing.resizedTargets.contains(&depth));

    // The recording loaded every row; the same size again keeps them.
    Framebuffer* colorFb = framebuffers.find(0x100000);
    Framebuffer* depthFb = framebuffers.find(0x300000);
    ASSERT_TRUE(colorFb != nullptr && depthFb != nullptr);
    colorFb->loadedHeight = depthFb->loadedHeight = 240;
    // An entry made by hand that names both targets, to show whether a pass drops it.
    cache->entries[1].colorTarget = &color;
    cache->entries[1].depthTarget = &depth;
    size();
    EXPECT_TRUE(sizing.resizedTargets.empty());
    EXPECT_EQ(colorFb->loadedHeight, 240u);
    EXPECT_EQ(cache->entries.size(), 1u);

    // Drawn taller: both targets grow, lose their rows and their framebuffer.
    workload.fbPairs[0].drawColorRect = FixedRect(0, 0, 1280, 300 * 4);
    size();
    EXPECT_EQ(color.height, 600u);
    EXPECT_EQ(colorFb->loadedHeight, 0u);
    EXPECT_EQ(depthFb->loadedHeight, 0u);
    EXPECT_TRUE(cache->entries.empty());
}

TEST_F(WorkloadRenderingSizing, PairsWithoutDepthShareADummyThatFollowsTheLargestColourTarget) {
    // The smaller pair comes first: it needs 240 rows and the second 480, so the dummy must suit
    // the larger one whatever the order, and the first pair gets that same dummy.
    addPair(0x100000, 120, false);
    addPair(0x200000, 240, false);
    size();
    ASSERT_NE(dummyDepth, nullptr);
    EXPECT_EQ(dummyDepth->type, uint32_t(RenderTarget::Depth));
    EXPECT_EQ(dummyDepth->width, 640u);
    EXPECT_EQ(dummyDepth->height, 480u);
    ASSERT_EQ(sizing.depthPairs.size(), 2u);
    EXPECT_EQ(sizing.depthPairs[0].second, dummyDepth.get());
    EXPECT_TRUE(sizing.resizedTargets.contains(dummyDepth.get()));
    EXPECT_EQ(framebuffers.find(0x300000), nullptr);
}

TEST_F(WorkloadRenderingSizing, ADepthTargetGrowsToItsColourTarget) {
    // The colour target is already larger than this pair needs.
    RenderTarget& color = targets.get({0x100000, 320, 2, 1});
    // The pair needs 640 by 480. The colour target is not shrunk to that, and the depth target
    // takes its 800 by 600 so that both can be attached together.
    color.resize(worker.get(), 800, 600);
    addPair(0x100000, 240, true);
    size();
    RenderTarget& depth = targets.get({0x300000, 320, 2, 2});
    EXPECT_EQ(depth.width, 800u);
    EXPECT_EQ(depth.height, 600u);
    EXPECT_FALSE(sizing.resizedTargets.contains(&color));
}

} // namespace
