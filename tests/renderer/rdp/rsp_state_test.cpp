// The RSP's reset, mode stacks, segment translation and light setters.
#include <gtest/gtest.h>

#include "support/renderer_kit.h"

namespace rsp_state_test {

using RspState = test::StateFixture;

TEST_F(RspState, ResetLeavesZeroMatricesAndTheConsoleModes) {
    // The state is dirtied first, and at entry 5 as well as entry 0, so a reset that clears just
    // the bottom of a stack fails here.
    rsp().modelMatrixStack[5] = Prism::float4x4::identity();
    rsp().modelMatrixStackSize = 6;
    rsp().projectionMatrixStack[0] = Prism::float4x4::identity();
    for (uint32_t segment = 0; segment < 16; segment++) rsp().setSegment(segment, 0x00100000 + 0x1230 * segment);
    rsp().reset();
    EXPECT_EQ(rsp().modelMatrixStackSize, 1);
    for (const Prism::float4x4& m : rsp().modelMatrixStack) EXPECT_EQ(m, Prism::float4x4{});
    EXPECT_EQ(rsp().projectionMatrixStack[0], Prism::float4x4{});
    EXPECT_EQ(rsp().geometryMode(), 0x00800000u);
    EXPECT_EQ(rsp().otherMode().high, 0x00080CFFu);
    EXPECT_EQ(rsp().clipRatios, (std::array<int16_t, 4>{1, 1, -1, -1}));
    EXPECT_EQ(rsp().extendedViewMatrix, Prism::float4x4::identity());
    EXPECT_EQ(rsp().viewportOrigin, 2048);
    EXPECT_EQ(rsp().segments, (std::array<uint32_t, 16>{})) << "a segment of the last task carried over";
    // Segment 3 held 0x00103690 before the reset, so a base that survived would give 0x001036D0.
    // With the base at zero only the offset 0x40 remains.
    EXPECT_EQ(rsp().segmentedToPhysical(0x03000040), 0x00000040u);
}

TEST_F(RspState, PopsAtOneEntryChangeNothing) {
    state->updateDrawCallAttributes(); // clears the set
    // Written straight to the RDP as a marker that differs from the RSP's own mode: a pop that
    // still forwarded its mode would overwrite it.
    rdp().otherMode = {1, 2};
    rsp().popGeometryMode();
    rsp().popOtherMode();
    EXPECT_EQ(state->drawStatus.changedBits, 0u);
    EXPECT_EQ(rdp().otherMode, (Prism::OtherMode{1, 2})); // the RDP was not called
    EXPECT_EQ(rsp().geometryModeStackSize, 1);

    rsp().pushGeometryMode();
    rsp().setGeometryMode(0x4);
    rsp().popGeometryMode();
    EXPECT_EQ(rsp().geometryMode(), 0x00800000u);
    EXPECT_TRUE(state->drawStatus.isChanged(Prism::DrawAttributeGeometryMode));
    // Twenty pushes on top of the first entry would make 21. The size stops at 16, and the pushes
    // beyond that are dropped.
    for (int i = 0; i < 20; i++) rsp().pushOtherMode();
    EXPECT_EQ(rsp().otherModeStackSize, 16);
}

TEST_F(RspState, SegmentTranslationWithAndWithoutExtendedAddressing) {
    rsp().setSegment(1, 0x00100000);
    rsp().setSegment(2, 0x00040000);
    struct Row {
        bool extended;
        uint32_t address;
        uint32_t segmented, physical, word;
    };
    // The first row adds offset 0x123 to segment 1's base. The physical form then clears the low
    // three bits, the word form only two: 0x126 becomes 0x120 and 0x124. With extended addressing,
    // an address with bit 31 set skips the segment table, while one without it is translated as
    // before. The last row goes through segment 15, whose base is still zero.
    const Row rows[] = {
        {false, 0x01000123, 0x00100123, 0x00100120, 0x00100120},
        {false, 0x01000126, 0x00100126, 0x00100120, 0x00100124},
        {false, 0x82000010, 0x00040010, 0x00040010, 0x00040010}, // bit 31 is part of the segment field
        {true, 0x82000010, 0x82000010, 0x02000010, 0x02000010},
        {true, 0x01000123, 0x00100123, 0x00100120, 0x00100120},
        {false, 0x0FFFFFFF, 0x00FFFFFF, 0x00FFFFF8, 0x00FFFFFC},
    };
    for (const Row& row : rows) {
        state->extendedRdramAddressing = row.extended;
        SCOPED_TRACE(testing::Message() << std::hex << row.address << " extended " << row.extended);
        EXPECT_EQ(rsp().segmentedAddress(row.address), row.segmented);
        EXPECT_EQ(rsp().segmentedToPhysical(row.address), row.physical);
        EXPECT_EQ(rsp().segmentedToPhysicalWord(row.address), row.word);
    }
}

TEST_F(RspState, OtherModeHighWithLengthTwoAndShiftTwentyChangesOnlyThoseBits) {
    rsp().setOtherMode(0xFFFFFFFF, 0x12345678);
    rsp().setOtherModeH(2, 20, 0x00100000);
    // Length 2 at shift 20 covers the mask 0x00300000. Those bits are cleared before the new value
    // is merged, so the old 3 becomes 1 and F turns into D.
    EXPECT_EQ(rdp().otherMode.high, 0xFFDFFFFFu);
    EXPECT_EQ(rdp().otherMode.low, 0x12345678u);
    // Three bits from bit 0: the final 8 keeps its bit 3 and takes 5 below it, giving D.
    rsp().setOtherModeL(3, 0, 0x5);
    EXPECT_EQ(rdp().otherMode.low, 0x1234567Du);
}

TEST_F(RspState, LightsAreReadInConsoleByteOrderAndOutOfRangeRequestsAreIgnored) {
    test::write_console_light(rdram, 0x3000, 10, 20, 30, -127, 0, 64, 1);
    rsp().setLight(2, 0x00003000);
    EXPECT_EQ(rsp().lights[2][0], 10);
    EXPECT_EQ(rsp().lights[2][2], 30);
    EXPECT_TRUE(rsp().isPointLight(2));
    EXPECT_EQ(int8_t(rsp().lights[2][8]), -127);
    // Cleared after the valid load, so the flag below can only come from the two rejected
    // requests.
    rsp().lightsChanged = false;
    rsp().setLight(8, 0x3000);
    rsp().setLight(3, 0x00FFFFF8); // past the 8 MiB of console memory
    EXPECT_FALSE(rsp().lightsChanged);
    EXPECT_EQ(rsp().lights[3], (std::array<uint8_t, 16>{}));

    // The colour is stored from byte 4 on, most significant byte first.
    rsp().setLightColor(1, 0x11223344);
    EXPECT_EQ(rsp().lights[1][4], 0x11);
    EXPECT_EQ(rsp().lights[1][7], 0x44);
}

TEST_F(RspState, LookAtNormalisesItsDirectionAndKeepsAZeroOne) {
    test::write_console_light(rdram, 0x3000, 0, 0, 0, 0, 0, 0);
    test::write_console_light(rdram, 0x3010, 0, 0, 0, 3, 0, 4);
    rsp().setLookAt(1, 0x3010);
    // The direction (3, 0, 4) has length 5, hence 0.6 and 0.8.
    EXPECT_FLOAT_EQ(rsp().lookAt.y.x, 0.6f);
    EXPECT_FLOAT_EQ(rsp().lookAt.y.z, 0.8f);
    // A zero direction has no length to divide by; dividing anyway would leave NaN, which fails
    // the comparison.
    rsp().setLookAt(0, 0x3000);
    EXPECT_EQ(rsp().lookAt.x, Prism::float3{});
}

TEST_F(RspState, ImageCommandsReachTheRdpThroughTheSegments) {
    rsp().setSegment(6, 0x00180000);
    rsp().setColorImage(0, 2, 320, 0x06000100);
    // Segment 6's base plus the offset 0x100: the RDP receives an address that is already
    // translated.
    EXPECT_EQ(rdp().colorImage.address, 0x00180100u);
    EXPECT_TRUE(rdp().colorImageChanged);
}

} // namespace rsp_state_test
