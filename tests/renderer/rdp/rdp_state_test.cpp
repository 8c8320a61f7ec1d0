// The RDP's setters and the attributes they mark, scissors with alignment
// and wide-screen widening, image changes, addresses and command lengths.
#include <gtest/gtest.h>

#include "prism/host_values.h"
#include "support/renderer_kit.h"

namespace rdp_state_test {

using Prism::DrawAttributeBlendColor;
using Prism::DrawAttributeCombine;
using Prism::DrawAttributeOtherMode;

// Each test changes RDP state and then reads back the values and the changed attributes. The marks
// are cleared at the start, so a test sees those of its own calls alone.
class RdpState : public test::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        state->drawStatus.clearChanges();
    }
    void TearDown() override {
        // This switch is global and outlives the fixture, so a test that sets it would widen
        // scissors in the tests after it.
        Prism::host_values::wider_than_4_3 = 0;
        StateFixture::TearDown();
    }
    // Bit n stands for attribute n. Comparing the whole word with a single bit also shows that no
    // other attribute was marked.
    uint32_t changed() const { return state->drawStatus.changedBits; }
};

TEST_F(RdpState, TheSameColourImageEndsNoPair) {
    startColorImage();
    const uint32_t pairs = workload().fbPairCount;
    // The same values that startColorImage() set. The setter compares physical addresses, so
    // 0x80100000 below equals 0x100000.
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
    // The attributes are written as plain bit numbers, so the table also fixes their positions;
    // the two texture setters at the end share bit 8.
    const Setter setters[] = {
        {[](Prism::RDP& r) { r.setEnvColor(0); }, 13},      {[](Prism::RDP& r) { r.setPrimColor(0, 0, 0); }, 12},
        {[](Prism::RDP& r) { r.setFogColor(0); }, 14},      {[](Prism::RDP& r) { r.setBlendColor(0); }, 16},
        {[](Prism::RDP& r) { r.setFillColor(0); }, 15},     {[](Prism::RDP& r) { r.setPrimDepth(0, 0); }, 22},
        {[](Prism::RDP& r) { r.setConvert(0, 0, 0, 0, 0, 0); }, 23}, {[](Prism::RDP& r) { r.setKeyR(0, 0, 0); }, 24},
        {[](Prism::RDP& r) { r.setTextureImage(0, 0, 0, 0); }, 8},  {[](Prism::RDP& r) { r.setTileSize(0, 0, 0, 0, 0); }, 8},
    };
    for (const Setter& setter : setters) {
        // The second round passes the value that is already set, and the attribute must be marked
        // all the same.
        for (int twice = 0; twice < 2; twice++) {
            state->drawStatus.clearChanges();
            setter.call(rdp());
            EXPECT_EQ(changed(), 1u << setter.attribute) << "attribute " << setter.attribute;
        }
    }
}

// A descriptor's fields each take their own word, s apart from t; the four
// coordinates stay as the size command left them.
TEST_F(RdpState, SetTileFillsEveryFieldButTheCoordinates) {
    rdp().setTileSize(3, 0x014, 0x02C, 0x0FC, 0x13C);
    // After the tile index come fmt, siz, line, tmem and palette, then the t value before the s
    // value for cm, mask and shift. The two values of each such pair differ, so a swap shows.
    rdp().setTile(3, 2, 1, 5, 0x1A3, 9, 1, 2, 6, 3, 11, 13);
    const Prism::TileDescriptor& t = rdp().tiles[3];
    EXPECT_EQ((std::vector<uint32_t>{t.fmt, t.siz, t.line, t.tmem, t.palette}), (std::vector<uint32_t>{2, 1, 5, 0x1A3, 9}));
    EXPECT_EQ((std::vector<uint32_t>{t.cmt, t.cms, t.maskt, t.masks, t.shiftt, t.shifts}),
              (std::vector<uint32_t>{1, 2, 6, 3, 11, 13}));
    EXPECT_EQ((std::vector<uint32_t>{t.uls, t.ult, t.lrs, t.lrt}), (std::vector<uint32_t>{0x014, 0x02C, 0x0FC, 0x13C}));
    EXPECT_EQ(changed(), 1u << Prism::DrawAttributeTexture);
}

TEST_F(RdpState, ColoursAreStoredAsFractions) {
    // Colour bytes are divided by 255, so 0x80 gives 128 / 255, a little over a half, while the
    // two LOD values reach exactly 0.5: 128 / 256 and 16 / 32.
    rdp().setPrimColor(128, 16, 0xFF800000);
    EXPECT_FLOAT_EQ(rdp().primColorStack.top().color.x, 1.0f);
    EXPECT_FLOAT_EQ(rdp().primColorStack.top().color.y, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(rdp().primColorStack.top().lod.x, 0.5f);
    EXPECT_FLOAT_EQ(rdp().primColorStack.top().lod.y, 0.5f);
    // The top bit of z is dropped; each value is multiplied by its own
    // float constant, which rounds otherwise than dividing at these values.
    rdp().setPrimDepth(0x9228, 0x0514);
    // 0x9228 without its top bit is 0x1228. The comparison is exact, since a division would differ
    // just in the last bits, which EXPECT_FLOAT_EQ lets through.
    EXPECT_EQ(rdp().primDepthStack.top().x, float(0x1228) * (1.0f / 32767.0f));
    EXPECT_EQ(rdp().primDepthStack.top().y, float(0x0514) * (1.0f / 65535.0f));
    EXPECT_EQ(rdp().primDepthStack.top().z, 0.0f);
}

TEST_F(RdpState, EveryChannelAndKeyComponentLandsInItsOwnPlace) {
    const float f11 = 0x11 / 255.0f, f22 = 0x22 / 255.0f, f33 = 0x33 / 255.0f, f44 = 0x44 / 255.0f;
    rdp().setEnvColor(0x11223344);
    rdp().setFogColor(0x11223344);
    rdp().setBlendColor(0x11223344);
    rdp().setPrimColor(0, 0, 0x11223344);
    for (const Prism::float4& c : {rdp().envColorStack.top(), rdp().fogColorStack.top(), rdp().blendColorStack.top(),
                                   rdp().primColorStack.top().color}) {
        EXPECT_FLOAT_EQ(c.x, f11);
        EXPECT_FLOAT_EQ(c.y, f22);
        EXPECT_FLOAT_EQ(c.z, f33);
        EXPECT_FLOAT_EQ(c.w, f44);
    }
    rdp().setKeyR(0x11, 0x22, 0xFFF);
    // Green takes the first three arguments and blue the last three, in the order centre, scale
    // and a third value that is not checked here; red, green and blue fill x, y and z.
    rdp().setKeyGB(0x33, 0x44, 0xFFF, 0x55, 0x66, 0xFFF);
    EXPECT_FLOAT_EQ(rdp().keyCenter.x, f11);
    EXPECT_FLOAT_EQ(rdp().keyScale.x, f22);
    EXPECT_FLOAT_EQ(rdp().keyCenter.y, f33);
    EXPECT_FLOAT_EQ(rdp().keyScale.y, f44);
    EXPECT_FLOAT_EQ(rdp().keyCenter.z, 0x55 / 255.0f);
    EXPECT_FLOAT_EQ(rdp().keyScale.z, 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(rdp().keyCenter.w, 0.0f);
}

TEST_F(RdpState, ExtendedFlagBitsAreSetApartAndEachMarksItsAttribute) {
    struct Step {
        void (*call)(Prism::RDP&);
        uint32_t flags;
    };
    // The steps build on one another: 7 keeps its low bits, 3, and moves up to 0x6, bit 3 gives
    // 0xE, bit 0 gives 0xF. Writing 1 then replaces the whole two-bit field, 0xF to 0xB, instead
    // of being added to it.
    const Step steps[] = {
        {[](Prism::RDP& r) { r.setExtendedFlagBits1to2(7); }, 0x6}, // only the low two bits of the value
        {[](Prism::RDP& r) { r.setExtendedFlagBit3(true); }, 0xE},
        {[](Prism::RDP& r) { r.setExtendedFlagBit0(true); }, 0xF},
        {[](Prism::RDP& r) { r.setExtendedFlagBits1to2(1); }, 0xB},
        {[](Prism::RDP& r) { r.setExtendedFlagBit3(false); }, 0x3},
        {[](Prism::RDP& r) { r.setExtendedFlagBit0(false); }, 0x2},
    };
    for (const Step& step : steps) {
        state->drawStatus.clearChanges();
        step.call(rdp());
        EXPECT_EQ(rdp().extendedFlags, step.flags);
        EXPECT_EQ(changed(), 1u << Prism::DrawAttributeExtendedFlags);
    }
    rdp().resetExtended();
    EXPECT_EQ(rdp().extendedFlags, 0u);
}

TEST_F(RdpState, ScissorLevelsKeepTheirModeAndOriginsAndTheExtendedResetClearsTheAlignments) {
    // Needed first: origins scale with the colour image's width, and lrxOrigin 1024 turns the
    // right edge 0 into 320 x 4 = 1,280.
    rdp().setColorImage(0, 2, 320, 0x100000);
    Prism::ExtendedAlignment wide;
    wide.ulxOrigin = 0;
    wide.lrxOrigin = 1024;
    rdp().setScissorWithAlign(2, 0, 0, 0, 960, wide); // (0, 0, 1280, 960)
    rdp().pushScissor();
    EXPECT_EQ(rdp().scissorStack.depth, 2);
    EXPECT_EQ(changed() & (1u << Prism::DrawAttributeScissor), 1u << Prism::DrawAttributeScissor);
    // Without an alignment the new level gets 0x800, the value for no origin, and must not alter
    // the level pushed below it.
    rdp().setScissor(1, 40, 40, 400, 400);
    EXPECT_EQ(rdp().scissorStack.top().lrxOrigin, 0x800);
    state->drawStatus.clearChanges();
    rdp().popScissor();
    EXPECT_EQ(changed(), 1u << Prism::DrawAttributeScissor);
    const Prism::ScissorLevel& level = rdp().scissorStack.top();
    EXPECT_EQ(level.rect, (Prism::FixedRect{0, 0, 1280, 960}));
    EXPECT_EQ(level.mode, 2);
    EXPECT_EQ(level.ulxOrigin, 0);
    EXPECT_EQ(level.lrxOrigin, 1024);

    rdp().setRectAlign(wide);
    rdp().setScissorAlign(wide);
    // Two bits are kept: 7 & 3 = 3.
    rdp().setScissorAlignMode(7);
    EXPECT_EQ(rdp().scissorAlignMode, 3);
    rdp().resetExtended();
    EXPECT_EQ(rdp().rectAlign.lrxOrigin, 0x800);
    EXPECT_EQ(rdp().scissorAlign.ulxOrigin, 0x800);
    EXPECT_EQ(rdp().scissorAlignMode, 0);
    EXPECT_EQ(rdp().scissorStack.entries[0].ulxOrigin, 0x800);
    EXPECT_EQ(rdp().scissorStack.entries[0].lrxOrigin, 0x800);
}

TEST_F(RdpState, ApplyOriginScalesTheColourImageWidth) {
    rdp().setColorImage(0, 2, 320, 0x100000);
    // 0x800 means no origin, and 0x900 above it is treated the same. For the smaller origins here,
    // the image width in quarter pixels is taken times origin / 1,024: 512 gives 100 + 640 = 740.
    EXPECT_EQ(rdp().applyOrigin(100, 0x800), 100);
    EXPECT_EQ(rdp().applyOrigin(100, 0x900), 100);
    EXPECT_EQ(rdp().applyOrigin(100, 1024), 1380);
    EXPECT_EQ(rdp().applyOrigin(100, 512), 740);
    EXPECT_EQ(rdp().applyOrigin(-5, 0), -5);
    // 320 x 3 x 4 / 1024 = 3.75: the whole product is divided, then truncated.
    EXPECT_EQ(rdp().applyOrigin(100, 3), 103);
}

TEST_F(RdpState, WideScreenWidensOnlyScissorsThatNearlySpanTheImage) {
    rdp().setColorImage(0, 2, 320, 0x100000);
    Prism::host_values::wider_than_4_3 = 1;
    struct Row {
        int32_t ulx, lrx;
        Prism::FixedRect expected;
    };
    // The image ends at 320 x 4 = 1,280. Both edges must lie inside it, off the border, by no more
    // than 8 units: 8 and 1,272 still widen, while 9, 1,270 or an edge on the border (0 or 1,280)
    // leaves the whole scissor as it was.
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
    // The right edge is 640 - 1,280 + 1,280 = 640, offset and origin cancelling out. The top gets
    // 0 + 8 = 8. minX lifts the left edge from 0 to 16, and maxY lowers the bottom from 960 to
    // 900.
    rdp().setScissorWithAlign(0, 0, 0, 640, 960, align);
    const Prism::ScissorLevel& level = rdp().scissorStack.top();
    EXPECT_EQ(level.rect, (Prism::FixedRect{16, 8, 640, 900}));
    EXPECT_EQ(level.lrxOrigin, 1024);
    EXPECT_EQ(level.ulxOrigin, 0x800);
}

TEST_F(RdpState, StacksHoldSixteenLevelsAndPopsMarkOnlyWhenTheyDrop) {
    // A stack starts with one level, so 15 pushes fill it and the last five are dropped. A push
    // copies the top, which leaves the current colour as it was and marks nothing.
    for (int i = 0; i < 20; i++) rdp().pushEnvColor();
    EXPECT_EQ(rdp().envColorStack.depth, 16);
    EXPECT_EQ(changed(), 0u);
    rdp().reset();
    // The last level cannot be popped, so the colour in use does not change and nothing is marked.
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
    // A triangle has four 64-bit words of edges; bit 2 adds 8 for shade, bit 1 adds 8 for texture
    // and bit 0 adds 2 for depth, so 0x0F needs 4 + 8 + 8 + 2 = 22. The table is indexed by the
    // whole byte: 0xE4 is not cut down to 0x24 and has length 1.
    const std::pair<uint32_t, uint32_t> rows[] = {{0x08, 4}, {0x09, 6},  {0x0A, 12}, {0x0B, 14}, {0x0C, 12},
                                                  {0x0D, 14}, {0x0E, 20}, {0x0F, 22}, {0x24, 2},  {0x25, 2},
                                                  {0x29, 1}, {0x00, 1},  {0xE4, 1}};
    for (auto [command, words] : rows) EXPECT_EQ(rdp().commandLengths[command], words) << std::hex << command;
}

TEST_F(RdpState, PhysicalAddresses) {
    EXPECT_EQ(rdp().physicalAddress(0x81000010), 0x10u);
    EXPECT_EQ(rdp().physicalAddress(0x00123456), 0x123456u);
    // Without this the low 24 bits remain, 0x81000010 becoming 0x10; with extended addressing bit
    // 24 is kept as well.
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
    // A rectangle stays in the draw call being built until something ends it, so it is not in the
    // count yet. The change of pair ended the first rectangle, which is why the closed pair below
    // has one.
    EXPECT_EQ(pair().drawCallCount, 0u); // the rectangle stays open
    EXPECT_FALSE(rdp().colorImageChanged);
    EXPECT_EQ(workload().fbPairs[pairs - 1].drawCallCount, 1u);
}

TEST_F(RdpState, ALoadFromTheDrawnRowsSplitsThePair) {
    startColorImage();
    // Rows 10 to 19 of a 640-byte-row image: the rectangle's top lies inside
    // row 10 and its bottom inside row 19, and the drawn range takes both
    // rows whole.
    const uint32_t drawnStart = 0x100000 + 10 * 640, drawnEnd = 0x100000 + 20 * 640;
    // Both ranges are half open, so a load that merely touches the drawn rows at either end does
    // not split.
    const struct {
        const char* name;
        uint32_t start, end;
        bool splits;
    } loads[] = {
        {"ending where the drawn rows begin", drawnStart - 64, drawnStart, false},
        {"starting where they end", drawnEnd, drawnEnd + 64, false},
        {"the first row's first bytes", drawnStart, drawnStart + 2, true},
        {"the last row's last bytes", drawnEnd - 2, drawnEnd + 64, true},
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.name);
        rdp().fillRect(0, 41, 1276, 78); // after a split, in a pair of its own
        // The drawn colour area grows as soon as a rectangle is issued: in the last case the
        // rectangle is still open in a fresh pair, and the load splits the pair all the same.
        rdp().checkFramebufferOverlap(load.start, load.end);
        EXPECT_EQ(rdp().colorImageChanged, load.splits);
        if (load.splits) {
            EXPECT_EQ(pair().flushReason, 1u);
        }
    }
}

TEST_F(RdpState, ADepthChangeEndsThePairWithItsOwnReason) {
    startColorImage();
    rdp().fillRect(0, 0, 40, 40);
    const uint32_t pairs = workload().fbPairCount;
    rdp().setDepthImage(0x240000);
    rdp().fillRect(0, 0, 40, 40);
    ASSERT_EQ(workload().fbPairCount, pairs + 1);
    EXPECT_EQ(workload().fbPairs[pairs - 1].flushReason, 4u);
    EXPECT_EQ(pair().depthAddress, 0x240000u);
    EXPECT_EQ(pair().colorAddress, 0x100000u);
    EXPECT_FALSE(rdp().depthImageChanged);
}

// A 32-bit colour image, so that its rows (1,280 bytes) and the depth rows
// (640 bytes, two bytes a pixel) differ.
TEST_F(RdpState, ALoadFromTheDrawnDepthRowsSplitsThePairOnlyOnceDepthWasWritten) {
    rdp().setColorImage(0, 3, 320, 0x100000);
    rdp().setDepthImage(0x200000);
    rdp().checkImageChanges();
    const uint32_t depthStart = 0x200000 + 10 * 640, depthEnd = 0x200000 + 20 * 640;
    rdp().setOtherMode(0x00300000, 0x20); // fill, z-update
    rdp().fillRect(0, 40, 1276, 79);      // rows 10 to 19
    rdp().checkFramebufferOverlap(depthStart, depthStart + 64);
    EXPECT_FALSE(rdp().depthImageChanged) << "the open rectangle has not written depth yet";

    // depthWrite is set when a draw call ends, and a second rectangle is what ends the first.
    rdp().fillRect(0, 40, 1276, 79); // ends the first one, which wrote depth
    ASSERT_TRUE(pair().depthWrite);
    rdp().checkFramebufferOverlap(depthStart - 64, depthStart);
    rdp().checkFramebufferOverlap(depthEnd, depthEnd + 64);
    EXPECT_FALSE(rdp().depthImageChanged);
    rdp().checkFramebufferOverlap(depthStart, depthStart + 64);
    EXPECT_TRUE(rdp().depthImageChanged);
    EXPECT_EQ(pair().flushReason, 2u); // not 1: the colour rows were not read

    const uint32_t pairs = workload().fbPairCount;
    // The pair was closed with draw calls in it, so unchanged images still get a new pair, and the
    // check clears the flag.
    rdp().checkImageChanges(); // the next pair, with the same images
    EXPECT_EQ(workload().fbPairCount, pairs + 1);
    EXPECT_EQ(pair().depthAddress, 0x200000u);
    EXPECT_EQ(pair().colorSiz, 3);
    EXPECT_FALSE(rdp().depthImageChanged);
}

} // namespace rdp_state_test
