// The State's lifecycle: reset values, interrupts, the return stack, the
// texture-dump folder and a multisampling change.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/renderer_kit.h"
#include "support/temp_folder.h"

namespace hle_state_test {

using HleState = test::StateFixture;

TEST_F(HleState, ConstructionLeavesEveryAttributeChangedAndAnRdramCheckPending) {
    // All 28 attribute bits are set, so the first update copies the complete state into the call.
    // Tests that need a single change have to clear these first.
    EXPECT_EQ(state->drawStatus.changedBits, 0x0FFFFFFFu);
    EXPECT_TRUE(state->rdramCheckPending);
    EXPECT_EQ(state->drawCall.index16, 0xFFFF);
    EXPECT_EQ(state->texturePool.nextId, 1u);
    EXPECT_EQ(state->extendedOrigin.x, 8092.0f);
    EXPECT_TRUE(state->textureDumpDirectory.empty());
}

TEST_F(HleState, InterruptsOrTheirBitAndCallTheCallbackOnce) {
    // The starting bits overlap neither interrupt. The DP adds 0x20 (0x0E becomes 0x2E) and the SP
    // adds 0x01 (giving 0x2F), while pending bits from other sources must survive.
    interrupts.miRegister = 0x0E;
    state->raiseDpInterrupt();
    EXPECT_EQ(interrupts.miRegister, 0x2Eu);
    EXPECT_EQ(interrupts.callbacks, 1);
    state->raiseSpInterrupt();
    EXPECT_EQ(interrupts.miRegister, 0x2Fu);
    EXPECT_EQ(interrupts.callbacks, 2);
}

TEST_F(HleState, ReturnStackHasNoFixedDepthAndAnEmptyPopGivesNull) {
    EXPECT_EQ(state->popReturnAddress(), nullptr);
    for (uint32_t i = 0; i < 100; i++) state->pushReturnAddress(rdram + 8 * i);
    // Counts down from 99 to 0: the decrement sits in the condition because an unsigned i could
    // never fail a test for i >= 0.
    for (uint32_t i = 100; i-- > 0;) EXPECT_EQ(state->popReturnAddress(), rdram + 8 * i);
    EXPECT_EQ(state->popReturnAddress(), nullptr);
}

TEST_F(HleState, AMultisamplingChangeToOneSampleDropsTheDummyDepthTarget) {
    userConfig.antialiasing = Prism::UserConfiguration::Antialiasing::MSAA4X;
    state->resetForConfigChange();
    // The shift is the base-2 logarithm of the sample count: 4 samples give 2, and one sample
    // gives 0.
    EXPECT_EQ(state->sampleCountShift, 2);
    // The target is built with four samples, so it can't be paired with single-sampled targets
    // after the change below.
    state->dummyDepthTarget = std::make_unique<Prism::RenderTarget>(0, Prism::RenderTarget::Depth,
                                                                    state->renderTargetManager.multisampling, false);
    userConfig.antialiasing = Prism::UserConfiguration::Antialiasing::None;
    state->resetForConfigChange();
    EXPECT_EQ(state->sampleCountShift, 0);
    EXPECT_EQ(state->dummyDepthTarget, nullptr);
    EXPECT_EQ(state->renderTargetManager.multisampling.sampleCount, 1u);
}

TEST_F(HleState, AnUnknownSampleCountKeepsTheShift) {
    userConfig.antialiasing = Prism::UserConfiguration::Antialiasing::MSAA2X;
    state->resetForConfigChange();
    EXPECT_EQ(state->sampleCountShift, 1);
    // 3 is no power of two and has no shift, so the value from the two-sample setup stays.
    state->renderTargetManager.multisampling.sampleCount = 3;
    state->updateSampleCountShift();
    EXPECT_EQ(state->sampleCountShift, 1);
}

TEST_F(HleState, TheDumpVariableNamesAFolderThatIsCreatedWithItsParents) {
    test::TempFolder temp;
    const std::filesystem::path folder = temp / "a" / "b" / "dumps";
    // The constructor reads the variable, so it is set just before and removed right after, which
    // keeps later States in this process from dumping too.
    setenv("PRISM_DUMP_TEXTURES", folder.c_str(), 1);
    Prism::State dumping(rdram, ram_size, &interrupts.miRegister, nullptr);
    unsetenv("PRISM_DUMP_TEXTURES");
    EXPECT_EQ(dumping.textureDumpDirectory, folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

} // namespace hle_state_test
