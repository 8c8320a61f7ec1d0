#include <gtest/gtest.h>

#include <cmath>

#include "pair_fixture.h"
#include "prism/framebuffers/color_packing.h"
#include "prism/framebuffers/pair_layout.h"

namespace {

using Prism::DrawRecord;
using Prism::FixedRect;
using Prism::PairLayoutParams;
using prismtest::cycle;
using prismtest::PairBuilder;
using prismtest::pixels;

// A 320 x 240 picture at scale 1 on a 16:9 target (427 pixels wide).
PairLayoutParams wideTarget() {
    PairLayoutParams p;
    p.framebufferWidth = 320;
    p.framebufferHeight = 240;
    p.targetWidth = 427;
    p.targetHeight = 240;
    p.sourceAspectRatio = 4.0f / 3.0f;
    p.targetAspectRatio = 16.0f / 9.0f;
    p.extendedAspectPercentage = 1.0f;
    return p;
}

struct Laid {
    std::vector<DrawRecord> records;
    std::vector<Prism::RenderIndices> indices;
    std::vector<uint32_t> group;
};

Laid layOut(const PairBuilder& b, const PairLayoutParams& params, bool hasColorTarget = true) {
    Laid laid;
    Prism::layoutFramebufferPair(b.workload, b.workload.fbPairCount - 1, hasColorTarget, params, nullptr,
                                 {laid.records, laid.indices, laid.group});
    return laid;
}

TEST(PairLayoutAspect, SourceMatchAndForcedScaleFollowTheScissorRatio) {
    struct Row {
        FixedRect scissor;
        float source, target, forced;
        bool match, forcedUsed;
        float scale;
    } rows[] = {
        {pixels(0, 0, 320, 240), 4.0f / 3.0f, 16.0f / 9.0f, 1.0f, true, false, 1.3333334f},
        {pixels(0, 0, 240, 240), 4.0f / 3.0f, 16.0f / 9.0f, 1.0f, false, false, 1.0f},
        {pixels(0, 0, 220, 100), 2.0f, 3.0f, 1.0f, false, false, 1.0f}, // a deviation of exactly 0.1
        {pixels(0, 0, 219, 100), 2.0f, 3.0f, 1.0f, true, false, 1.5f},
        {pixels(0, 0, 320, 240), 1.0f, 1.0f, 1.25f, false, true, 1.25f}, // the synchronous path's factor
        {pixels(0, 0, 240, 240), 1.0f, 1.0f, 1.25f, true, false, 1.0f},
    };
    for (const Row& row : rows) {
        PairLayoutParams p;
        p.sourceAspectRatio = row.source;
        p.targetAspectRatio = row.target;
        p.forcedAspectRatioScale = row.forced;
        const Prism::AspectDecision d = Prism::decideAspect(row.scissor, p);
        EXPECT_EQ(d.sourceMatch, row.match) << row.scissor.lrx;
        EXPECT_EQ(d.forced, row.forcedUsed) << row.scissor.lrx;
        EXPECT_NEAR(d.aspectRatioScale, row.scale, 1e-4f) << row.scissor.lrx;
    }
    EXPECT_NEAR(1.0f / Prism::decideAspect(pixels(0, 0, 320, 240), wideTarget()).aspectRatioScale, 0.75f, 1e-5f);
}

TEST(PairLayoutOrigins, EdgesStayAtTheirAnchorWhileTheRestMovesByTheStretch) {
    // W = 320, stretch 0.75: (left, right, origin, e) -> scissor x0, x1.
    struct Row {
        int32_t left, right;
        uint16_t origin;
        float e;
        int32_t x0, x1;
    } rows[] = {
        {0, 100, 0, 1.0f, 0, 75},          // the left edge stays at 0
        {220, 320, 1024, 1.0f, 245, 320},  // the right edge stays at 320
        {110, 210, 512, 1.0f, 122, 198},   // the centre
        {0, 100, 0, 0.0f, 40, 115},        // e = 0: everything anchors at 160
        {220, 320, 1024, 0.0f, 205, 280},
        {0, 100, 2048, 1.0f, 40, 115},     // no origin: the centre
    };
    for (const Row& row : rows) {
        const FixedRect rect = pixels(row.left, 0, row.right, 10);
        const rhi::RenderRect s = Prism::scaleRectToScissor(rect, {1, 1}, 320, 0.75f, row.e, 0, row.origin, row.origin);
        EXPECT_EQ(s.left, row.x0) << row.left << " origin " << row.origin << " e " << row.e;
        EXPECT_EQ(s.right, row.x1) << row.left << " origin " << row.origin << " e " << row.e;
        const rhi::RenderViewport v = Prism::scaleRectToViewport(rect, {1, 1}, 320, 0.75f, row.e, 0, row.origin, row.origin);
        EXPECT_NEAR(v.x, std::round(float(row.x0)), 1.0f);
        EXPECT_NEAR(v.x + v.width, float(row.x1), 1.0f);
    }
}

TEST(PairLayoutOrigins, AnchoredEdgesSnapToTheVerticalScaleAndTheMisalignment) {
    const FixedRect rect = pixels(3, 1, 101, 11);
    // Scale 3: x0 = 9 stays on the grid, x1 = 303 too; misalignment 2 moves both.
    const rhi::RenderRect s = Prism::scaleRectToScissor(rect, {3, 3}, 320, 1.0f, 1.0f, 2, 0, 1024);
    EXPECT_EQ(s.left, 9 - 2);
    EXPECT_EQ(s.right, 303 - 2);
    EXPECT_EQ(s.top, 3);
    EXPECT_EQ(s.bottom, 33);
    // Without origins nothing snaps.
    const rhi::RenderRect free = Prism::scaleRectToScissor(rect, {3, 3}, 320, 1.0f, 1.0f, 2, 2048, 2048);
    EXPECT_EQ(free.left, 9);
    // A scale below one half rounds to no grid at all instead of dividing by zero.
    const rhi::RenderRect tiny = Prism::scaleRectToScissor(rect, {0.25f, 0.25f}, 320, 1.0f, 1.0f, 0, 0, 1024);
    EXPECT_LE(tiny.left, tiny.right);
    EXPECT_EQ(Prism::scaleRectToScissor(FixedRect(), {1, 1}, 320, 1.0f, 1.0f, 0, 0, 0).right, 0) << "null rectangle";
}

TEST(PairLayoutRecords, FillClearsTakeHighlightColourDepthOrImageFormat) {
    struct Row {
        uint8_t siz;
        bool colorTarget;
        uint32_t highlight;
        Prism::float4 expected;
    } rows[] = {
        {2, true, 0, Prism::unpackRGBA5551(0xF801)},
        {3, true, 0, Prism::unpackRGBA8(0x12345678)},
        {2, true, 0xFF0000FF, Prism::unpackRGBA8(0xFF0000FF)},
        {2, false, 0, {Prism::decodeN64Depth(0xF801), 0, 0, 0}},
    };
    for (const Row& row : rows) {
        PairBuilder b(320, pixels(0, 0, 320, 240), row.siz);
        b.projection(Prism::ProjectionType::Rectangle);
        Prism::DrawCall call = prismtest::fill(pixels(0, 0, 320, 240), row.siz == 3 ? 0x12345678 : 0xABCDF801);
        call.debugColor = row.highlight;
        b.draw(call);
        const Laid laid = layOut(b, wideTarget(), row.colorTarget);
        ASSERT_EQ(laid.records.size(), 1u);
        EXPECT_EQ(laid.records[0].kind, DrawRecord::FillClear);
        EXPECT_EQ(laid.records[0].clearValue, row.expected) << int(row.siz) << " " << row.colorTarget;
        EXPECT_EQ(laid.indices[0].highlightColor, row.highlight);
    }
}

TEST(PairLayoutRecords, FillsThatDoNotSpanTheScissorAreStretched) {
    PairBuilder b;
    b.projection(Prism::ProjectionType::Rectangle);
    b.draw(prismtest::fill(pixels(0, 0, 320, 240), 0));
    b.draw(prismtest::fill(pixels(0, 0, 100, 240), 0));
    PairLayoutParams p = wideTarget();
    p.targetAspectRatio = 8.0f / 3.0f; // a stretch of exactly one half
    p.horizontalMisalignment = 2.0f;   // only anchored edges take it
    const Laid laid = layOut(b, p);
    EXPECT_EQ(laid.records[0].clearRect.left, 0);
    EXPECT_EQ(laid.records[0].clearRect.right, 320);
    EXPECT_EQ(laid.records[1].clearRect.left, 80);
    EXPECT_EQ(laid.records[1].clearRect.right, 130);
}

TEST(PairLayoutRecords, VertexTestGuardsTheDrawsUntilItsEnd) {
    PairBuilder b;
    b.projection(Prism::ProjectionType::Perspective);
    Prism::DrawCall start = prismtest::triangles(1, 12);
    start.vertexTestMode = 1;
    start.vertexTestIndex = 7;
    b.draw(start);
    b.draw(prismtest::triangles(10, 15));
    b.draw(prismtest::triangles(4, 45));
    Prism::DrawCall end = prismtest::triangles(1, 57);
    end.vertexTestMode = 2;
    b.draw(end);
    b.draw(prismtest::triangles(2, 99));

    PairLayoutParams p = wideTarget();
    p.resolutionScale = {2.0f, 2.0f};
    const Laid laid = layOut(b, p);
    ASSERT_EQ(laid.records.size(), 5u);
    const DrawRecord& test = laid.records[0];
    EXPECT_EQ(test.kind, DrawRecord::VertexTest);
    EXPECT_EQ(test.vertexTest.indexCount, 42u);
    EXPECT_EQ(test.vertexTest.vertexIndex, 7u);
    EXPECT_EQ(test.vertexTest.srcIndexStart, 15u);
    EXPECT_EQ(test.vertexTest.dstIndexStart, 0u);
    EXPECT_EQ(test.vertexTest.resolutionScale, (Prism::float2{2.0f, 2.0f}));
    EXPECT_EQ(laid.records[1].start, 0u);
    EXPECT_EQ(laid.records[2].start, 30u);
    EXPECT_EQ(laid.records[1].flags & DrawRecord::FlagVertexTestIndices, DrawRecord::FlagVertexTestIndices);
    EXPECT_EQ(laid.records[3].kind, DrawRecord::Nothing);
    EXPECT_EQ(laid.records[4].start, 99u);
    EXPECT_EQ(laid.records[4].flags, 0);
    EXPECT_EQ(laid.group, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

TEST(PairLayoutRecords, NoiseFlagsOnlyRectanglesWithoutDepth) {
    constexpr uint32_t noiseDither = 0x80;
    PairBuilder b;
    b.projection(Prism::ProjectionType::Rectangle);
    b.draw(prismtest::rectangle(pixels(0, 0, 10, 10), cycle(0) | noiseDither));
    b.draw(prismtest::rectangle(pixels(0, 0, 10, 10), cycle(0) | noiseDither, 0x10)); // depth compare
    b.draw(prismtest::rectangle(pixels(0, 0, 10, 10), cycle(0)));
    b.projection(Prism::ProjectionType::Perspective);
    Prism::DrawCall tri = prismtest::triangles(1, 0);
    tri.otherModeH = noiseDither;
    b.draw(tri);

    PairLayoutParams p = wideTarget();
    p.postBlendNoise = true;
    const Laid laid = layOut(b, p);
    const uint8_t noise = DrawRecord::FlagNoise;
    EXPECT_EQ(laid.records[0].flags & noise, noise);
    EXPECT_EQ(laid.records[1].flags & noise, 0);
    EXPECT_EQ(laid.records[2].flags & noise, 0);
    EXPECT_EQ(laid.records[3].flags & noise, 0);
    p.postBlendNoiseNegativeOnly = true;
    EXPECT_EQ(layOut(b, p).records[0].flags, noise | DrawRecord::FlagNoiseDarkenOnly);
    p.postBlendNoise = false;
    EXPECT_EQ(layOut(b, p).records[0].flags, 0);
}

TEST(PairLayoutRecords, NullScissorsAndTheDrawLimitStopRecords) {
    PairBuilder b;
    b.projection(Prism::ProjectionType::Rectangle);
    b.pair().projections[0].scissorRect = FixedRect(); // skipped, draw calls and all
    b.pair().projections[0].drawCalls.push_back(prismtest::rectangle(pixels(0, 0, 1, 1)));
    b.pair().projections[0].drawCallCount = 1;
    b.projection(Prism::ProjectionType::Rectangle);
    for (int i = 0; i < 2; i++) b.draw(prismtest::rectangle(pixels(0, 0, 10, 10)));
    b.projection(Prism::ProjectionType::Rectangle);
    for (int i = 0; i < 2; i++) b.draw(prismtest::rectangle(pixels(0, 0, 10, 10)));

    EXPECT_EQ(layOut(b, wideTarget()).records.size(), 4u);
    PairLayoutParams p = wideTarget();
    p.drawCallLimit = 3;
    const Laid limited = layOut(b, p);
    EXPECT_EQ(limited.records.size(), 3u);
    EXPECT_EQ(limited.indices.size(), 3u);
}

// A perspective view spanning x 5 to 315 pixels (20 to 1260 units, centre
// 640) and y 20 to 220, with its scissor the whole picture.
uint32_t wideView(PairBuilder& b, uint16_t origin = 2048) {
    const uint32_t t = b.transform({160, 120}, {155, 100}, origin);
    b.projection(Prism::ProjectionType::Perspective, t);
    b.draw(prismtest::triangles(1, 0));
    return t;
}

TEST(PairLayoutWideViewport, ViewsCoveringTheWidthAreWidenedUnlessTheyHaveAnOrigin) {
    PairBuilder wide;
    wideView(wide);
    const DrawRecord wideRecord = layOut(wide, wideTarget()).records[0];
    EXPECT_EQ(wideRecord.screenScale, (Prism::float2{1.0f, 1.0f}));
    EXPECT_EQ(wideRecord.scissor.left, 5);
    EXPECT_EQ(wideRecord.scissor.right, 315);

    PairBuilder anchored;
    wideView(anchored, 0);
    const DrawRecord record = layOut(anchored, wideTarget()).records[0];
    EXPECT_GT(record.scissor.left, 5) << "compressed";
    EXPECT_LT(record.scissor.right, 315) << "compressed";
}

TEST(PairLayoutWideViewport, RectanglesInsideAWideAreaAnchorToItsCentre) {
    PairLayoutParams p = wideTarget();
    p.horizontalMisalignment = 3.0f; // shows which rectangles are anchored
    const Prism::DrawCall inside = prismtest::rectangle(pixels(100, 100, 150, 150));

    PairBuilder plain;
    plain.projection(Prism::ProjectionType::Rectangle);
    plain.draw(inside);
    PairBuilder withArea;
    wideView(withArea);
    withArea.projection(Prism::ProjectionType::Rectangle);
    withArea.draw(inside);

    const DrawRecord free = layOut(plain, p).records[0];
    const DrawRecord anchored = layOut(withArea, p).records[1];
    // Origin lround(640 x 1024 / 1280) = 512 anchors at the centre, like no
    // origin, but anchored edges take the misalignment: 3 pixels of 427.
    const float F = 320.0f;
    EXPECT_NEAR((anchored.screenOffset.x - free.screenOffset.x) * F / 2, -3.0f, 1e-3f);
    EXPECT_EQ(anchored.screenScale, free.screenScale);
}

} // namespace
