// What the State's own drawing of a workload's pairs hands the framebuffer
// renderer, worked out without a device.
#include <gtest/gtest.h>

#include "prism/framebuffers/pair_layout.h"
#include "prism/rdp/render_to_ram.h"
#include "support/renderer_kit.h"

namespace render_to_ram_pass_test {

using RenderToRamPass = test::StateFixture;

// The pair is drawn on a target of its own size: no aspect change, no
// extended aspect and no misalignment; only the wide pause's factor above 1
// widens it.
TEST_F(RenderToRamPass, APairIsLaidOutAtItsOwnSizeAndTheConsolesAspect) {
    startColorImage();
    Prism::FramebufferPair& p = pair();
    p.drawCallCount = 1;
    p.drawColorRect = {0, 0, 100 * 4 + 1, 4}; // one row: the width stops at its right edge
    emulatorConfig.ditherPostBlendNoise = true;
    emulatorConfig.ditherPostBlendNoiseNegative = false;
    struct Case {
        float widePause;
        float forced;
    };
    for (const Case c : {Case{1.5f, 1.5f}, Case{0.75f, 1.0f}}) {
        SCOPED_TRACE(c.widePause);
        Prism::RenderToRamPass pass(*state, workload(), 0, c.widePause);
        ASSERT_TRUE(pass.preparePair(0));
        const Prism::PairLayoutParams layout = pass.pairLayout();
        EXPECT_EQ(layout.framebufferWidth, 101u);
        EXPECT_EQ(layout.targetWidth, 101u);
        EXPECT_EQ(layout.framebufferHeight, 1u);
        EXPECT_EQ(layout.targetHeight, 1u);
        EXPECT_EQ(layout.sourceAspectRatio, 1.0f);
        EXPECT_EQ(layout.targetAspectRatio, 1.0f);
        EXPECT_EQ(layout.extendedAspectPercentage, 0.0f);
        EXPECT_EQ(layout.horizontalMisalignment, 0.0f);
        EXPECT_FALSE(layout.ubershadersOnly);
        EXPECT_EQ(layout.drawCallLimit, UINT32_MAX);
        EXPECT_TRUE(layout.postBlendNoise);
        EXPECT_FALSE(layout.postBlendNoiseNegativeOnly);
        EXPECT_EQ(layout.forcedAspectRatioScale, c.forced);
        EXPECT_EQ(layout.adoption, &state->shaderAdoption);
    }
}

} // namespace render_to_ram_pass_test
