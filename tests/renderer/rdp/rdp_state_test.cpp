// The RDP's setters and the attributes they mark, scissors with alignment
// and wide-screen widening, image changes, addresses and command lengths.
#include <gtest/gtest.h>

#include "prism/host_values.h"
#include "support/renderer_kit.h"

namespace rdp_state_test {

using Prism::DrawAttributeBlendColor;
using Prism::DrawAttributeCombine;
using Prism::DrawAttributeOtherMode;

class RdpState : public test::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        state->drawStatus.clearChanges();
    }
    void TearDown() override {
        Prism::host_values::wider_than_4_3 = 0;
        StateFixture::TearDown();
    }
    uint32_t changed() const { return state->drawStatus.changedBits; }
};

TEST_F(RdpState, TheSameColourImageEndsNoPair) {
    startColorImage();
    const uint32_t pairs = workload().fbPairCount;
    rdp().setColorImage(0, 2, 320, 0x100000);
    EXPECT_FALSE(rdp().colorImageChanged);
    rdp().setColorImage(0, 2, 320, 0x80100000); // the same physical address
    EXPECT_FALSE(rdp().colorImageChanged);
    rdp().setDepthImage(0x200000);
    EXPECT_FALSE(rdp().depthImageChanged);
    rdp().setColorImage(0, 2, 256, 0x100000);
    EXPECT_TRUE(rdp().colorImageChanged);
    EXPECT_EQ(workload().fbPairCount, pairs);
}

TEST_F(RdpState, UnchangedModesMarkNothingWhileColourSettersAlwaysMark) {
    rdp().setOtherMode(0, 0);
    rdp().setCombine(0);
    EXPECT_EQ(changed(), 0u);
    rdp().setOtherMode(0x00100000, 0);
    EXPECT_EQ(changed(), 1u << DrawAttributeOtherMode);
    state->drawStatus.clearChanges();
    rdp().setCombine(0xFF33FFFFFC121824ull);
    EXPECT_EQ(changed(), 1u << DrawAttributeCombine);

    struct Setter {
        void (*call)(Prism::RDP&);
        uint32_t attribute;
    };
    const Setter setters[] = {
        {[](Prism::RDP& r) { r.setEnvColor(0); }, 13},      {[](Prism::RDP& r) { r.setPrimColor(0, 0, 0); }, 12},
        {[](Prism::RDP& r) { r.setFogColor(0); }, 14},      {[](Prism::RDP& r) { r.setBlendColor(0); }, 16},
        {[](Prism::RDP& r) { r.setFillColor(0); }, 15},     {[](Prism::RDP& r) { r.setPrimDepth(0, 0); }, 22},
        {[](Prism::RDP& r) { r.setConvert(0, 0, 0, 0, 0, 0); }, 23}, {[](Prism::RDP& r) { r.setKeyR(0, 0, 0); }, 24},
        {[](Prism::RDP& r) { r.setTextureImage(0, 0, 0, 0); }, 8},  {[](Prism::RDP& r) { r.setTileSize(0, 0, 0, 0, 0); }, 8},
    };
    for (const Setter& setter : setters) {
        for (int twice = 0; twice < 2; twice++) {
            state->drawStatus.clearChanges();
            setter.call(rdp());
            EXPECT_EQ(changed(), 1u << setter.attribute) << "attribute " << setter.attribute;
        }
    }
}

TEST_F(RdpState, ColoursAreStoredAsFractions) {
    rdp().setPrimColor(128, 16, 0xFF800000);
    EXPECT_FLOAT_EQ(rdp().primColorStack.top().color.x, 1.0f);
    EXPECT_FLOAT_EQ(rdp().primColorStack.top().color.y, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(rdp().primColorStack.top().lod.x, 0.5f);
    EXPECT_FLOAT_EQ(rdp().primColorStack.top().lod.y, 0.5f);
    rdp().setPrimDepth(0xFFFF, 0xFFFF);
    EXPECT_FLOAT_EQ(rdp().primDepthStack.top().x, 1.0f); // the top bit is dropped
    EXPECT_FLOAT_EQ(rdp().primDepthStack.top().y, 1.0f);
}

TEST_F(RdpState, ApplyOriginScalesTheColourImageWidth) {
    rdp().setColorImage(0, 2, 320, 0x100000);
    EXPECT_EQ(rdp().applyOrigin(100, 0x800), 100);
    EXPECT_EQ(rdp().applyOrigin(100, 0x900), 100);
    EXPECT_EQ(rdp().applyOrigin(100, 1024), 1380);
    EXPECT_EQ(rdp().applyOrigin(100, 512), 740);
    EXPECT_EQ(rdp().applyOrigin(-5, 0), -5);
}

TEST_F(RdpState, WideScreenWidensOnlyScissorsThatNearlySpanTheImage) {
    rdp().setColorImage(0, 2, 320, 0x100000);
    Prism::host_values::wider_than_4_3 = 1;
    struct Row {
        int32_t ulx, lrx;
        Prism::FixedRect expected;
    };
    const Row rows[] = {
        {4, 1276, {0, 0, 1280, 960}},
        {0, 1276, {0, 0, 1276, 960}},
        {4, 1270, {4, 0, 1270, 960}},
        {8, 1272, {0, 0, 1280, 960}},
        {9, 1276, {9, 0, 1276, 960}},
        {4, 1280, {4, 0, 1280, 960}},
    };
    for (const Row& row : rows) {
        rdp().setScissor(1, row.ulx, 0, row.lrx, 960);
        EXPECT_EQ(rdp().scissorStack.top().rect, row.expected) << row.ulx << ".." << row.lrx;
        EXPECT_EQ(rdp().scissorStack.top().mode, 1);
    }
    Prism::host_values::wider_than_4_3 = 0;
    rdp().setScissor(0, 4, 0, 1276, 960);
    EXPECT_EQ(rdp().scissorStack.top().rect, (Prism::FixedRect{4, 0, 1276, 960}));
}

TEST_F(RdpState, ScissorAlignmentOffsetsOriginsAndClamps) {
    rdp().setColorImage(0, 2, 320, 0x100000);
    Prism::ExtendedAlignment align;
    align.lrxOrigin = 1024;
    align.lrxOffset = -1280;
    align.ulyOffset = 8;
    align.minX = 16;
    align.maxY = 900;
    rdp().setScissorWithAlign(0, 0, 0, 640, 960, align);
    const Prism::ScissorLevel& level = rdp().scissorStack.top();
    EXPECT_EQ(level.rect, (Prism::FixedRect{16, 8, 640, 900}));
    EXPECT_EQ(level.lrxOrigin, 1024);
    EXPECT_EQ(level.ulxOrigin, 0x800);
}

TEST_F(RdpState, StacksHoldSixteenLevelsAndPopsMarkOnlyWhenTheyDrop) {
    for (int i = 0; i < 20; i++) rdp().pushEnvColor();
    EXPECT_EQ(rdp().envColorStack.depth, 16);
    EXPECT_EQ(changed(), 0u);
    rdp().reset();
    rdp().popBlendColor();
    EXPECT_EQ(rdp().blendColorStack.depth, 1);
    EXPECT_EQ(changed(), 0u);

    rdp().setBlendColor(0xFF0000FF);
    rdp().pushBlendColor();
    rdp().setBlendColor(0x00FF00FF);
    state->drawStatus.clearChanges();
    rdp().popBlendColor();
    EXPECT_EQ(changed(), 1u << DrawAttributeBlendColor);
    EXPECT_FLOAT_EQ(rdp().blendColorStack.top().x, 1.0f);
}

TEST_F(RdpState, DepthLimitsOfThePrimColourAndScissorStacks) {
    rdp().setPrimColor(64, 8, 0x10203040);
    for (int i = 0; i < 16; i++) rdp().pushPrimColor();
    EXPECT_EQ(rdp().primColorStack.depth, 16);
    EXPECT_FLOAT_EQ(rdp().primColorStack.top().lod.x, 0.25f); // the LOD level travels with the colour
    rdp().reset();
    EXPECT_EQ(rdp().primColorStack.depth, 1);
    EXPECT_EQ(rdp().scissorStack.top().rect, (Prism::FixedRect{0, 0, 8192, 8192}));
}

TEST_F(RdpState, CommandLengths) {
    const std::pair<uint32_t, uint32_t> rows[] = {{0x08, 4}, {0x09, 6},  {0x0A, 12}, {0x0B, 14}, {0x0C, 12},
                                                  {0x0D, 14}, {0x0E, 20}, {0x0F, 22}, {0x24, 2},  {0x25, 2},
                                                  {0x29, 1}, {0x00, 1},  {0xE4, 1}};
    for (auto [command, words] : rows) EXPECT_EQ(rdp().commandLengths[command], words) << std::hex << command;
}

TEST_F(RdpState, PhysicalAddresses) {
    EXPECT_EQ(rdp().physicalAddress(0x81000010), 0x10u);
    EXPECT_EQ(rdp().physicalAddress(0x00123456), 0x123456u);
    state->extendedRdramAddressing = true;
    EXPECT_EQ(rdp().physicalAddress(0x81000010), 0x1000010u);
    EXPECT_EQ(rdp().physicalAddress(0x00123456), 0x123456u);
}

TEST_F(RdpState, AnImageChangeStartsANewPairBeforeTheNextDraw) {
    startColorImage();
    rdp().fillRect(0, 0, 40, 40);
    const uint32_t pairs = workload().fbPairCount;
    rdp().setColorImage(0, 2, 320, 0x140000);
    EXPECT_EQ(workload().fbPairCount, pairs); // nothing happens before a draw
    rdp().fillRect(0, 0, 40, 40);
    EXPECT_EQ(workload().fbPairCount, pairs + 1);
    EXPECT_EQ(workload().fbPairs[pairs - 1].flushReason, 3u);
    EXPECT_EQ(pair().colorAddress, 0x140000u);
    EXPECT_EQ(pair().drawCallCount, 0u); // the rectangle stays open
    EXPECT_FALSE(rdp().colorImageChanged);
    EXPECT_EQ(workload().fbPairs[pairs - 1].drawCallCount, 1u);
}

TEST_F(RdpState, ALoadFromTheDrawnRowsSplitsThePair) {
    startColorImage();
    rdp().setOtherMode(0x00300000, 0); // fill
    rdp().fillRect(0, 40, 1276, 79);   // rows 10 to 19 of a 640-byte-row image
    const uint32_t drawnStart = 0x100000 + 10 * 640, drawnEnd = 0x100000 + 20 * 640;
    rdp().checkFramebufferOverlap(drawnStart - 64, drawnStart); // ends where the drawn rows begin
    EXPECT_FALSE(rdp().colorImageChanged);
    rdp().checkFramebufferOverlap(drawnEnd, drawnEnd + 64);
    EXPECT_FALSE(rdp().colorImageChanged);
    rdp().checkFramebufferOverlap(drawnEnd - 2, drawnEnd + 64);
    EXPECT_TRUE(rdp().colorImageChanged);
    EXPECT_EQ(pair().flushReason, 1u);
}

} // namespace rdp_state_test
