// Fill and texture rectangles and raw triangles: the rectangle each draws,
// its texture coordinates and sample bounds, and the pair's drawn areas.
#include <gtest/gtest.h>

#include "prism/host_values.h"
#include "support/renderer_kit.h"

namespace rectangle_test {

constexpr uint32_t OneCycle = 0, CopyMode = 0x00200000, FillMode = 0x00300000;

class Rectangles : public test::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        startColorImage();
    }
    void TearDown() override {
        Prism::host_values::wider_than_4_3 = 0;
        StateFixture::TearDown();
    }
    // The texture coordinates of vertex v of the last rectangle.
    Prism::float2 texcoord(uint32_t v) {
        const std::vector<float>& t = drawData().triTexcoordFloats;
        const size_t at = t.size() - 12 + 2 * v;
        return {t[at], t[at + 1]};
    }
    // A tile that the combiner samples, so the draw call has one tile.
    void useTexel0Tile() {
        rdp().setCombine(1u << 5); // the second cycle's colour a is TEXEL0
        rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp().setTileSize(0, 0, 0, 63 << 2, 63 << 2);
    }
    const Prism::DrawCallTile& firstTile() { return drawData().drawTiles.at(state->drawCall.tileIndex); }
};

TEST_F(Rectangles, FillModeSetsTheLowerRightFractionBits) {
    rdp().setOtherMode(FillMode, 0);
    rdp().fillRect(0, 0, 1276, 956);
    EXPECT_EQ(state->drawCall.rect, (Prism::FixedRect{0, 0, 1279, 959}));
    EXPECT_EQ(state->drawCall.rect.width(true, true), 320u);
    EXPECT_EQ(state->drawCall.triangleCount, 2u);
    EXPECT_EQ(drawData().triPositionFloats.size(), 24u);
    EXPECT_EQ(drawData().triColorFloats.size(), 24u);
    EXPECT_EQ(pair().projections[0].type, Prism::ProjectionType::Rectangle);
}

TEST_F(Rectangles, WideScreenWidensFillsThatNearlySpanTheImage) {
    Prism::host_values::wider_than_4_3 = 1;
    struct Row {
        uint32_t mode;
        int32_t ulx;
        Prism::FixedRect expected;
    };
    const Row rows[] = {
        {OneCycle, 4, {0, 0, 1280, 956}},
        {FillMode, 4, {0, 0, 1279, 959}},
        {OneCycle, 12, {12, 0, 1270, 956}},
    };
    for (const Row& row : rows) {
        rdp().setOtherMode(row.mode, 0);
        rdp().fillRect(row.ulx, 0, 1270, 956);
        EXPECT_EQ(state->drawCall.rect, row.expected) << row.ulx << " mode " << row.mode;
    }
    Prism::host_values::wider_than_4_3 = 0;
    rdp().setOtherMode(OneCycle, 0);
    rdp().fillRect(4, 0, 1270, 956);
    EXPECT_EQ(state->drawCall.rect, (Prism::FixedRect{4, 0, 1270, 956}));
}

TEST_F(Rectangles, InvertedAndEmptyRectanglesDrawNothing) {
    rdp().fillRect(40, 0, 20, 40);
    rdp().fillRect(0, 0, 0, 40);
    EXPECT_EQ(pair().projectionCount, 0u);
    EXPECT_TRUE(drawData().triPositionFloats.empty());
}

TEST_F(Rectangles, CopyModeStepsOneTexelAPixelWithDsdx4096) {
    rdp().setOtherMode(CopyMode, 0);
    rdp().texRect(0, 0, 15 << 2, 7 << 2, 0, 0, 0, 4096, 1024, false);
    EXPECT_EQ(state->drawCall.rect, (Prism::FixedRect{0, 0, 63, 31}));
    EXPECT_EQ(state->drawCall.rectDsdx, 1024);
    EXPECT_TRUE(state->drawCall.rectHasUnitTexelStep());
    EXPECT_EQ(texcoord(3).x, 16.0f);
    EXPECT_EQ(texcoord(3).y, 8.0f);
    EXPECT_EQ(state->drawCall.textureOn, 1);
    EXPECT_EQ(state->drawCall.textureLevels, 1);
}

// A rectangle 16 pixels wide and 8 high: flipped, s runs over the height
// and t over the width. The ends are taken in 1/4096 texel and truncated to
// 1/32 (16 x 1,001 / 1,024 texels is 15.640625, 15.625 kept).
TEST_F(Rectangles, AFlippedRectangleRunsSOverTheHeight) {
    struct Case {
        const char* name;
        int16_t s, t, dsdx, dtdy;
        bool flip;
        Prism::float2 first, end; // (s0, t0) and (s1, t1)
    };
    const Case cases[] = {
        {"flipped, unit steps", 0, 0, 1024, 1024, true, {0, 0}, {8, 16}},
        {"flipped", 96, 160, 1001, 2048, true, {3, 5}, {10.8125f, 37}},
        {"not flipped", 96, 160, 1001, 2048, false, {3, 5}, {18.625f, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rdp().texRect(0, 0, 64, 32, 0, c.s, c.t, c.dsdx, c.dtdy, c.flip);
        const Prism::float2 a = c.first, d = c.end;
        EXPECT_EQ(texcoord(0), a);
        // Template corners (1, 1) and (-1, -1).
        EXPECT_EQ(texcoord(1), c.flip ? (Prism::float2{a.x, d.y}) : (Prism::float2{d.x, a.y}));
        EXPECT_EQ(texcoord(2), c.flip ? (Prism::float2{d.x, a.y}) : (Prism::float2{a.x, d.y}));
        EXPECT_EQ(texcoord(3), d);
        EXPECT_EQ(texcoord(4), texcoord(1));
        EXPECT_EQ(texcoord(5), texcoord(2));
    }
}

// A rectangle 8 pixels high whose top lies inside a pixel: every t moves on
// by dtdy / 1,024 texels rounded down to 1/32 (arithmetically, for a
// negative step too).
TEST_F(Rectangles, AStartBetweenRowsShiftsEveryT) {
    struct Case {
        int32_t uly;
        int16_t dtdy;
        float t0, t1;
    };
    const Case cases[] = {
        {1, 2048, 2.0f, 2.0f + 2.0f * 8.0f},
        {1, 1500, 1.4375f, 11.71875f + 1.4375f},
        {1, -1500, -1.46875f, -11.71875f - 1.46875f},
        {0, 1500, 0.0f, 11.71875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "uly " << c.uly << ", dtdy " << c.dtdy);
        rdp().texRect(0, c.uly, 64, c.uly + 32, 0, 0, 0, 1024, c.dtdy, false);
        EXPECT_EQ(texcoord(0).y, c.t0);
        EXPECT_EQ(texcoord(3).y, c.t1);
    }
}

TEST_F(Rectangles, SampleBoundsFollowTheScissoredPart) {
    useTexel0Tile();
    rdp().setScissor(0, 0, 0, 40, 400);
    rdp().texRect(0, 0, 80, 32, 0, 0, 0, 1024, 1024, false);
    ASSERT_EQ(state->drawCall.tileCount, 1u);
    EXPECT_EQ(firstTile().minS, 0);
    EXPECT_EQ(firstTile().maxS, 10);
    EXPECT_EQ(firstTile().maxT, 8);
    EXPECT_EQ(pair().drawColorRect, (Prism::FixedRect{0, 0, 40, 32}));

    rdp().setScissor(0, 0, 0, 400, 400);
    rdp().texRect(0, 0, 80, 32, 0, 32, 0, 1024, 1024, false);
    EXPECT_EQ(firstTile().minS, 0); // the same tile record: its bounds only grow
    EXPECT_EQ(firstTile().maxS, 21);
}

// A scissor cutting every side of a 20 x 16 pixel rectangle inside a pixel:
// the part inside starts 2 pixels in and 3 down and ends 13 across and 11
// down (each edge rounded up), and the bounds are its texels, s over the
// height when flipped.
TEST_F(Rectangles, SampleBoundsOfAFlippedRectangleSwapTheDistances) {
    struct Case {
        bool flip;
        int32_t minS, maxS, minT, maxT;
    };
    // s0 = 3, t0 = 5, 1,001 / 1,024 texels across a pixel, 2 down.
    const Case cases[] = {
        {false, 4, 16, 11, 27}, // s 4.9375 to 15.6875, t 11 to 27
        {true, 5, 14, 9, 31},   // s 5.90625 to 13.75, t 9 to 31
    };
    rdp().setScissor(0, 6, 9, 50, 41);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flip ? "flipped" : "not flipped");
        useTexel0Tile(); // a tile record of its own
        rdp().texRect(0, 0, 80, 64, 0, 96, 160, 1001, 2048, c.flip);
        ASSERT_EQ(state->drawCall.tileCount, 1u);
        EXPECT_EQ(firstTile().minS, c.minS);
        EXPECT_EQ(firstTile().maxS, c.maxS);
        EXPECT_EQ(firstTile().minT, c.minT);
        EXPECT_EQ(firstTile().maxT, c.maxT);
    }
}

TEST_F(Rectangles, OutsideTheScissorAddsACallButNoDrawnArea) {
    useTexel0Tile();
    rdp().setScissor(0, 0, 0, 400, 400);
    rdp().texRect(800, 800, 880, 880, 0, 0, 0, 1024, 1024, false);
    EXPECT_EQ(state->drawCall.triangleCount, 2u);
    EXPECT_TRUE(pair().drawColorRect.isNull());
    EXPECT_EQ(pair().scissorRect, (Prism::FixedRect{0, 0, 400, 400}));
    EXPECT_EQ(firstTile().minS, INT_MAX);
    EXPECT_EQ(firstTile().maxS, INT_MIN);
}

TEST_F(Rectangles, TheLowerRightEdgeSnapsToANearScissorWhenEnabled) {
    rdp().setScissor(0, 0, 0, 1280, 960);
    const struct {
        const char* name;
        Prism::FixedRect drawn, expected;
    } rows[] = {
        {"a pixel inside", {0, 0, 1276, 956}, {0, 0, 1280, 960}},
        {"a pixel outside", {0, 0, 1284, 964}, {0, 0, 1280, 960}},
        {"more than a pixel away", {0, 0, 1275, 955}, {0, 0, 1275, 955}},
        {"starting on the scissor's right edge", {1280, 0, 1283, 956}, {1280, 0, 1283, 960}},
        {"starting on its bottom edge", {0, 960, 1276, 963}, {0, 960, 1280, 963}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        rdp().fillRect(row.drawn.ulx, row.drawn.uly, row.drawn.lrx, row.drawn.lry);
        EXPECT_EQ(state->drawCall.rect, row.expected);
    }
    enhancementConfig.rectFixLRWithScissor = false;
    rdp().fillRect(0, 0, 1277, 957);
    EXPECT_EQ(state->drawCall.rect, (Prism::FixedRect{0, 0, 1277, 957}));
}

TEST_F(Rectangles, AlignmentOriginsPlaceTheRectangle) {
    // Offsets first, then each edge's own origin: the left edge from the
    // middle of the 320-pixel image, the right one from its right edge.
    Prism::ExtendedAlignment placed;
    placed.ulxOrigin = 512;
    placed.lrxOrigin = 1024;
    placed.ulxOffset = -64;
    placed.ulyOffset = 8;
    placed.lrxOffset = -12;
    placed.lryOffset = 20;
    rdp().fillRectWithAlign(0, 0, 0, 32, placed);
    EXPECT_EQ(state->drawCall.rect, (Prism::FixedRect{640 - 64, 8, 1280 - 12, 52}));
    EXPECT_EQ(state->drawCall.rectOrigins[0], 512);
    EXPECT_EQ(state->drawCall.rectOrigins[1], 1024);
    rdp().setScissorAlignMode(2);
    rdp().fillRect(0, 0, 8, 8);
    EXPECT_EQ(state->drawCall.scissorAlignMode, 2);
    EXPECT_EQ(state->drawCall.rectOrigins[0], 0x800);
}

TEST_F(Rectangles, ZUpdateWidensTheDrawnDepthArea) {
    rdp().setOtherMode(OneCycle, 0x20);
    rdp().fillRect(8, 8, 40, 40);
    EXPECT_EQ(pair().drawDepthRect, (Prism::FixedRect{8, 8, 40, 40}));
    EXPECT_EQ(pair().drawColorRect, (Prism::FixedRect{8, 8, 40, 40}));
}

TEST_F(Rectangles, RawTriangleBatchesShareOneCall) {
    const Prism::float4 positions[6] = {{1.5f, 2, 0, 1}, {10, 2, 0, 1}, {1.5f, 9.25f, 0, 1},
                                        {20, 20, 0, 1},  {30.25f, 20, 0, 1}, {20, 29.5f, 0, 1}};
    const Prism::float2 texcoords[6] = {};
    const Prism::float4 colors[6] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
    rdp().drawTriangles(1, positions, texcoords, colors, 2, 0);
    rdp().drawTriangles(1, positions + 3, texcoords + 3, colors + 3, 2, 0);
    EXPECT_EQ(state->drawCall.triangleCount, 2u);
    EXPECT_EQ(state->drawCall.textureTile, 2);
    EXPECT_EQ(pair().projectionCount, 1u);
    EXPECT_EQ(pair().projections[0].type, Prism::ProjectionType::Triangle);
    EXPECT_EQ(drawData().triColorFloats.size(), 24u);
    // From the null rectangle: 4x truncated, the lower right from x and y
    // rounded up.
    EXPECT_EQ(pair().drawColorRect, (Prism::FixedRect{6, 8, 124, 120}));
    rdp().fillRect(0, 0, 4, 4);
    EXPECT_EQ(pair().projections[0].drawCallCount, 1u);
    EXPECT_EQ(pair().projections[0].drawCalls[0].triangleCount, 2u);
}

// The world range a triangle call leaves behind in the draw call being built
// (min 5, max 7 here) is not the rectangle's or the raw triangles': they
// are drawn in screen space.
TEST_F(Rectangles, ScreenSpaceCallsTakeNoWorldRangeFromTheCallBefore) {
    const Prism::float4 positions[3] = {{1, 1, 0, 1}, {9, 1, 0, 1}, {1, 9, 0, 1}};
    const Prism::float2 texcoords[3] = {};
    const Prism::float4 colors[3] = {};
    auto inherit = [&] {
        state->drawCall.minWorldMatrix = 5;
        state->drawCall.maxWorldMatrix = 7;
    };
    inherit();
    rdp().fillRect(0, 0, 40, 40);
    EXPECT_EQ(state->drawCall.minWorldMatrix, 0u);
    EXPECT_EQ(state->drawCall.maxWorldMatrix, 0u);
    state->flushDrawCall();
    inherit();
    rdp().drawTriangles(1, positions, texcoords, colors, 0, 0);
    EXPECT_EQ(state->drawCall.minWorldMatrix, 0u);
    EXPECT_EQ(state->drawCall.maxWorldMatrix, 0u);
}

} // namespace rectangle_test
