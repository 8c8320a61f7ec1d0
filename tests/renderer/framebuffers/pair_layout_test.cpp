/*
 * Checks how a framebuffer pair's draw calls become draw records: which aspect scale applies,
 * where rectangles, views and scissors land, and which clears, vertex tests and flags result. The
 * aspect and origin tests call the layout's helper functions directly. The others fill a
 * PairBuilder, a projection first and then its draws, and read the records that layOut returns in
 * draw order. The recurring arithmetic is the stretch: an edge x moves to (x - anchor) x stretch +
 * anchor and is then scaled to target pixels. Each test builds its own data, so the order of the
 * tests does not matter.
 */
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
    // Source over target ratio, (4/3) / (16/9), gives the stretch of 0.75 that the tests using
    // these parameters expect unless they change a ratio.
    p.targetAspectRatio = 16.0f / 9.0f;
    // A fraction despite its name: at 1 an anchored edge keeps its full distance from the centre,
    // at 0 the anchors fall together in the centre.
    p.extendedAspectPercentage = 1.0f;
    return p;
}

// Owns the lists that one layout fills, so records can be read after the layout has returned.
struct Laid {
    std::vector<DrawRecord> records;
    std::vector<Prism::RenderIndices> indices;
    std::vector<uint32_t> group;
};

// Lays out the builder's last pair into new lists, so repeated calls on one builder do not mix.
// The builder is left unchanged, which lets a test vary only the parameters between calls.
Laid layOut(const PairBuilder& b, const PairLayoutParams& params, bool hasColorTarget = true) {
    Laid laid;
    Prism::layoutFramebufferPair(b.workload, b.workload.fbPairCount - 1, hasColorTarget, params, nullptr,
                                 {laid.records, laid.indices, laid.group});
    return laid;
}

// The scissor's width to height ratio is compared with the source ratio, and the deviation
// relative to the source must stay below 0.1: 2.2 against 2 is exactly 0.1 and fails, 2.19 gives
// 0.095 and matches. A match yields target / source, here 3 / 2 = 1.5. Without a match the forced
// factor applies, which is 1 when nothing is forced.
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
        // A match wins over a forced factor: the last row has 1.25 to offer but keeps target /
        // source = 1.
        EXPECT_EQ(d.forced, row.forcedUsed) << row.scissor.lrx;
        EXPECT_NEAR(d.aspectRatioScale, row.scale, 1e-4f) << row.scissor.lrx;
    }
    // The inverse of the decided scale is the stretch that x coordinates take in the tests below.
    EXPECT_NEAR(1.0f / Prism::decideAspect(pixels(0, 0, 320, 240), wideTarget()).aspectRatioScale, 0.75f, 1e-5f);
}

// An origin o anchors an edge at o x 320 / 1024 pixels, and e below 1 moves that anchor towards
// the centre at 160. In the third row (110 - 160) x 0.75 + 160 = 122.5 and (210 - 160) x 0.75 +
// 160 = 197.5; the scissor rounds outwards, to 122 and 198.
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
        // The viewport rounds to the nearest pixel instead of outwards, so its edges may be up to
        // one pixel away from the scissor's.
        EXPECT_NEAR(v.x, std::round(float(row.x0)), 1.0f);
        EXPECT_NEAR(v.x + v.width, float(row.x1), 1.0f);
    }
}

// A stretch of 1 leaves only scaling, snapping and misalignment. Since 3 x 3 = 9 and 101 x 3 = 303
// are multiples of the vertical scale, the snap takes nothing off and the misalignment alone
// shows. Top and bottom are not shifted by it.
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
    // No exact position is expected at this scale, only edges that are still in order.
    EXPECT_LE(tiny.left, tiny.right);
    EXPECT_EQ(Prism::scaleRectToScissor(FixedRect(), {1, 1}, 320, 1.0f, 1.0f, 0, 0, 0).right, 0) << "null rectangle";
}

// Edges take the horizontal scale and anchored ones snap to the vertical
// scale's grid: rect (3, 1)-(101, 11), origins left and right, stretch 0.75,
// scale (2.5, 2). Left: (3 x 0.75) x 2.5 = 5.625; right: ((101 - 320) x
// 0.75 + 320) x 2.5 = 389.375; then less their remainder by 2 and the
// misalignment 1.
TEST(PairLayoutOrigins, EdgesTakeTheHorizontalScaleAndSnapToTheVerticalOne) {
    const FixedRect rect = pixels(3, 1, 101, 11);
    // Rounding comes before the snap, and the remainder is taken from the rounded edge: 5.625
    // becomes 5, which is 1 over the grid of 2, and 389.375 becomes 390, which lies on it.
    const rhi::RenderRect s = Prism::scaleRectToScissor(rect, {2.5f, 2.0f}, 320, 0.75f, 1.0f, 1, 0, 1024);
    EXPECT_EQ(s.left, 3) << "floor 5, 5 - 1 - 1";
    EXPECT_EQ(s.right, 389) << "ceil 390, 390 - 0 - 1";
    // Vertical edges are neither stretched nor snapped: 1 x 2 and 11 x 2.
    EXPECT_EQ(s.top, 2);
    EXPECT_EQ(s.bottom, 22);
    // The viewport rounds the same edges to 6 and 389 and so snaps to other grid lines. It spans 5
    // to 387 where the scissor spans 3 to 389, so neither can stand in for the other.
    const rhi::RenderViewport v = Prism::scaleRectToViewport(rect, {2.5f, 2.0f}, 320, 0.75f, 1.0f, 1.0f, 0, 1024);
    EXPECT_EQ(v.x, 5.0f) << "round 6, 6 - 0 - 1";
    EXPECT_EQ(v.x + v.width, 387.0f) << "round 389, 389 - 1 - 1";
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.height, 20.0f);
}

// A 320 x 240 picture on a 1280 x 720 target: scale (4, 3), so the full
// width F is 1280, the picture's width at the vertical scale B 960, and the
// extra half width X = F/2 - B/2 = 160.
PairLayoutParams wideScaledTarget() {
    // Only the scale and the target size change. The aspect ratios, and with them the stretch of
    // 0.75, stay as they were.
    PairLayoutParams p = wideTarget();
    p.resolutionScale = {4.0f, 3.0f};
    p.targetWidth = 1280;
    p.targetHeight = 720;
    return p;
}

// Rectangles on the 1280 x 720 target (stretch 0.75 about the centre,
// 160 pixels): where each lands in target pixels, read back from its screen
// transform, and its scissor.
TEST(PairLayoutRecords, RectanglesAreStretchedWidenedAndScaledByTheirRules) {
    const FixedRect full = pixels(0, 0, 320, 240);
    // In the first row 100 moves to (100 - 160) x 0.75 + 160 = 115, times 4 is 460, and the width
    // is 50 x 0.75 x 4 = 150. That rectangle fills its own call's scissor and is stretched all the
    // same, so spanning is not measured against that scissor. A widened rectangle keeps its
    // stretched inner edge: 100 still lands at 460 while the left edge goes to 0.
    const struct {
        const char* what;
        FixedRect rect, scissor;
        uint8_t mode;
        bool tileCopy;
        float x, y, width, height;
        rhi::RenderRect scissorPixels;
    } rows[] = {
        {"off both edges: stretched", pixels(100, 100, 150, 150), pixels(100, 100, 150, 150), 0, false,
         460, 300, 150, 150, {460, 300, 610, 450}},
        {"mode 1: never stretched", pixels(100, 100, 150, 150), pixels(100, 100, 150, 150), 1, false,
         400, 300, 200, 150, {400, 300, 600, 450}},
        {"mode 3: unstretched, scaled upright about its scissor's centre", pixels(100, 100, 150, 150),
         pixels(100, 100, 150, 150), 3, false, 400, 275, 200, 200, {400, 300, 600, 450}},
        {"sampling a tile copy: not stretched", pixels(100, 100, 150, 150), pixels(100, 100, 150, 150), 0, true,
         400, 300, 200, 150, {400, 300, 600, 450}},
        {"spanning the scissor: not stretched", pixels(0, 100, 320, 150), pixels(0, 100, 320, 150), 0, false,
         0, 300, 1280, 150, {0, 300, 1280, 450}},
        {"mode 2: stretched though it spans", pixels(0, 100, 320, 150), pixels(0, 100, 320, 150), 2, false,
         160, 300, 960, 150, {0, 300, 1280, 450}},
        {"touching the left edge alone: widened to it", pixels(0, 200, 100, 210), full, 0, false,
         0, 600, 460, 30, {0, 0, 1280, 720}},
        {"touching the right edge alone: widened to it", pixels(220, 200, 320, 210), full, 0, false,
         820, 600, 460, 30, {0, 0, 1280, 720}},
    };
    constexpr float F = 1280, H = 720;
    for (const auto& row : rows) {
        PairBuilder b;
        b.projection(Prism::ProjectionType::Rectangle);
        Prism::DrawCall call = prismtest::rectangle(row.rect);
        call.scissor = row.scissor;
        call.scissorAlignMode = row.mode;
        // The draw has to count the tile and the tile has to be in the workload's list, or the
        // layout could not tell that the rectangle samples a tile copy.
        if (row.tileCopy) {
            call.tileCount = 1;
            Prism::DrawCallTile& tile = b.workload.drawData.drawTiles.emplace_back();
            tile.valid = 1;
            tile.servedByTileCopy = 1;
        }
        b.draw(call);
        // The record is copied, because the returned lists are destroyed at the end of this
        // statement and a reference into them would dangle.
        const DrawRecord r = layOut(b, wideScaledTarget()).records[0];
        ASSERT_EQ(r.kind, DrawRecord::Rectangles) << row.what;
        // Undoes the screen transform. Offsets are in units in which the target is 2 wide, so half
        // the target size turns them into pixels, and 1 / F is half a pixel. In the first row the
        // centre is at 535, the offset without its half pixel is (535 - 640) / 640, and x is -105
        // + 640 - 75 = 460.
        const float width = r.screenScale.x * F, height = r.screenScale.y * H;
        const float x = (r.screenOffset.x - 1.0f / F) * (F / 2) + F / 2 - width / 2;
        // The transform's y axis points up while target pixels count downwards, hence the opposite
        // signs.
        const float y = H / 2 - height / 2 - (r.screenOffset.y + 1.0f / H) * (H / 2);
        EXPECT_NEAR(x, row.x, 1e-2f) << row.what;
        EXPECT_NEAR(y, row.y, 1e-2f) << row.what;
        EXPECT_NEAR(width, row.width, 1e-2f) << row.what;
        EXPECT_NEAR(height, row.height, 1e-2f) << row.what;
        EXPECT_EQ(r.scissor.left, row.scissorPixels.left) << row.what;
        EXPECT_EQ(r.scissor.top, row.scissorPixels.top) << row.what;
        EXPECT_EQ(r.scissor.right, row.scissorPixels.right) << row.what;
        EXPECT_EQ(r.scissor.bottom, row.scissorPixels.bottom) << row.what;
    }
}

// A highlight replaces the fill colour. Without a colour target the value is decoded as depth into
// the first component; otherwise the pixel size picks the format.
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
        // A 16-bit image uses only the low half of the fill word, so 0xABCDF801 must be read as
        // 0xF801, as a colour and as a depth. The 32-bit row uses the whole word.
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

// The first fill spans the picture and keeps its edges. The second runs from (0 - 160) x 0.5 + 160
// = 80 to (100 - 160) x 0.5 + 160 = 130. It touches the left edge but, unlike an ordinary
// rectangle, is not widened to it.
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

// A draw with mode 1 opens the test and one with mode 2 closes it. The draws between them read
// from the index range named as the test's destination instead of from their own face indices.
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
    // The opening and closing draws get records too, so a record's number still equals its draw's
    // number.
    ASSERT_EQ(laid.records.size(), 5u);
    const DrawRecord& test = laid.records[0];
    EXPECT_EQ(test.kind, DrawRecord::VertexTest);
    // The count covers the guarded draws alone: (10 + 4) triangles x 3 = 42. One start and one
    // count describe the whole run, so its indices must be contiguous: 15 + 30 = 45, and 45 + 12 =
    // 57, where the closing draw begins.
    EXPECT_EQ(test.vertexTest.indexCount, 42u);
    EXPECT_EQ(test.vertexTest.vertexIndex, 7u);
    EXPECT_EQ(test.vertexTest.srcIndexStart, 15u);
    EXPECT_EQ(test.vertexTest.dstIndexStart, 0u);
    EXPECT_EQ(test.vertexTest.resolutionScale, (Prism::float2{2.0f, 2.0f}));
    // Guarded starts are relative to the destination range: 15 - 15 = 0 and 45 - 15 = 30.
    EXPECT_EQ(laid.records[1].start, 0u);
    EXPECT_EQ(laid.records[2].start, 30u);
    EXPECT_EQ(laid.records[1].flags & DrawRecord::FlagVertexTestIndices, DrawRecord::FlagVertexTestIndices);
    EXPECT_EQ(laid.records[3].kind, DrawRecord::Nothing);
    // Behind the closing draw a record has its own face start again and no flag.
    EXPECT_EQ(laid.records[4].start, 99u);
    EXPECT_EQ(laid.records[4].flags, 0);
    EXPECT_EQ(laid.group, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

// The flag needs the parameter, the dither bit and a rectangle without depth, all at once. The
// second draw fails on depth, the third lacks the bit, and the last is not a rectangle.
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
    // The darken-only setting is still on here, but without the noise itself it adds no flag.
    p.postBlendNoise = false;
    EXPECT_EQ(layOut(b, p).records[0].flags, 0);
}

TEST(PairLayoutRecords, NullScissorsAndTheDrawLimitStopRecords) {
    PairBuilder b;
    b.projection(Prism::ProjectionType::Rectangle);
    b.pair().projections[0].scissorRect = FixedRect(); // skipped, draw calls and all
    // The draw is put in and counted by hand instead of through the builder, so nothing else
    // touches the projection after its scissor was made null.
    b.pair().projections[0].drawCalls.push_back(prismtest::rectangle(pixels(0, 0, 1, 1)));
    b.pair().projections[0].drawCallCount = 1;
    b.projection(Prism::ProjectionType::Rectangle);
    for (int i = 0; i < 2; i++) b.draw(prismtest::rectangle(pixels(0, 0, 10, 10)));
    b.projection(Prism::ProjectionType::Rectangle);
    for (int i = 0; i < 2; i++) b.draw(prismtest::rectangle(pixels(0, 0, 10, 10)));

    // The null projection contributes nothing, so the other two give two records each.
    EXPECT_EQ(layOut(b, wideTarget()).records.size(), 4u);
    PairLayoutParams p = wideTarget();
    // The limit falls inside the last projection: two records come from the one before it and a
    // single one from the last. The render indices stop at the same draw.
    p.drawCallLimit = 3;
    const Laid limited = layOut(b, p);
    EXPECT_EQ(limited.records.size(), 3u);
    EXPECT_EQ(limited.indices.size(), 3u);
}

// A perspective view spanning x 5 to 315 pixels (20 to 1260 units, centre
// 640) and y 20 to 220, with its scissor the whole picture.
uint32_t wideView(PairBuilder& b, uint16_t origin = 2048) {
    // Horizontally the viewport runs from 160 - 155 = 5 to 160 + 155 = 315. The transform must
    // exist before the projection that names it, and the projection before the draw that goes into
    // it.
    const uint32_t t = b.transform({160, 120}, {155, 100}, origin);
    b.projection(Prism::ProjectionType::Perspective, t);
    b.draw(prismtest::triangles(1, 0));
    return t;
}

// A 3D view with an origin is not widened: its screen scale is B / F (the
// forced scale's inverse when the pair is forced) and its offset moves it
// by ((origin x X / 512 x e + (1 - e) x X) - X) / (F/2), plus 1/F.
TEST(PairLayoutWideViewport, ThreeDimensionalViewsWithAnOriginAreMovedTowardsIt) {
    // With X = 160, origin 1024 at e = 0.5 gives 1024 x 160 / 512 x 0.5 + 0.5 x 160 = 240; less X
    // that is a move of 80 pixels, or 80 / 640. At e = 1 an origin of 512 would give no move.
    const struct {
        uint16_t origin;
        float e, forced;
        float scaleX, offsetX;
    } rows[] = {
        {1024, 1.0f, 1.0f, 0.75f, 160.0f / 640},  // the right edge
        {0, 1.0f, 1.0f, 0.75f, -160.0f / 640},    // the left edge
        {1024, 0.5f, 1.0f, 0.75f, 80.0f / 640},   // half way to the centre
        {1024, 1.0f, 1.25f, 0.8f, 160.0f / 640},  // forced: the scale's inverse
    };
    for (const auto& row : rows) {
        PairBuilder b;
        wideView(b, row.origin);
        PairLayoutParams p = wideScaledTarget();
        p.extendedAspectPercentage = row.e;
        p.forcedAspectRatioScale = row.forced;
        const DrawRecord record = layOut(b, p).records[0];
        EXPECT_EQ(record.kind, DrawRecord::Indexed3D);
        EXPECT_FLOAT_EQ(record.screenScale.x, row.scaleX) << row.origin << " " << row.e << " " << row.forced;
        EXPECT_EQ(record.screenScale.y, 1.0f);
        // The added 1 / 1280 is half a pixel in a range that is 2 wide. The vertical offset is
        // nothing but its own half pixel, negative because y points up.
        EXPECT_FLOAT_EQ(record.screenOffset.x, row.offsetX + 1.0f / 1280) << row.origin << " " << row.e << " " << row.forced;
        EXPECT_FLOAT_EQ(record.screenOffset.y, -1.0f / 720);
    }
}

TEST(PairLayoutWideViewport, ViewsCoveringTheWidthAreWidenedUnlessTheyHaveAnOrigin) {
    PairBuilder wide;
    wideView(wide);
    const DrawRecord wideRecord = layOut(wide, wideTarget()).records[0];
    // The view is drawn over the full width without compression, and its scissor keeps the
    // viewport's own edges, 5 and 315.
    EXPECT_EQ(wideRecord.screenScale, (Prism::float2{1.0f, 1.0f}));
    EXPECT_EQ(wideRecord.scissor.left, 5);
    EXPECT_EQ(wideRecord.scissor.right, 315);

    PairBuilder anchored;
    wideView(anchored, 0);
    const DrawRecord record = layOut(anchored, wideTarget()).records[0];
    // Both edges have to move inwards. A stretch about the left edge would turn 5 into 3, so this
    // scissor is not simply anchored at the view's origin.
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
    // Record 0 is the view's triangle, so the rectangle is record 1.
    const DrawRecord anchored = layOut(withArea, p).records[1];
    // Origin lround(640 x 1024 / 1280) = 512 anchors at the centre, like no
    // origin, but anchored edges take the misalignment: 3 pixels of 427.
    const float F = 320.0f;
    // A centre anchor stretches exactly as no anchor does, so the two offsets can differ only by
    // the misalignment. Half the width turns that difference into pixels, and equal scales show
    // that the rectangle was moved and not resized.
    EXPECT_NEAR((anchored.screenOffset.x - free.screenOffset.x) * F / 2, -3.0f, 1e-3f);
    EXPECT_EQ(anchored.screenScale, free.screenScale);
}

} // namespace
