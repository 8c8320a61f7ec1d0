// The workload record: reset to neutral defaults, pair and projection
// bookkeeping with reused entries, the pair's presentability and drawn
// rectangle, the projection tests of the wide-screen handling and the
// draw-data ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "prism/frame/workload.h"

namespace {

using namespace Prism;

// The cycle type is the two-bit field at bits 20 and 21 of otherModeH, so 0 means one-cycle and a
// call built with no high mode word is a one-cycle call. forceBlend is bit 14 of otherModeL, the
// other mode word; mixing the two words up would still compile.
constexpr uint32_t fillCycle = 3u << 20;
constexpr uint32_t twoCycle = 1u << 20;
constexpr uint32_t copyCycle = 2u << 20;
constexpr uint32_t forceBlend = 0x4000;

// Builds a call that differs from another only in what a test passes in. The default scissor is a
// null rectangle, which leaves the projection's scissor as it was when the call is added.
DrawCall call(uint32_t otherModeL = 0, uint32_t otherModeH = 0, FixedRect scissor = {}) {
    DrawCall c;
    c.triangleCount = 2;
    c.otherModeL = otherModeL;
    c.otherModeH = otherModeH;
    c.scissor = scissor;
    return c;
}

// Blender selectors 1a = 3, 2a = 2, 2b = 1 in one cycle.
uint32_t memoryAlphaBlend(int cycle) { return cycle == 0 ? (3u << 26 | 2u << 22 | 1u << 18) : (3u << 24 | 2u << 20 | 1u << 16); }

// Works by contrast: begin(7) sets up a first frame, every kind of state is then made non-neutral,
// and begin(8) has to bring it all back. A field that is not dirtied first would pass here without
// being reset.
TEST(WorkloadRecord, ResetLeavesOneNeutralEntryPerGroupAndKeepsStorage) {
    Workload w;
    w.begin(7);
    // Dirty everything reset touches.
    w.drawData.positionFloats.assign(3000, 1.0f);
    // begin(7) left one entry in each of these lists, so these pushes make two. The later size
    // checks for 1 therefore fail both if reset keeps the extra entry and if it clears the list
    // without putting the neutral one back.
    w.drawData.clipRatios.push_back({5, 5, 5, 5});
    w.drawData.worldTransforms.push_back({});
    w.drawData.pixelLightSets.push_back({});
    w.drawData.matrixGroups.push_back({});
    w.debuggerWarnings.push_back({1, "texture load", 3});
    w.lightRecords.push_back({});
    w.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    w.fbPairs[0].addProjection(0, ProjectionType::Rectangle);
    w.fbPairs[0].addDrawCall(call());
    // The first pair holds a draw call by now and cannot be reused, so this makes a second pair
    // and the count has to fall from 2 to 0.
    w.addFramebufferPair(0x300000, 0, 2, 320, 0);
    // Gives the ranges non-zero ends, for example 3000 for the position floats; without this the
    // check that the ranges are zero after the reset would prove nothing.
    w.updateDrawDataCounts();
    w.outputBuffers.screenPosBuffer.producedBytes = 64;
    w.outputBuffers.worldVelBuffer.producedBytes = 64;
    w.outputBuffers.testZIndexBuffer.producedBytes = 12;
    w.testZIndexCount = 9;
    w.submissionIndex = 4;
    w.ditherNoiseStrength = 0.25f;
    w.rdramChangeSet.addChange(0, 0x100000, reinterpret_cast<const uint8_t*>("abcd"), 4);
    // Remembered so that the reset can be shown to empty the list without giving its memory back;
    // a reset that swapped in a fresh vector would allocate again in the next frame.
    const size_t positionCapacity = w.drawData.positionFloats.capacity();

    w.begin(8);
    EXPECT_EQ(w.id, 8u);
    EXPECT_EQ(w.fbPairCount, 0u);
    // With no pairs the index is 0 and not the unsigned wrap-around of 0 - 1. Together with the
    // entry checked next, this makes fbPairs[currentFramebufferPairIndex()] a valid access even
    // before the first pair is added.
    EXPECT_EQ(w.currentFramebufferPairIndex(), 0u);
    // fbPairCount, not fbPairs.size(), tells how many pairs are in use. Entries past the count
    // stay allocated for reuse, so code that walks the vector by its size would read leftovers.
    ASSERT_GE(w.fbPairs.size(), 1u);
    EXPECT_EQ(w.fbPairs[0].drawCallCount, 0u);
    EXPECT_EQ(w.fbPairs[0].projectionCount, 0u);
    EXPECT_TRUE(w.fbPairs[0].scissorRect.isNull());
    EXPECT_TRUE(w.debuggerWarnings.empty());
    EXPECT_TRUE(w.lightRecords.empty());
    EXPECT_TRUE(w.rdramChangeSet.changes.empty());
    EXPECT_EQ(w.testZIndexCount, 0u);
    EXPECT_EQ(w.submissionIndex, 0u);
    // The neutral strength is 1, not 0: a reset that merely zeroed the record would fail here.
    EXPECT_EQ(w.ditherNoiseStrength, 1.0f);
    EXPECT_EQ(w.outputBuffers.screenPosBuffer.producedBytes, 0u);
    EXPECT_EQ(w.outputBuffers.worldVelBuffer.producedBytes, 0u);
    EXPECT_EQ(w.outputBuffers.testZIndexBuffer.producedBytes, 12u) << "the vertex-test output keeps its offset";
    for (const DrawRange& range : w.drawRanges) EXPECT_TRUE(range.start == 0 && range.end == 0);

    const DrawData& d = w.drawData;
    EXPECT_TRUE(d.positionFloats.empty());
    EXPECT_EQ(d.positionFloats.capacity(), positionCapacity);
    ASSERT_EQ(d.clipRatios.size(), 1u);
    // The signs matter: the ratio times the viewport scale is subtracted from the centre, so the
    // positive pair gives the left and top edges and the negative pair the right and bottom ones.
    EXPECT_EQ(d.clipRatios[0], (ClipRatios{1, 1, -1, -1}));
    ASSERT_EQ(d.rspViewports.size(), 1u);
    EXPECT_EQ(d.rspViewports[0].scale, (float3{1, 1, 1}));
    EXPECT_EQ(d.rspViewports[0].translate, (float3{0, 0, 0}));
    // Entry 0 of each transform list is an identity, so index 0 can be used before anything is
    // loaded. worldTransforms had a second entry pushed above, which must be gone.
    for (const auto* list : {&d.viewTransforms, &d.projTransforms, &d.viewProjTransforms, &d.worldTransforms}) {
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ((*list)[0], float4x4::identity());
    }
    ASSERT_EQ(d.pixelLightSets.size(), 1u);
    const FLNOPixelLightSet zero{};
    EXPECT_EQ(std::memcmp(&d.pixelLightSets[0], &zero, sizeof zero), 0);
    ASSERT_EQ(d.matrixGroups.size(), 1u);
    // Comparing raw bytes pins the layout as well as the values: moving or resizing a field within
    // these twenty bytes fails the test even when each field keeps its default.
    const uint8_t groupBytes[20] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 2, 2, 2, 2, 0, 0, 2, 2, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&d.matrixGroups[0], groupBytes, sizeof groupBytes), 0);
    // These lists run alongside the transform and group lists and need one entry each as well; if
    // one started empty, its later entries would sit one index lower than those of its neighbours.
    for (const auto* list : {&d.worldMatrixGroups, &d.viewProjMatrixGroups, &d.worldSegmentedAddresses,
                             &d.worldPhysicalAddresses, &d.worldVertexStarts}) {
        EXPECT_EQ(*list, std::vector<uint32_t>{0});
    }
    EXPECT_EQ(d.viewportOrigins, std::vector<uint16_t>{0});
    // These three have no neutral entry: they start empty, and index 0 is not valid in them until
    // something is added.
    EXPECT_TRUE(d.prevWorldTransforms.empty() && d.rdpTiles.empty() && d.worldIndices.empty());
}

// The return value tells a caller whether a new pair was made (true) or the last one was taken
// over (false). Only a last pair with neither draw calls nor operations is taken over.
TEST(WorkloadRecord, AddFramebufferPairReusesAnEmptyLastPair) {
    Workload w;
    EXPECT_TRUE(w.addFramebufferPair(0x100000, 0, 2, 320, 0x200000));
    EXPECT_EQ(w.fbPairCount, 1u);
    EXPECT_EQ(w.currentFramebufferPairIndex(), 0u);

    // Nothing drawn yet: the same pair takes the new images.
    w.fbPairs[0].flushReason = 3;
    EXPECT_FALSE(w.addFramebufferPair(0x180000, 3, 1, 640, 0x280000));
    EXPECT_EQ(w.fbPairCount, 1u);
    const FramebufferPair& first = w.fbPairs[0];
    EXPECT_EQ(first.colorAddress, 0x180000u);
    EXPECT_EQ(first.colorFmt, 3);
    EXPECT_EQ(first.colorSiz, 1);
    EXPECT_EQ(first.colorWidth, 640);
    EXPECT_EQ(first.depthAddress, 0x280000u);
    EXPECT_EQ(first.flushReason, 0u) << "a reused pair is reset";

    // A pair with only an operation or only a draw call is kept.
    w.fbPairs[0].endFbOperations.push_back({FramebufferOperation::WriteChanges});
    EXPECT_TRUE(w.addFramebufferPair(0x300000, 0, 2, 320, 0));
    w.fbPairs[1].addProjection(0, ProjectionType::Rectangle);
    w.fbPairs[1].addDrawCall(call());
    EXPECT_TRUE(w.addFramebufferPair(0x300000, 0, 2, 320, 0));
    EXPECT_EQ(w.fbPairCount, 3u);
    EXPECT_EQ(w.currentFramebufferPairIndex(), 2u);
    // The operation is still there, so adding the next pair neither reused nor reset this one.
    EXPECT_EQ(w.fbPairs[0].endFbOperations.size(), 1u);
}

// A list that is full grows to twice the number of entries needed, not twice its old capacity: the
// 1st entry gives room for 2, the 3rd for 6 and the 7th for 14. The growth of std::vector itself
// depends on the library, so these exact figures hold only while the lists reserve for themselves.
TEST(WorkloadRecord, ReusableListsGrowToExactlyTwiceTheNeedAndKeepEntries) {
    Workload w;
    w.addFramebufferPair(0x100000, 0, 2, 320, 0);
    FramebufferPair& pair = w.fbPairs[0];
    const size_t expectedCapacity[] = {2, 2, 6, 6, 6, 6, 14};
    for (size_t n = 1; n <= std::size(expectedCapacity); n++) {
        // The returned value is the index of the new entry, hence n - 1.
        EXPECT_EQ(pair.addProjection(uint32_t(n), ProjectionType::Perspective), n - 1);
        EXPECT_EQ(pair.projections.capacity(), expectedCapacity[n - 1]) << n << " projections";
        EXPECT_EQ(pair.projections.size(), n);
    }
    // Draw calls go to the last projection, here index 6. Its own list follows the same growth:
    // room for 2 at the first call, for 6 at the third, and the fifth still fits.
    for (int i = 0; i < 5; i++) pair.addDrawCall(call());
    EXPECT_EQ(pair.projections[6].drawCalls.capacity(), 6u);

    // A new frame reuses the pair, its projections and their draw-call storage.
    w.begin(1);
    w.addFramebufferPair(0x100000, 0, 2, 320, 0);
    EXPECT_EQ(w.fbPairs[0].projectionCount, 0u);
    // The count is back at 0 while the seven entries stay constructed. Clearing the vector instead
    // would destroy the entries and with them the draw-call storage each one owns.
    EXPECT_EQ(w.fbPairs[0].projections.size(), 7u);
    for (uint32_t i = 0; i < 7; i++) w.fbPairs[0].addProjection(0, ProjectionType::Orthographic);
    const Projection& reused = w.fbPairs[0].projections[6];
    EXPECT_EQ(reused.drawCallCount, 0u);
    EXPECT_TRUE(reused.scissorRect.isNull());
    EXPECT_EQ(reused.type, uint32_t(ProjectionType::Orthographic));
    // The capacity of 6 from the last frame shows that the entry was reset in place and not
    // overwritten by a new, empty projection.
    EXPECT_EQ(reused.drawCalls.capacity(), 6u);

    // The first pair is still empty and is taken again; three more follow.
    for (uint32_t i = 0; i < 4; i++) {
        w.addFramebufferPair(0x100000 + i, 0, 2, 320, 0);
        // Gives the pair content, so that the next pass cannot take it over. Without this line all
        // four passes would land in the same pair and the count would stay 1.
        w.fbPairs[w.currentFramebufferPairIndex()].endFbOperations.resize(1);
    }
    EXPECT_EQ(w.fbPairCount, 4u);
    // Room for 2 is enough until the third pair, which makes the list grow to twice 3; the fourth
    // fits.
    EXPECT_EQ(w.fbPairs.capacity(), 6u);
}

TEST(WorkloadRecord, DrawCallsUpdateTheirPairAndProjection) {
    FramebufferPair pair;
    pair.reset();
    // The count has to be checked before the last entry is looked up, as index count - 1 does not
    // exist here.
    EXPECT_FALSE(pair.isLastProjection(0, ProjectionType::Rectangle)) << "no projection yet";
    pair.addProjection(0, ProjectionType::Rectangle);
    EXPECT_TRUE(pair.isLastProjection(0, ProjectionType::Rectangle));
    EXPECT_FALSE(pair.isLastProjection(1, ProjectionType::Rectangle));
    EXPECT_FALSE(pair.isLastProjection(0, ProjectionType::Triangle));

    // Bits 6 and 7 of otherModeH pick the dither counter, so this call adds to counter 2. The four
    // calls of this test carry 2, 0, 3 and 2, which gives the counts 1, 0, 2, 1 checked below;
    // their sum equals the pair's draw-call count.
    pair.addDrawCall(call(0, fillCycle | 2u << 6, {0, 0, 40, 40}));
    EXPECT_TRUE(pair.fillRectOnly);
    EXPECT_FALSE(pair.depthRead || pair.depthWrite);
    // In otherModeL 0x10 marks a depth read and 0x20 a depth write; this call sets only the first,
    // so the two flags are shown to be independent.
    pair.addDrawCall(call(0x10, fillCycle, {}));
    EXPECT_TRUE(pair.depthRead);
    EXPECT_FALSE(pair.depthWrite);
    EXPECT_TRUE(pair.fillRectOnly);
    EXPECT_EQ(pair.projections[0].scissorRect, FixedRect(0, 0, 40, 40)) << "a null scissor is not merged";

    pair.addDrawCall(call(0x20, 3u << 6, {20, 8, 80, 60}));
    EXPECT_TRUE(pair.depthWrite);
    EXPECT_FALSE(pair.fillRectOnly) << "a one-cycle rectangle";
    // The union of (0, 0, 40, 40) and (20, 8, 80, 60): the smaller left and top, the larger right
    // and bottom.
    EXPECT_EQ(pair.projections[0].scissorRect, FixedRect(0, 0, 80, 60));

    pair.addProjection(0, ProjectionType::Perspective);
    pair.addDrawCall(call(0, fillCycle | 2u << 6));
    EXPECT_FALSE(pair.fillRectOnly) << "stays false";
    EXPECT_EQ(pair.drawCallCount, 4u);
    EXPECT_EQ(pair.projections[0].drawCallCount, 3u);
    EXPECT_EQ(pair.projections[1].drawCallCount, 1u);
    EXPECT_EQ(pair.ditherCounters, (std::array<uint32_t, 4>{1, 0, 2, 1}));
    EXPECT_EQ(pair.projections[0].drawCalls[2].otherModeL, 0x20u);
}

// A pair is turned down only if all of this holds: exactly one draw call, in a rectangle
// projection, in one-cycle or two-cycle mode, with the memory-alpha selectors in a cycle that
// blends. The last cycle blends only when forced, while the first of two cycles blends regardless.
// So the same selectors without the force bit are presentable in one-cycle mode and not in the
// first cycle of two-cycle mode.
TEST(WorkloadRecord, IsPresentableRejectsOnlyALoneMemoryAlphaBlendRectangle) {
    struct Row {
        const char* name;
        uint32_t projectionType;
        uint32_t callCount;
        uint32_t otherModeL;
        uint32_t otherModeH;
        bool presentable;
    } rows[] = {
        {"no draw calls", ProjectionType::Rectangle, 0, 0, 0, true},
        {"two draw calls", ProjectionType::Rectangle, 2, forceBlend | memoryAlphaBlend(0), 0, true},
        {"one-cycle, forced blend, first cycle", ProjectionType::Rectangle, 1, forceBlend | memoryAlphaBlend(0), 0, false},
        {"one-cycle, not blended", ProjectionType::Rectangle, 1, memoryAlphaBlend(0), 0, true},
        {"two-cycle, not forced: first cycle counts", ProjectionType::Rectangle, 1, memoryAlphaBlend(0), twoCycle, false},
        {"two-cycle, not forced: second cycle does not", ProjectionType::Rectangle, 1, memoryAlphaBlend(1), twoCycle, true},
        {"two-cycle, forced: second cycle", ProjectionType::Rectangle, 1, forceBlend | memoryAlphaBlend(1), twoCycle, false},
        {"fill cycle", ProjectionType::Rectangle, 1, forceBlend | memoryAlphaBlend(0), fillCycle, true},
        {"copy cycle", ProjectionType::Rectangle, 1, forceBlend | memoryAlphaBlend(0), copyCycle, true},
        {"other selectors", ProjectionType::Rectangle, 1, forceBlend | (3u << 26 | 2u << 22), 0, true},
        {"not a rectangle", ProjectionType::Perspective, 1, forceBlend | memoryAlphaBlend(0), 0, true},
    };
    for (const Row& row : rows) {
        FramebufferPair pair;
        pair.addProjection(0, row.projectionType);
        // A count of 0 leaves a projection without any calls, so the function must not reach for
        // the first call before checking that there is one.
        for (uint32_t i = 0; i < row.callCount; i++) pair.addDrawCall(call(row.otherModeL, row.otherModeH));
        EXPECT_EQ(pair.isPresentable(), row.presentable) << row.name;
    }
}

// Rectangles are in quarter pixels, so the scissor is 320 by 240 pixels. The rest of the drawing
// replaces it only if it touches exactly one side and is at least 40% as wide. Touching allows a
// small gap: 16 units on the left and 4 on the right still count. From 16 to 528 is 512 of 1280,
// exactly 40%; 0 to 508 is 39.7% and falls back to the whole scissor.
TEST(WorkloadRecord, DrawColorRectLeavesOutFillsOnlyWhenTheRestHugsOneSide) {
    const FixedRect scissor(0, 0, 1280, 960);
    struct Row {
        const char* name;
        FixedRect pairScissor;
        bool withFill;
        FixedRect drawn; // scissor of the one non-fill projection; null for none
        FixedRect expected;
    } rows[] = {
        {"null scissor", FixedRect(), true, {0, 0, 400, 400}, FixedRect()},
        {"no fill rectangle", scissor, false, {600, 0, 1280, 960}, scissor},
        {"right side, 53% wide", scissor, true, {600, 0, 1276, 960}, {600, 0, 1276, 960}},
        {"left side, exactly 40%", scissor, true, {16, 0, 528, 960}, {16, 0, 528, 960}},
        {"left side, under 40%", scissor, true, {0, 0, 508, 960}, scissor},
        {"touches both sides", scissor, true, {0, 0, 1280, 480}, scissor},
        {"touches neither side", scissor, true, {200, 0, 1000, 960}, scissor},
        {"only fills", scissor, true, FixedRect(), scissor},
    };
    for (const Row& row : rows) {
        FramebufferPair pair;
        // Set by hand, so that the pair's scissor can differ from what its draw calls cover. The
        // null row adds a fill and a drawing and still expects a null result.
        pair.scissorRect = row.pairScissor;
        if (row.withFill) {
            pair.addProjection(0, ProjectionType::Rectangle);
            pair.addDrawCall(call(0, fillCycle, scissor));
        }
        if (!row.drawn.isNull()) {
            // A projection of its own keeps this scissor apart from the fill's; in one projection
            // the two would merge into the full rectangle.
            pair.addProjection(1, ProjectionType::Perspective);
            pair.addDrawCall(call(0, 0, row.drawn));
        }
        EXPECT_EQ(pair.computeDrawColorRect(), row.expected) << row.name;
    }
}

// A workload whose transform group g has a viewport of (x, y, w, h) pixels
// with the default clip ratios.
struct ViewportWorkload : Workload {
    // The scale is half the size and the translation is the centre. With ratios of 1 and -1 the
    // edges come out at x and x + width: a 320-pixel viewport at 0 has scale 160 and centre 160,
    // hence edges 0 and 320.
    uint32_t addGroup(float x, float y, float width, float height, uint16_t origin = 0x800) {
        return addGroup({{width / 2, height / 2, 1}, {x + width / 2, y + height / 2, 0}}, {1, 1, -1, -1}, origin);
    }
    // The three lists must grow together, because the one returned index is used to look up all of
    // them.
    uint32_t addGroup(const RSPViewport& viewport, ClipRatios ratios, uint16_t origin = 0x800) {
        drawData.rspViewports.push_back(viewport);
        drawData.clipRatios.push_back(ratios);
        drawData.viewportOrigins.push_back(origin);
        return uint32_t(drawData.rspViewports.size() - 1);
    }
    // The reference points into the pair's projection vector and lasts only until that vector
    // grows. It has room for 2 after the first projection, so a test may hold the first reference
    // while adding a second, but not a third.
    Projection& addProjection(FramebufferPair& pair, uint32_t group, uint32_t type = ProjectionType::Perspective,
                              FixedRect scissor = {0, 0, 1280, 960}) {
        pair.addProjection(group, type);
        pair.addDrawCall(call(0, 0, scissor));
        return pair.projections[pair.projectionCount - 1];
    }
};

TEST(WorkloadRecord, ProjectionViewportRectCutsThePerspectiveViewportToTheScissor) {
    ViewportWorkload w;
    const uint32_t full = w.addGroup(0, 0, 320, 240);
    // Spans -40 to 360 and 10 to 210 pixels, which is -160 to 1440 and 40 to 840 units; the
    // scissor cuts only the left and right edges, to 0 and 1280.
    const uint32_t offset = w.addGroup(-40, 10, 400, 200);
    const uint32_t noOrigin = w.addGroup(0, 0, 320, 240, 0);
    // Each edge its own clip ratio, the edges between 10.2 units: a ratio
    // taken for another, an added product or a truncation moves an edge.
    const uint32_t skewed = w.addGroup({{30.3f, 20.1f, 1}, {160.2f, 120.15f, 0}}, {2, 1, -1, -3});
    w.addFramebufferPair(0x100000, 0, 2, 320, 0);
    FramebufferPair& pair = w.fbPairs[0];
    struct Row {
        const char* name;
        uint32_t group, type;
        FixedRect scissor;
        bool result;
        FixedRect rect;
    } rows[] = {
        {"full screen", full, ProjectionType::Perspective, {0, 0, 1280, 960}, true, {0, 0, 1280, 960}},
        {"cut by the scissor", offset, ProjectionType::Perspective, {0, 0, 1280, 960}, true, {0, 40, 1280, 840}},
        // 398.4, 400.2, 762.0 and 721.8 units.
        {"own clip ratios", skewed, ProjectionType::Perspective, {0, 0, 1280, 960}, true, {398, 400, 762, 722}},
        {"orthographic", full, ProjectionType::Orthographic, {0, 0, 1280, 960}, false, {}},
        {"rectangle", full, ProjectionType::Rectangle, {0, 0, 1280, 960}, false, {}},
        {"triangle", full, ProjectionType::Triangle, {0, 0, 1280, 960}, false, {}},
        {"viewport origin not 2048", noOrigin, ProjectionType::Perspective, {0, 0, 1280, 960}, false, {0, 0, 1280, 960}},
        {"outside the scissor", offset, ProjectionType::Perspective, {0, 900, 1280, 960}, false, {0, 900, 1280, 840}},
    };
    for (const Row& row : rows) {
        const Projection& projection = w.addProjection(pair, row.group, row.type, row.scissor);
        // A new null rectangle for each row, so that rows which return before writing can expect
        // null. The wrong origin and the missed scissor do write before returning false, the
        // latter with its bottom (840) above its top (900), so callers must go by the result and
        // not by the rectangle.
        FixedRect rect;
        EXPECT_EQ(w.projectionViewportRect(projection, rect), row.result) << row.name;
        EXPECT_EQ(rect, row.rect) << row.name;
    }
    Projection bare;
    bare.type = ProjectionType::Perspective;
    FixedRect untouched(1, 2, 3, 4);
    EXPECT_FALSE(w.projectionViewportRect(bare, untouched)) << "a null scissor";
    EXPECT_EQ(untouched, FixedRect(1, 2, 3, 4));
    // A usable scissor now, so that the next call gets past the null check and fails on the group
    // index alone.
    bare.scissorRect = {0, 0, 4, 4};
    bare.transformGroupIndex = 99;
    EXPECT_FALSE(w.projectionViewportRect(bare, untouched)) << "a group the workload does not have";
}

TEST(WorkloadRecord, ProjectionsCoverTheWidthAloneOrSideBySide) {
    ViewportWorkload w;
    const uint32_t wide = w.addGroup(0, 0, 320, 240);
    const uint32_t narrow = w.addGroup(100, 0, 120, 60);
    const uint32_t tall = w.addGroup(0, 0, 100, 240);
    // The halves overlap by 10 pixels, from 160 to 170, and their tops and bottoms differ by 2 and
    // 1 pixels. Being counted as one row must therefore tolerate small offsets.
    const uint32_t left = w.addGroup(0, 0, 170, 100);
    const uint32_t right = w.addGroup(160, 2, 160, 99);

    w.addFramebufferPair(0x100000, 0, 2, 320, 0);
    const Projection& whole = w.addProjection(w.fbPairs[0], wide);
    const Projection& middle = w.addProjection(w.fbPairs[0], narrow);
    EXPECT_TRUE(w.projectionCoversWidth(w.fbPairs[0], whole));
    EXPECT_FALSE(w.projectionCoversWidth(w.fbPairs[0], middle)) << "only 120 of 320 pixels";

    w.addFramebufferPair(0x200000, 0, 2, 320, 0);
    const Projection& portrait = w.addProjection(w.fbPairs[1], tall);
    EXPECT_FALSE(w.projectionCoversWidth(w.fbPairs[1], portrait)) << "taller than wide";

    // Two halves of one row of the screen span it together.
    w.addFramebufferPair(0x300000, 0, 2, 320, 0);
    const Projection& leftHalf = w.addProjection(w.fbPairs[2], left);
    EXPECT_FALSE(w.projectionCoversWidth(w.fbPairs[2], leftHalf)) << "alone, half the width";
    const Projection& rightHalf = w.addProjection(w.fbPairs[2], right);
    // The answer for the same projection changes once its neighbour exists: coverage depends on
    // the other projections of the pair, so it cannot be settled while the pair is still being
    // filled.
    EXPECT_TRUE(w.projectionCoversWidth(w.fbPairs[2], leftHalf));
    EXPECT_TRUE(w.projectionCoversWidth(w.fbPairs[2], rightHalf));

    // Edges may be some units off: here the top differs by 12 and the right by 4, which still
    // matches, whereas 20 in the next line does not.
    EXPECT_TRUE(w.findMatchingProjection(0x100000, {0, 12, 1276, 960}));
    EXPECT_FALSE(w.findMatchingProjection(0x100000, {0, 20, 1280, 960})) << "an edge 20 units away";
    // The rectangle equals the portrait viewport exactly, so only the width condition can turn it
    // down.
    EXPECT_FALSE(w.findMatchingProjection(0x200000, {0, 0, 400, 960})) << "does not cover the width";
    // Exactly the right half in units: 160 * 4, 2 * 4, 320 * 4 and 101 * 4. It matches only
    // because the two halves cover the width together.
    EXPECT_TRUE(w.findMatchingProjection(0x300000, {640, 8, 1280, 404}));
    EXPECT_FALSE(w.findMatchingProjection(0x400000, {0, 0, 1280, 960})) << "no pair of that image";
}

TEST(WorkloadRecord, RangesCountElementsOfEachListInRangeOrder) {
    Workload w;
    // Each row grows one list; only its range may change.
    struct Row {
        uint32_t range;
        void (*grow)(DrawData&);
        // Counts single list elements, not bytes or vertices: nine floats count as 9, although
        // they make three positions.
        uint64_t elements;
    } rows[] = {
        {DrawRangeIndex::PositionFloats, [](DrawData& d) { d.positionFloats.resize(9); }, 9},
        {DrawRangeIndex::NormalColorBytes, [](DrawData& d) { d.normalColorBytes.resize(12); }, 12},
        {DrawRangeIndex::WorldIndices, [](DrawData& d) { d.worldIndices.resize(3); }, 3},
        {DrawRangeIndex::FaceIndices, [](DrawData& d) { d.faceIndices.resize(6); }, 6},
        {DrawRangeIndex::DrawExtraParams, [](DrawData& d) { d.drawExtraParams.resize(2); }, 2},
        {DrawRangeIndex::ViewProjTransforms, [](DrawData& d) { d.viewProjTransforms.resize(4); }, 4},
        {DrawRangeIndex::WorldTransforms, [](DrawData& d) { d.worldTransforms.resize(5); }, 5},
        {DrawRangeIndex::GPUTiles, [](DrawData& d) { d.gpuTiles.resize(2); }, 2},
        {DrawRangeIndex::DrawTiles, [](DrawData& d) { d.drawTiles.resize(3); }, 3},
        {DrawRangeIndex::LoadOperations, [](DrawData& d) { d.loadOperations.resize(1); }, 1},
        {DrawRangeIndex::TriColorFloats, [](DrawData& d) { d.triColorFloats.resize(16); }, 16},
        {DrawRangeIndex::LightNormals, [](DrawData& d) { d.lightNormals.resize(7); }, 7},
        {DrawRangeIndex::PixelLightSets, [](DrawData& d) { d.pixelLightSets.resize(3); }, 3},
    };
    for (const Row& row : rows) {
        // The order matters. The update moves each end to the current list size and the reset then
        // moves each start up to its end, so the ranges are empty before the list grows. Resetting
        // first would leave the growth of the previous row inside its range.
        w.updateDrawDataCounts();
        w.resetDrawDataRanges();
        // A copy, as the update below changes the ranges in place.
        const auto before = w.drawRanges;
        row.grow(w.drawData);
        w.updateDrawDataCounts();
        for (uint32_t i = 0; i < DrawRangeIndex::Count; i++) {
            if (i == row.range) {
                EXPECT_EQ(w.drawRanges[i].end, row.elements) << "range " << i;
                EXPECT_EQ(w.drawRanges[i].start, before[i].start) << "range " << i;
            } else {
                EXPECT_EQ(w.drawRanges[i].end, before[i].end) << "range " << i << " moved when range " << row.range << " grew";
            }
        }
    }
    // A step without new data leaves every range empty.
    w.resetDrawDataRanges();
    w.updateDrawDataCounts();
    for (const DrawRange& range : w.drawRanges) EXPECT_EQ(range.start, range.end);
}

TEST(WorkloadRecord, TextureStateComparesCombinerOtherModeAndParameters) {
    DrawCall a = call(0x0C080000, 0x00102CF0);
    a.colorCombinerL = 0x00FC1234;
    a.colorCombinerH = 0xFF5FFEF8;
    a.rdpParams.primColor = {1, 0.5f, 0, 1};
    // Copied before the changes, so that b differs from a only in the fields set next, which the
    // comparison has to ignore.
    DrawCall b = a;
    b.rect = {4, 4, 8, 8};
    b.tileIndex = 9;
    b.material.uvDetailScale = 3;
    EXPECT_TRUE(a.textureStateEquals(b)) << "geometry, tiles and materials are not texture state";
    // Each entry changes a single field, some by only the lowest bit, so a comparison that leaves
    // a word or a parameter out fails on its own entry.
    const std::function<void(DrawCall&)> changes[] = {
        [](DrawCall& c) { c.colorCombinerL ^= 1; },  [](DrawCall& c) { c.colorCombinerH ^= 1; },
        [](DrawCall& c) { c.otherModeL ^= 1; },      [](DrawCall& c) { c.otherModeH ^= 1; },
        [](DrawCall& c) { c.rdpParams.envColor.w = 0.5f; },
        [](DrawCall& c) { c.rdpParams.convertK[5] = 1; },
    };
    for (const auto& change : changes) {
        // Starts again from a each time; changes that added up would hide a field the comparison
        // misses.
        DrawCall c = a;
        change(c);
        EXPECT_FALSE(a.textureStateEquals(c));
    }
}

TEST(WorkloadRecord, FlushReasonTextsAndGameFrameHint) {
    EXPECT_STREQ(flushReasonText(1), "The next framebuffer pair samples from this color image.");
    EXPECT_STREQ(flushReasonText(4), "The depth image was changed.");
    EXPECT_STREQ(flushReasonText(5), "All display lists were processed.");
    // 0 and 6 lie just outside the known reasons 1 to 5, so both ends of the lookup must fall back
    // to the default text.
    EXPECT_STREQ(flushReasonText(0), "No valid reason provided.");
    EXPECT_STREQ(flushReasonText(6), "No valid reason provided.");

    setGameFrameHint(0x80123400);
    EXPECT_EQ(getGameFrameHint(), 0x80123400u);
    // The hint belongs to no workload and outlives the test, so setting it to 0 also keeps the
    // address from reaching later tests in the same process.
    setGameFrameHint(0);
    EXPECT_EQ(getGameFrameHint(), 0u);
}

} // namespace
