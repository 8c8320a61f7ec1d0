// How a workload's framebuffer pairs map onto render targets at the output
// resolution (scale, tall framebuffers, depth images, framebuffer keys) and
// the inspector's pair and draw-call limits.
#include <gtest/gtest.h>

#include "prism/frame/pair_targets.h"
#include "prism/frame/workload_renderer.h"

namespace {

using namespace Prism;

// A framebuffer counts as tall from 1.5 times the VI height, with 240 standing in when that height
// is 0: 360 lines are tall, 359 are not. Both scales and the downsample are then halved, but not
// below 1. The downsample halves as an integer, so 3 becomes 1, while a scale of 3 becomes 1.5.
TEST(WorkloadRenderingTargets, TallFramebuffersRenderAtHalfTheScale) {
    struct Row {
        const char* name;
        uint32_t fbHeight, viHeight;
        float2 scale;
        uint32_t downsample;
        float2 expectedScale;
        uint32_t expectedDownsample;
    } rows[] = {
        {"480 lines under 240 at scale 4", 480, 240, {4, 4}, 2, {2, 2}, 1},
        {"scale 1.5 keeps 1.5", 480, 240, {1.5f, 1.5f}, 2, {1.5f, 1.5f}, 2},
        {"below 1.5 times the VI height", 359, 240, {4, 4}, 4, {4, 4}, 4},
        {"no VI height: 360 lines", 360, 0, {4, 4}, 4, {2, 2}, 2},
        {"no VI height, 359 lines", 359, 0, {4, 4}, 4, {4, 4}, 4},
        {"halves never go below 1", 480, 240, {1.5f, 2}, 1, {1, 1}, 1},
        {"odd downsample", 480, 240, {3, 3}, 3, {1.5f, 1.5f}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rule changes both values in place, so it works on copies and the row keeps its
        // inputs.
        float2 scale = row.scale;
        uint32_t downsample = row.downsample;
        applyTallFramebufferRule(row.fbHeight, row.viHeight, scale, downsample);
        EXPECT_EQ(scale.x, row.expectedScale.x);
        EXPECT_EQ(scale.y, row.expectedScale.y);
        EXPECT_EQ(downsample, row.expectedDownsample);
    }
}

// Needs no device, because setupPairTargets picks and describes targets without resizing them on a
// GPU. The context points at the members, so changes to the workload or the parameters reach the
// next call.
struct WorkloadRenderingPairs : ::testing::Test {
    Workload workload;
    WorkloadParameters params;
    FramebufferManager framebuffers;
    RenderTargetManager targets;
    PairTargetContext context{&workload, &params, &framebuffers, &targets};

    // The rectangle is in quarter pixels, hence the factor 4. A depth address alone brings no
    // depth image; a test asks for one through the returned reference, which it must use before
    // the next addPair, since resizing fbPairs can move the pairs.
    FramebufferPair& addPair(uint32_t color, uint32_t width, uint32_t height, uint32_t depth = 0) {
        workload.fbPairs.resize(workload.fbPairCount + 1);
        FramebufferPair& pair = workload.fbPairs[workload.fbPairCount++];
        pair.reset();
        pair.colorAddress = color;
        pair.colorSiz = 2;
        pair.colorWidth = uint16_t(width);
        pair.depthAddress = depth;
        pair.drawColorRect = FixedRect(0, 0, int32_t(width * 4), int32_t(height * 4));
        return pair;
    }
};

TEST_F(WorkloadRenderingPairs, ATallImageUnderTheVIGetsAHalfScaleTarget) {
    workload.viSize = VISize{320, 240};
    params.downsampleMultiplier = 2;
    addPair(0x100000, 320, 480);
    // 480 lines are twice the VI height. Scale 4 is halved to 2, giving 320 x 2 = 640 by 480 x 2 =
    // 960 with the downsample cut from 2 to 1. Scale 1.5 is kept, giving 480 by 720 and a
    // downsample of 2.
    struct Row {
        float scale;
        float expectedScale;
        uint32_t downsample, width, height;
    } rows[] = {{4.0f, 2.0f, 1, 640, 960}, {1.5f, 1.5f, 2, 480, 720}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        // Drops the target of the row before, so each row is checked on a target set up at its own
        // scale.
        targets.targets.clear();
        params.resolutionScale = {row.scale, row.scale, 0, 0};
        PairTargets out;
        ASSERT_TRUE(setupPairTargets(context, 0, out));
        EXPECT_EQ(out.fbWidth, 320u);
        EXPECT_EQ(out.fbHeight, 480u);
        EXPECT_EQ(out.targetWidth, row.width);
        EXPECT_EQ(out.targetHeight, row.height);
        ASSERT_NE(out.colorTarget, nullptr);
        EXPECT_EQ(out.colorTarget->resolutionScale.y, row.expectedScale);
        EXPECT_EQ(out.colorTarget->downsampleMultiplier, row.downsample);
        EXPECT_EQ(out.depthFb, nullptr);
        EXPECT_EQ(out.framebufferKey.color.address, 0x100000u);
        EXPECT_EQ(out.framebufferKey.color.type, uint32_t(RenderTarget::Color));
        // The pair neither reads nor writes depth, so the key's depth half stays null.
        EXPECT_TRUE(out.framebufferKey.depth.isNull());
    }
}

TEST_F(WorkloadRenderingPairs, DepthImagesComeFromTheDepthAddressOrTheColourImage) {
    workload.viSize = VISize{320, 240};
    addPair(0x100000, 320, 240, 0x200000).depthRead = true;
    // This pair has a depth address too, but a depth clear takes its depth image from the colour
    // address, 0x300000, and leaves 0x200000 alone.
    addPair(0x300000, 320, 240, 0x200000).flags = FramebufferPair::FlagDepthClear;
    // Only bit 0 of the flags word marks a depth clear.
    addPair(0x100000, 320, 240, 0x200000).flags = 2;

    PairTargets out;
    ASSERT_TRUE(setupPairTargets(context, 0, out));
    ASSERT_NE(out.depthFb, nullptr);
    EXPECT_EQ(out.depthFb->addressStart, 0x200000u);
    EXPECT_EQ(out.depthFb->siz, 2);
    EXPECT_TRUE(out.depthFb->everUsedAsDepth);
    EXPECT_EQ(out.framebufferKey.depth.type, uint32_t(RenderTarget::Depth));
    EXPECT_NE(out.colorTarget, nullptr);
    EXPECT_NE(out.depthTarget, nullptr);

    // A depth clear: its colour image is the depth buffer, drawn as depth
    // alone, the scale on it.
    params.resolutionScale = {2, 2, 0, 0};
    ASSERT_TRUE(setupPairTargets(context, 1, out));
    // The same result object served the pair before, which filled in a colour target. The nulls
    // show that each call clears what the last one left.
    EXPECT_EQ(out.colorFb, nullptr);
    EXPECT_EQ(out.colorTarget, nullptr);
    ASSERT_NE(out.depthFb, nullptr);
    EXPECT_EQ(out.depthFb->addressStart, 0x300000u);
    ASSERT_NE(out.depthTarget, nullptr);
    EXPECT_EQ(out.depthTarget->resolutionScale.y, 2.0f);

    // Neither depth flag: no depth framebuffer (the dummy depth is drawn to).
    ASSERT_TRUE(setupPairTargets(context, 2, out));
    EXPECT_EQ(out.depthFb, nullptr);
    EXPECT_EQ(out.depthTarget, nullptr);
    EXPECT_NE(out.colorTarget, nullptr);
}

// An override puts another target in place of the pair's own under the same key. The address and
// type in the framebuffer key would not tell them apart, so extra does: 0 for the own target, the
// interpolated target's index, or 0x10000 for the copy.
TEST_F(WorkloadRenderingPairs, SpecialTargetsMarkTheirFramebufferKeys) {
    addPair(0x100000, 320, 240);
    const RenderTargetKey key{0x100000, 320, 2, 1};
    RenderTarget interpolated(0x100000, 1, rhi::RenderMultisampling{}, false);
    RenderTarget scratch(0x100000, 1, rhi::RenderMultisampling{}, false);
    // Both pointers stay set for all rows. The own target still gets 0, so what counts is the
    // target the pair resolves to, not whether these are set.
    context.interpTarget = &interpolated;
    context.interpTargetIndex = 2;
    context.overrideCopyTarget = &scratch;
    struct Row {
        const char* name;
        RenderTarget* override;
        uint32_t extra;
    } rows[] = {{"own target", nullptr, 0}, {"interpolated frame", &interpolated, 2}, {"hint's copy", &scratch, 0x10000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.override != nullptr) {
            targets.setOverride(key, row.override);
        } else {
            targets.removeOverride(key);
        }
        PairTargets out;
        ASSERT_TRUE(setupPairTargets(context, 0, out));
        EXPECT_EQ(out.framebufferKey.extra, row.extra);
        if (row.override != nullptr) {
            EXPECT_EQ(out.colorTarget, row.override);
        }
    }
}

// A horizontal scale that differs from the vertical one leaves the target's
// columns out of step with its rows; the drawn target (the colour target,
// the depth target of a depth-only pair) carries the pair's scale, its
// downsample, the misalignment and its complement to the vertical scale.
TEST_F(WorkloadRenderingPairs, TheDrawnTargetCarriesTheMisalignmentAndItsComplement) {
    params.resolutionScale = {4.4f, 3.0f, 0, 0};
    params.downsampleMultiplier = 3;
    addPair(0x100000, 320, 240, 0x200000).depthRead = true;
    addPair(0x300000, 320, 240).flags = FramebufferPair::FlagDepthClear;
    for (uint32_t n : {0u, 1u}) {
        SCOPED_TRACE(n);
        PairTargets out;
        ASSERT_TRUE(setupPairTargets(context, n, out));
        // 1,408 columns against 960 at the vertical scale: 224 off, 224 mod 3 = 2.
        EXPECT_EQ(out.targetWidth, 1408u);
        EXPECT_EQ(out.targetHeight, 720u);
        // The 448 extra columns split into 224 on each side, which is 2 past a multiple of 3. One
        // more column reaches the next multiple, so the misalignment is 3 - 2 = 1 and the
        // complement is the remaining 2; together they make up the downsample of 3.
        EXPECT_EQ(out.misalignment, 1u);
        RenderTarget* drawn = n == 0 ? out.colorTarget : out.depthTarget;
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->horizontalMisalignment, 1u);
        EXPECT_EQ(drawn->misalignmentComplement, 2u);
        EXPECT_EQ(drawn->downsampleMultiplier, 3u);
        // 4.4 has no exact float value, so it is compared with a small tolerance, while 3.0 is
        // exact.
        EXPECT_FLOAT_EQ(drawn->resolutionScale.x, 4.4f);
        EXPECT_EQ(drawn->resolutionScale.y, 3.0f);
        if (n == 0) {
            EXPECT_EQ(out.depthTarget->horizontalMisalignment, 0u) << "only the drawn target takes it";
        }
    }
}

TEST_F(WorkloadRenderingPairs, AnEmptyRectangleDrawsNothingAndATallerRecordKeepsItsHeight) {
    addPair(0x100000, 320, 240).drawColorRect = FixedRect();
    PairTargets out;
    // False tells the caller that the pair has nothing to draw.
    EXPECT_FALSE(setupPairTargets(context, 0, out));

    // The framebuffer was drawn 300 lines tall earlier in this workload.
    framebuffers.get(0x400000, 2, 320, 300);
    addPair(0x400000, 320, 200);
    ASSERT_TRUE(setupPairTargets(context, 1, out));
    EXPECT_EQ(out.fbHeight, 300u);
}

// A limit is the index of the last item shown, so limit 1 renders 2 pairs. A negative limit means
// no limit, and one past the end, such as 10 with 3 pairs, stops at the count.
TEST(WorkloadRenderingLimits, PairAndDrawCallLimitsCountFromZero) {
    struct PairRow {
        int32_t limit;
        uint32_t pairs, rendered;
    } pairRows[] = {{0, 3, 1}, {-1, 3, 3}, {1, 3, 2}, {10, 3, 3}};
    for (const PairRow& row : pairRows) {
        SCOPED_TRACE(row.limit);
        DebugLimits limits;
        limits.viewFramebufferIndex = row.limit;
        EXPECT_EQ(renderedPairCount(limits, row.pairs), row.rendered);
    }

    // Pairs of 3, 2 and 4 calls under a limit of 3 draw 3 + 1 + 0 calls.
    DebugLimits limits;
    limits.viewDrawCallIndex = 3;
    const uint32_t frameLimit = frameDrawCallLimit(limits, 9);
    EXPECT_EQ(frameLimit, 4u);
    const uint32_t calls[] = {3, 2, 4}, expected[] = {3, 1, 0};
    uint32_t drawn = 0;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(pairDrawCallLimit(calls[i], frameLimit, drawn), expected[i]) << i;
        // The full count of the pair is added, not the calls it was allowed. Before the third pair
        // drawn is 5, already past the limit of 4, and the result must be 0: an unsigned 4 - 5
        // would wrap to a huge count.
        drawn += calls[i];
    }
    limits.viewDrawCallIndex = -1;
    EXPECT_EQ(frameDrawCallLimit(limits, 9), 9u);
}

TEST(WorkloadRenderingProcessors, EachProcessorRunsOnlyWhenItsFrameNeedsIt) {
    struct Row {
        float aspectScale;
        bool previousMatched, anyFlagged, interpolateTiles, processInterpolated;
        std::array<bool, 4> run; // projections, transforms, tiles, interpolated pairs
    };
    // An aspect scale within rounding of 1 counts as 1, so the second row runs nothing. A matched
    // previous frame needs projections and transforms, while a changed aspect or a flagged item
    // needs projections alone.
    const Row rows[] = {
        {1.0f, false, false, false, false, {false, false, false, false}},
        {1.0f + 1e-7f, false, false, false, false, {false, false, false, false}},
        {4.0f / 3.0f, false, false, false, false, {true, false, false, false}},
        {1.0f, true, false, false, false, {true, true, false, false}},
        {1.0f, false, true, false, false, {true, false, false, false}},
        {1.0f, false, false, true, true, {false, false, true, true}},
    };
    for (const Row& row : rows) {
        WorkloadParameters params;
        params.aspectScale = row.aspectScale;
        WorkloadFrame frame;
        frame.params = &params;
        frame.flags.previousMatched = row.previousMatched;
        frame.flags.interpolateTiles = row.interpolateTiles;
        frame.flags.processInterpolated = row.processInterpolated;
        EXPECT_EQ(renderProcessorsToRun(frame, row.anyFlagged), row.run) << row.aspectScale << " " << row.previousMatched;
    }
}

} // namespace
