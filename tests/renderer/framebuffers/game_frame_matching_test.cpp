// Building game frames and pairing them: scenes, cameras, what carries over
// from frame to frame, the scene lights of repeated workloads, the velocity
// uploads, and a steady pass that allocates nothing.
#include <cmath>

#include "matching_fixture.h"
#include "support/allocation_counter.h"

namespace game_frame_matching_test {

using namespace prismtest;

// Builds one frame from two projections and counts the scenes they fall into. The view offsets lie
// on both sides of the tolerance: 5e-7 stays within 1e-6 and gives one scene, 1e-5 exceeds it and
// gives two even inside a single pair. A differing depth address separates projections only when
// both draw with depth.
TEST(GameFrameMatchingScenes, ProjectionsShareASceneOnlyWithTheSameImageAndMatrices) {
    struct Case {
        const char* name;
        bool samePair;
        uint32_t secondColor;
        uint32_t secondDepth;
        bool secondUsesDepth;
        float viewOffset;
        size_t scenes;
    };
    const Case cases[] = {
        {"one pair, equal matrices", true, 0, 0, true, 0.0f, 1},
        {"one pair, view within 1e-6", true, 0, 0, true, 5e-7f, 1},
        {"one pair, view further than 1e-6", true, 0, 0, true, 1e-5f, 2},
        {"same image, other depth, second without depth", false, 0x100000, 0x300000, false, 0.0f, 1},
        {"same image, other depth, both with depth", false, 0x100000, 0x300000, true, 0.0f, 2},
        {"same image and depth", false, 0x100000, 0x200000, true, 0.0f, 1},
        {"other image", false, 0x180000, 0x200000, true, 0.0f, 2},
    };
    for (const Case& c : cases) {
        MatchingLoop loop;
        WorkloadBuilder b = loop.build(0);
        const uint32_t t1 = b.camera(at(0), 0);
        const uint32_t t2 = b.camera(at(c.viewOffset), 0);
        b.pair(0x100000, 0x200000);
        b.projection(t1);
        b.draw(0, 0);
        // Without a new pair the second projection lands in the first one, because the builder
        // adds projections to the last pair. The second addresses of those rows are then unused.
        if (!c.samePair) b.pair(c.secondColor, c.secondDepth);
        b.projection(t2);
        b.draw(0, 0, c.secondUsesDepth);
        // Scenes come from building alone, so no matching is done, and the frame's matched flag
        // must stay false.
        loop.step(0, false);
        EXPECT_EQ(loop.frame().perspectiveScenes.size(), c.scenes) << c.name;
        EXPECT_EQ(loop.frame().orthographicScenes.size(), 0u) << c.name;
        EXPECT_FALSE(loop.frame().matched) << c.name;
    }
}

// Rectangle projections create no scene, so these frames have no camera to compare. The world
// transforms must still pair through group id 5, although they move from x 0 to x 1.
TEST(GameFrameMatchingScenes, AFrameWithoutThreeDProjectionsStillPairsWorldTransformsById) {
    MatchingLoop loop;
    for (uint32_t slot : {0u, 1u}) {
        WorkloadBuilder b = loop.build(slot);
        b.world(at(float(slot)), b.addGroup(group(5)));
        b.pair();
        b.projection(0, ProjectionType::Rectangle);
        b.draw(0, 0);
        loop.step(slot);
    }
    EXPECT_EQ(loop.frame().perspectiveScenes.size() + loop.frame().orthographicScenes.size(), 0u);
    // Match records are indexed by workload slot and not by position in the frame, so the second
    // frame's only workload is found at 1.
    const WorkloadMatch& m = loop.frame().workloadMatches[1];
    EXPECT_TRUE(m.hasPrevious);
    EXPECT_EQ(m.prevWorkloadIndex, 0u);
    EXPECT_TRUE(m.worldMatches[1].matched);
    EXPECT_EQ(m.worldMatches[1].prevIndex, 1u);
}

// The current view stands at 10, so the cost follows the distance to each previous view. In the
// first row 0 is 10 away and 12 is 2 away, so index 2 wins. With 8 and 12 both are 2 away and the
// lower index is kept.
TEST(GameFrameMatchingCameras, TheCheaperPreviousSceneWinsAndTiesGoToTheEarlierOne) {
    struct Case {
        float firstPrevious, secondPrevious;
        uint32_t expectedPrevious; // transforms index of the chosen previous view
    };
    // A view that is not a number is never a candidate.
    const Case cases[] = {{0.0f, 12.0f, 2}, {8.0f, 12.0f, 1}, {12.0f, 0.0f, 1}, {std::nanf(""), 12.0f, 2}};
    for (const Case& c : cases) {
        MatchingLoop loop;
        WorkloadBuilder p = loop.build(0);
        const uint32_t a = p.camera(at(c.firstPrevious), 0);
        const uint32_t b = p.camera(at(c.secondPrevious), 0);
        p.pair();
        p.projection(a);
        p.draw(0, 0);
        p.projection(b);
        p.draw(0, 0);
        loop.step(0);
        // The two previous views must end up in separate scenes, or there would be no choice left
        // to test.
        ASSERT_EQ(loop.frame().perspectiveScenes.size(), 2u);

        WorkloadBuilder n = loop.build(1);
        const uint32_t t = n.camera(at(10.0f), 0);
        n.pair();
        n.projection(t);
        n.draw(0, 0);
        // The returned reference points into the matcher's current record. That record is filled
        // again two steps later, so the reference has to be read before then.
        const WorkloadMatch& m = loop.step(1);
        EXPECT_TRUE(m.viewProjMatches[t].matched) << c.firstPrevious << " " << c.secondPrevious;
        EXPECT_EQ(m.viewProjMatches[t].prevIndex, c.expectedPrevious) << c.firstPrevious << " " << c.secondPrevious;
    }
}

TEST(GameFrameMatchingCameras, ProjectionsAfterTheFirstMatchedCameraShareItsRecord) {
    MatchingLoop loop;
    // Four projections of one scene whose groups carry ids; only the third
    // id is found again in the previous frame.
    const uint32_t previousIds[] = {50, 60, 7, 80};
    // Only 7 is in both lists. They must have the same length: the conditional in the loop below
    // yields an array that can be iterated only while both array types are equal.
    const uint32_t currentIds[] = {5, 6, 7, 8};
    for (uint32_t slot : {0u, 1u}) {
        WorkloadBuilder b = loop.build(slot);
        b.pair();
        for (uint32_t id : slot == 0 ? previousIds : currentIds) {
            // The four cameras of a frame have the same view, so they form one scene although each
            // has a group of its own.
            b.projection(b.camera(at(float(slot)), b.addGroup(group(id))));
            b.draw(0, 0);
        }
        loop.step(slot);
    }
    const WorkloadMatch& m = loop.frame().workloadMatches[1];
    ASSERT_EQ(loop.frame().perspectiveScenes.size(), 1u);
    EXPECT_FALSE(m.viewProjMatches[1].matched);
    EXPECT_FALSE(m.viewProjMatches[2].matched);
    // Id 7 belongs to the third transform of both frames, hence index 3. The fourth projection's
    // id 8 has no counterpart, yet it takes over the same match, while the two before the hit stay
    // unmatched.
    for (uint32_t t : {3u, 4u}) {
        EXPECT_TRUE(m.viewProjMatches[t].matched) << t;
        EXPECT_EQ(m.viewProjMatches[t].prevIndex, 3u) << t;
    }
}

// Three frames are needed: the second establishes the last move and the third is judged against
// it. A move of 200 after one of 10 cuts the interpolation, while 200 after 200 is steady motion
// and keeps it. The row matched by id makes the same jump and is not cut.
TEST(GameFrameMatchingCameras, ACameraMatchedByPositionThatJumpsIsNotInterpolated) {
    struct Case {
        const char* name;
        uint32_t id;
        float lastMove;
        float move;
        bool interpolated;
    };
    const Case cases[] = {
        {"200 after 10", ByPosition, 10.0f, 200.0f, false},
        {"steady 10", ByPosition, 10.0f, 10.0f, true},
        {"200 after 200", ByPosition, 200.0f, 200.0f, true},
        {"an id group keeps its modes", 9, 10.0f, 200.0f, true},
    };
    for (const Case& c : cases) {
        MatchingLoop loop;
        const float cameraX[] = {0.0f, c.lastMove, c.lastMove + c.move};
        // The third frame reuses slot 0 under a new workload id. Slot 1 holds the previous frame
        // it is matched with, so that slot must stay untouched.
        const uint32_t slots[] = {0, 1, 0};
        for (int i = 0; i < 3; i++) {
            WorkloadBuilder b = loop.build(slots[i], i + 1);
            MatrixGroup g = group(c.id);
            // With these modes on, a false result below comes from the jump and not from the
            // group's own setting.
            g.pos = g.rot = g.sca = g.skew = InterpolationMode::On;
            // The view moves the world the other way.
            const uint32_t t = b.camera(at(-cameraX[i]), b.addGroup(g));
            b.pair();
            b.projection(t);
            b.draw(0, 0);
            loop.step(slots[i]);
        }
        const TransformMatch& m = loop.frame().workloadMatches[0].viewProjMatches[1];
        EXPECT_TRUE(m.matched) << c.name;
        EXPECT_EQ(m.interpolation.interpolateTranslation, c.interpolated) << c.name;
        EXPECT_EQ(m.interpolation.interpolateRotation, c.interpolated) << c.name;
    }
}

TEST(GameFrameMatching, AnUnmatchedPreviousFrameCarriesNothingOver) {
    // A world transform in automatic translation mode moves 10, then 60:
    // with the 10 carried over the 60 is smooth motion, from a fresh state
    // it is a cut.
    for (const bool matchMiddle : {true, false}) {
        MatchingLoop loop;
        const float x[] = {0.0f, 10.0f, 70.0f};
        const uint32_t slots[] = {0, 1, 0};
        for (int i = 0; i < 3; i++) {
            WorkloadBuilder b = loop.build(slots[i], i + 1);
            b.world(at(x[i]), b.addGroup(group(5)));
            // Only the middle frame may go unmatched. It is still built, so the third frame finds
            // its transform by id and loses just the motion that matching would have recorded.
            loop.step(slots[i], i != 1 || matchMiddle);
        }
        // The flag reports whether the previous frame had itself been matched, not whether this
        // match succeeded.
        EXPECT_EQ(loop.flags.previousMatched, matchMiddle);
        const TransformMatch& m = loop.frame().workloadMatches[0].worldMatches[1];
        EXPECT_TRUE(m.matched);
        EXPECT_EQ(m.interpolation.interpolateTranslation, matchMiddle);
    }
}

// Workloads pair by their place in the two frames: slot 1 is first in its frame and meets slot 0,
// slot 2 is second and has no partner. The loop's step puts a single workload into a frame, so the
// records are built and matched by hand here.
TEST(GameFrameMatching, APreviousFrameWithFewerWorkloadsLeavesTheExtraOnesUnmatched) {
    MatchingLoop loop;
    for (uint32_t slot : {0u, 1u, 2u}) {
        WorkloadBuilder b = loop.build(slot);
        b.world(at(1), b.addGroup(group(5)));
    }
    const uint32_t one[] = {0};
    const uint32_t two[] = {1, 2};
    GameFrame& previous = loop.matcher.frames[0];
    GameFrame& current = loop.matcher.frames[1];
    loop.matcher.buildGameFrame(previous, loop.workloads, one);
    loop.matcher.buildGameFrame(current, loop.workloads, two);
    loop.matcher.matchWorkloads(current, nullptr, loop.workloads, previous, nullptr);
    EXPECT_TRUE(current.workloadMatches[1].hasPrevious);
    EXPECT_TRUE(current.workloadMatches[1].worldMatches[1].matched);
    EXPECT_FALSE(current.workloadMatches[2].hasPrevious);
    // The list is empty, not merely unmatched, so code that indexes it must look at hasPrevious
    // first.
    EXPECT_TRUE(current.workloadMatches[2].worldMatches.empty());
}

TEST(GameFrameMatching, RebuildingARepeatedWorkloadKeepsItsSceneLightCounts) {
    MatchingLoop loop;
    WorkloadBuilder b = loop.build(0, 7);
    b.pair();
    b.projection(0);
    b.draw(0, 0);
    b.projection(0, ProjectionType::Orthographic);
    b.draw(0, 0);
    Workload& w = loop.workloads[0];
    w.lightRecords.assign(2, ProjectionLight{});
    // A value in the second record shows that contents and order survive, not only the count.
    w.lightRecords[1][0] = 3.0f;
    // These passes rebuild the frame from the same workload without refilling it, so its id stays
    // 7. Lights appended on each pass would add up to six instead of two.
    for (int repeat = 0; repeat < 3; repeat++) loop.step(0);
    const Projection& perspective = w.fbPairs[0].projections[0];
    ASSERT_EQ(perspective.lights.size(), 2u);
    EXPECT_EQ(perspective.lights[1][0], 3.0f);
    EXPECT_TRUE(w.fbPairs[0].projections[1].lights.empty());

    // The same slot filled anew starts from its own lights.
    WorkloadBuilder again = loop.build(0, 8);
    again.pair();
    again.projection(0);
    again.draw(0, 0);
    w.lightRecords.assign(1, ProjectionLight{});
    loop.step(0);
    EXPECT_EQ(w.fbPairs[0].projections[0].lights.size(), 1u);
}

// In the moving rows the third vertex stays at (0, 1, 0), yet the range has to cover the whole
// velocity list. A list without changes gives no upload.
TEST(GameFrameMatching, VelocityUploadsCoverWholeListsAndOnlyChangedOnes) {
    struct Case {
        const char* name;
        float move;
        float scroll;
        uint8_t tc;
        size_t uploads;
    };
    const Case cases[] = {
        {"nothing changed", 0.0f, 0.0f, 0, 0},
        {"positions moved", 1.0f, 0.0f, 0, 1},
        {"both moved", 1.0f, 0.25f, 3, 2},
    };
    for (const Case& c : cases) {
        MatchingLoop loop;
        for (uint32_t slot : {0u, 1u}) {
            WorkloadBuilder b = loop.build(slot);
            MatrixGroup g = group(5);
            g.vert = 1;
            g.tc = c.tc;
            const float dx = slot == 1 ? c.move : 0.0f;
            const float ds = slot == 1 ? c.scroll : 0.0f;
            b.world(at(0), b.addGroup(g), {dx, 0, 0, 1 + dx, 0, 0, 0, 1, 0}, {ds, 0, 1 + ds, 0, 0, 1});
            loop.step(slot);
        }
        // The list is read through the class, not through this loop's matcher, and describes the
        // latest matching, so it is taken before another step runs.
        const auto uploads = GameFrameMatcher::lastUploads();
        ASSERT_EQ(uploads.size(), c.uploads) << c.name;
        const DrawData& data = loop.workloads[1].drawData;
        // Position velocities come first, so upload i is compared with list i. The count assertion
        // above keeps i within these two entries.
        const std::vector<float>* lists[] = {&data.velocityFloats, &data.texcoordVelocityFloats};
        for (size_t i = 0; i < uploads.size(); i++) {
            // An upload points straight into the workload's own list, so that list must not be
            // resized while the upload is still to be carried out.
            EXPECT_EQ(uploads[i].source, lists[i]->data()) << c.name;
            EXPECT_EQ(uploads[i].range.start, 0u) << c.name;
            // The range counts floats, in line with the stride of 4 bytes: three vertices have
            // nine position velocities.
            EXPECT_EQ(uploads[i].range.end, lists[i]->size()) << c.name;
            EXPECT_EQ(uploads[i].stride, 4u) << c.name;
            EXPECT_EQ(uploads[i].viewFormatCount, 1u) << c.name;
            EXPECT_EQ(uploads[i].destination,
                      &loop.workloads[1].drawBuffers[i == 0 ? DrawBufferSlot::Velocities
                                                            : DrawBufferSlot::TexcoordVelocities])
                << c.name;
        }
        // Without an uploader nothing is waited for.
        EXPECT_FALSE(loop.flags.uploadsPending) << c.name;
    }
}

// The two slots hold several kinds of matching work: transforms sharing an id, one matched by
// position, vertices with velocities, a moving tile and lights. The frames then alternate without
// being refilled, so lists that keep their capacity have no reason to allocate.
TEST(GameFrameMatching, ASteadyPassAllocatesNothing) {
    MatchingLoop loop;
    for (uint32_t slot : {0u, 1u}) {
        WorkloadBuilder b = loop.build(slot);
        MatrixGroup byId = group(5);
        byId.vert = 1;
        byId.tc = 1;
        MatrixGroup byOrder = group(ByPosition);
        byOrder.tile = 1;
        const uint32_t t = b.camera(at(float(slot)), 0);
        std::vector<float> positions, texcoords;
        for (int k = 0; k < 12; k++) {
            // Twelve vertices form a grid of four columns and three rows, from k % 4 and the
            // whole-number k / 4. The second slot's grid lies half a unit to the right, so there
            // is motion to compute.
            positions.insert(positions.end(), {float(k % 4) + slot * 0.5f, float(k / 4), 0.0f});
            texcoords.insert(texcoords.end(), {float(k % 4), float(k / 4)});
        }
        b.world(at(float(slot)), b.addGroup(byId), positions, texcoords);
        b.world(at(2.0f * slot), b.addGroup(byId), {0, 0, 0}, {0, float(slot)});
        const uint32_t ordered = b.world(at(3.0f * slot), b.addGroup(byOrder));
        b.world(at(4.0f * slot), b.addGroup(group(5)));
        b.world(at(5.0f * slot), b.addGroup(group(5)));
        b.w.drawData.rdpTiles.push_back(RDPTile{.masks = 32, .uls = 4.0f * slot});
        b.w.drawData.drawTiles.emplace_back();
        b.w.lightRecords.assign(2, ProjectionLight{});
        b.pair();
        b.projection(t);
        DrawCall& call = b.draw(uint16_t(ordered), uint16_t(ordered));
        call.tileIndex = 0;
        call.tileCount = 1;
        loop.step(slot);
    }
    // Each step swaps the records, so slot 0 always lands in one and slot 1 in the other. The
    // warm-up also pairs slot 0 with a preceding slot 1, which the first two steps do not, and
    // lets the lists reach their final size.
    for (int warmUp = 0; warmUp < 2; warmUp++) {
        loop.step(0);
        loop.step(1);
    }
    const size_t before = bench::allocation_count();
    loop.step(0);
    loop.step(1);
    EXPECT_EQ(bench::allocation_count(), before);
    // These checks show that the pass did its work, since a matcher that skipped everything would
    // allocate nothing either.
    const WorkloadMatch& m = loop.frame().workloadMatches[1];
    EXPECT_TRUE(m.worldMatches[3].matched);
    EXPECT_TRUE(m.tileMatches[0].valid);
    EXPECT_TRUE(loop.flags.interpolateTiles);
}

} // namespace game_frame_matching_test
