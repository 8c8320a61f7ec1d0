// Pairing world transforms by id and by draw-call order, the per-vertex
// position and texture-coordinate deltas with the projective fit, and the
// tiles and look-ats of look-alike draw calls.
#include <cmath>
#include <optional>

#include "matching_fixture.h"

namespace transform_matching_test {

using namespace prismtest;

// A move along x whose x axis is scaled by `axis` (-1 mirrors it).
float4x4 scaledX(float x, float axis) {
    float4x4 m = at(x);
    // Row 0 holds the x axis and row 3 the place, so this write scales or mirrors the basis
    // without changing where the matrix stands.
    m[0].x = axis;
    return m;
}

float4x4 mirroredX(float x) { return scaledX(x, -1.0f); }

// Ids choose the candidates, then the counts choose the rule. With two worlds of id 5 in each
// frame, the pairs follow the order of adding although both are 100 apart. With three against two,
// the cheapest pairs win: the world at 0 takes the previous one at 1 (index 3), and the one at 100
// takes index 1.
TEST(TransformMatchingById, IdsPairInOrderWhenCountsAgreeElseByCost) {
    struct World {
        uint32_t id;
        float x;
        uint8_t order = 0;
    };
    struct Case {
        const char* name;
        std::vector<World> previous;
        std::vector<World> current;
        // Indices count from 1 because the first world a test adds lands at index 1. An empty
        // entry means the world must stay unmatched.
        std::vector<std::optional<uint32_t>> expected; // previous world index per current one
    };
    const std::vector<Case> cases = {
        {"id 0 is never matched", {{0, 0}}, {{0, 0}}, {std::nullopt}},
        {"equal counts pair in order, not by cost", {{5, 100}, {5, 0}}, {{5, 0}, {5, 100}}, {1, 2}},
        {"unequal counts pair by cost", {{5, 100}, {5, 60}, {5, 1}}, {{5, 0}, {5, 100}}, {3, 1}},
        {"a cost of 64 or more finds nothing", {{5, 100}, {5, 200}}, {{5, 0}}, {std::nullopt}},
        {"other ids are not partners", {{6, 0}}, {{5, 0}}, {std::nullopt}},
        {"order 2 takes the id out of matching", {{5, 0, 2}}, {{5, 0, 2}}, {std::nullopt}},
    };
    for (const Case& c : cases) {
        MatchingLoop loop;
        // Slot 0 is the previous frame and slot 1 the current one. Each has to be stepped before
        // the next is built, since the second step matches against what the first left in the
        // loop.
        for (uint32_t slot : {0u, 1u}) {
            WorkloadBuilder b = loop.build(slot);
            for (const World& w : slot == 0 ? c.previous : c.current) {
                b.world(at(w.x), b.addGroup(group(w.id, w.order)));
            }
            loop.step(slot);
        }
        const WorkloadMatch& m = loop.frame().workloadMatches[1];
        for (size_t i = 0; i < c.expected.size(); i++) {
            const TransformMatch& match = m.worldMatches[i + 1];
            EXPECT_EQ(match.matched, c.expected[i].has_value()) << c.name << " world " << i + 1;
            // The partner index is compared only for a world that should have a partner; for an
            // unmatched one the test sets no rule on prevIndex.
            if (c.expected[i]) {
                EXPECT_EQ(match.prevIndex, *c.expected[i]) << c.name << " world " << i + 1;
            }
        }
    }
}

// Here the partners come from draw calls that look alike, not from the transform ids alone. Each
// frame has one call over two transforms. The rows vary the group and the second transform's x
// axis to show which transforms may pair this way.
TEST(TransformMatchingByOrder, LookAlikeDrawCallsPairTheirTransformsInOrder) {
    struct Case {
        const char* name;
        uint32_t id;
        uint8_t order;
        float currentAxis; // x axis of the second transform in the current frame
        bool matched;
    };
    const Case cases[] = {
        {"matched by position", ByPosition, 0, 1.0f, true},
        {"an id with order 1", 5, 1, 1.0f, true},
        {"a mirrored matrix never pairs by order", ByPosition, 0, -1.0f, false},
        {"id 0", 0, 1, 1.0f, false},
    };
    for (const Case& c : cases) {
        MatchingLoop loop;
        for (uint32_t slot : {0u, 1u}) {
            WorkloadBuilder b = loop.build(slot);
            const uint32_t g = b.addGroup(group(c.id, c.order));
            b.world(at(1.0f), g);
            // Only the second transform changes: it goes from 2 to 3 and may be mirrored on the
            // way. The move of 1 is small, so the mirrored row can fail only because of its
            // flipped axis.
            b.world(slot == 1 ? scaledX(3.0f, c.currentAxis) : at(2.0f), g);
            b.pair();
            b.projection(0);
            b.draw(1, 2);
            loop.step(slot);
        }
        // Rejection works per transform, not per call: in the mirrored row the first transform
        // still pairs while the second does not. With id 0 neither of them pairs.
        const WorkloadMatch& m = loop.frame().workloadMatches[1];
        // The first transform of the call is the same in both frames.
        EXPECT_EQ(m.worldMatches[1].matched, c.id != 0) << c.name;
        EXPECT_EQ(m.worldMatches[2].matched, c.matched) << c.name;
        if (c.matched) {
            EXPECT_EQ(m.worldMatches[2].prevIndex, 2u) << c.name;
        }
    }
}

TEST(TransformMatchingByOrder, EqualKeysTryEveryCombinationAndTheCheapestPairWins) {
    MatchingLoop loop;
    // Two look-alike draw calls per frame whose transforms swap places: the
    // cost ranking pairs each with the one nearby, not the one drawn first.
    const float previousX[] = {0.0f, 100.0f};
    // Pairing in drawing order would cost moves of 101 and 99, while the crossed pairs cost 1
    // each. The crossed result therefore shows that the costs were ranked across all four
    // combinations.
    const float currentX[] = {101.0f, 1.0f};
    for (uint32_t slot : {0u, 1u}) {
        WorkloadBuilder b = loop.build(slot);
        const uint32_t g = b.addGroup(group(ByPosition));
        b.pair();
        b.projection(0);
        // Each transform gets a draw call of its own with the same settings, so nothing but the
        // transforms can tell the two calls apart.
        for (float x : slot == 0 ? previousX : currentX) {
            const uint32_t k = b.world(at(x), g);
            b.draw(uint16_t(k), uint16_t(k));
        }
        loop.step(slot);
    }
    const WorkloadMatch& m = loop.frame().workloadMatches[1];
    EXPECT_EQ(m.worldMatches[1].prevIndex, 2u);
    EXPECT_EQ(m.worldMatches[2].prevIndex, 1u);
}

// Two frames of one world transform in group `g` with the given vertices;
// returns the current workload.
struct DeltaFrames {
    // The workloads live in here and run() returns a reference into them, so the object must
    // outlive the result. A fresh object per case also keeps one case's frames from becoming the
    // next one's previous frame.
    MatchingLoop loop;

    // The default period is far larger than the coordinate changes in these tests. Half of it is
    // 4046, so a test that does not pass a period gets plain differences.
    const DrawData& run(const MatrixGroup& g, const std::vector<float>& p0, const std::vector<float>& p1,
                        const std::vector<float>& t0, const std::vector<float>& t1, float wrap = 8092.0f) {
        for (uint32_t slot : {0u, 1u}) {
            WorkloadBuilder b = loop.build(slot);
            b.world(at(0), b.addGroup(g), slot == 0 ? p0 : p1, slot == 0 ? t0 : t1);
            b.w.drawData.texcoordWrap = {wrap, wrap};
            loop.step(slot);
        }
        return loop.workloads[1].drawData;
    }
};

MatrixGroup deltaGroup(uint8_t vert, uint8_t tc) {
    // A non-zero id pairs the single world of each frame by id, so these tests need no draw calls.
    // What is left to vary is how `vert` and `tc` select the deltas.
    MatrixGroup g = group(5);
    g.vert = vert;
    g.tc = tc;
    return g;
}

// The limit is all or nothing for the whole mesh. The first vertex moves by (1, 2, 3) in each
// case, yet when the second moves by 64 its small delta is dropped too and all six floats stay
// zero. The -70 row shows that the size of the move counts, not its sign.
TEST(TransformMatchingDeltas, PositionDeltasNeedEveryVertexToMoveLessThan64) {
    struct Case {
        float move;
        bool written;
    };
    const Case cases[] = {{1.5f, true}, {63.9f, true}, {64.0f, false}, {-70.0f, false}};
    for (const Case& c : cases) {
        DeltaFrames f;
        const DrawData& d = f.run(deltaGroup(1, 0), {0, 0, 0, 5, 5, 5}, {1, 2, 3, 5, 5 + c.move, 5}, {}, {});
        // An upload is recorded only when deltas were written, so this tells a skipped mesh from
        // one whose deltas happen to be zero. The list is asked of the class, not of the loop, so
        // read it before another case runs.
        EXPECT_EQ(GameFrameMatcher::lastUploads().size(), c.written ? 1u : 0u) << c.move;
        const std::vector<float> expected =
            c.written ? std::vector<float>{1, 2, 3, 0, c.move, 0} : std::vector<float>(6, 0.0f);
        ASSERT_EQ(d.velocityFloats.size(), expected.size());
        for (size_t k = 0; k < expected.size(); k++) {
            EXPECT_NEAR(d.velocityFloats[k], expected[k], 1e-5f) << c.move << " element " << k;
        }
    }
}

TEST(TransformMatchingDeltas, UnequalCountsChosenByCostGetNoPositionDeltas) {
    MatchingLoop loop;
    MatrixGroup g = deltaGroup(1, 0);
    for (uint32_t slot : {0u, 1u}) {
        WorkloadBuilder b = loop.build(slot);
        const uint32_t gi = b.addGroup(g);
        // The vertex moves from x = 0 to x = 1. A written delta would therefore show as 1, and the
        // zeros below can't come from a still mesh.
        b.world(at(0), gi, {float(slot), 0, 0});
        // The extra world makes the counts two against one, which forces the choice by cost. The
        // world at 0 still finds its partner, so the match succeeds and only the position deltas
        // are withheld.
        if (slot == 0) b.world(at(50), gi, {9, 9, 9});
        loop.step(slot);
    }
    EXPECT_TRUE(loop.frame().workloadMatches[1].worldMatches[1].matched);
    EXPECT_EQ(loop.workloads[1].drawData.velocityFloats, (std::vector<float>{0, 0, 0}));
}

// Only the first u changes, from 0.9 to 0.1, a plain difference of -0.8. With period 1 that is
// beyond half a period, so one period is added and 0.2 remains. With period 2 the half is 1 and
// -0.8 stands.
TEST(TransformMatchingDeltas, TextureCoordinateDeltasUnwrapByThePeriod) {
    struct Case {
        const char* name;
        uint8_t vert, tc;
        // Added to the x of all three vertices, so the mesh moves as a whole. The two rows with tc
        // 2 differ in nothing else, which shows that this mode gives up once positions move.
        float moveX;
        float wrap;
        float expectedDu;
    };
    const Case cases[] = {
        {"0.9 to 0.1 with period 1", 0, 3, 0.0f, 1.0f, 0.2f},
        {"no wrap under half the period", 0, 3, 0.0f, 2.0f, -0.8f},
        {"period 0 skips the wrap", 0, 3, 0.0f, 0.0f, -0.8f},
        {"a negative period skips the wrap", 0, 3, 0.0f, -1.0f, -0.8f},
        {"tc 2 with still positions", 1, 2, 0.0f, 1.0f, 0.2f},
        {"tc 2 with moving positions", 1, 2, 1.0f, 1.0f, 0.0f},
        {"tc 1 with vertex deltas on is direct", 1, 1, 0.0f, 1.0f, 0.2f},
        {"tc 0 writes nothing", 0, 0, 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        DeltaFrames f;
        const DrawData& d = f.run(deltaGroup(c.vert, c.tc), {0, 0, 0, 1, 0, 0, 0, 1, 0},
                                  {c.moveX, 0, 0, 1 + c.moveX, 0, 0, c.moveX, 1, 0}, {0.9f, 0.5f, 0, 0, 0, 1},
                                  {0.1f, 0.5f, 0, 0, 0, 1}, c.wrap);
        EXPECT_NEAR(d.texcoordVelocityFloats[0], c.expectedDu, 1e-6f) << c.name;
        for (size_t k = 1; k < d.texcoordVelocityFloats.size(); k++) {
            EXPECT_EQ(d.texcoordVelocityFloats[k], 0.0f) << c.name << " element " << k;
        }
        // Dividing by a period of 0 would leave an infinity or NaN here, and that would spread to
        // whatever uses the delta.
        EXPECT_TRUE(std::isfinite(d.texcoordVelocityFloats[0])) << c.name;
    }
}

// Vertices on a grid of the plane z = 0, with texture coordinates as the
// given function of x and y.
template <typename Mapping>
void grid(int columns, int rows, float rowStep, Mapping mapping, std::vector<float>& positions,
          std::vector<float>& texcoords) {
    // Vertices are laid out row by row, so cutting the arrays short removes vertices from the end
    // of the last row and leaves the others in place.
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < columns; c++) {
            const float x = float(c), y = float(r) * rowStep;
            positions.insert(positions.end(), {x, y, 0.0f});
            const auto [u, v] = mapping(x, y);
            texcoords.insert(texcoords.end(), {u, v});
        }
    }
}

// The fit needs enough vertices and enough spread in both directions. Twelve vertices on a 4 by 3
// grid qualify and eleven do not. The strip has 24 vertices but measures 11 by 0.1, too thin to
// settle the mapping across its width.
TEST(TransformMatchingDeltas, TheProjectiveFitIsUsedOnlyWhenItDescribesTheMapping) {
    const auto projective = [](float x, float y) {
        // The divisor changes with x, so the mapping is truly projective and not just linear. Over
        // the grid it runs from 1 to 1.3 and never nears zero. At (1, 1) it is 1.1, giving u = 3 /
        // 1.1, about 2.73.
        const float w = 1.0f + 0.1f * x;
        return std::pair{(2 * x + y) / w, (x + 3 * y) / w};
    };
    const auto direct = [](float x, float y) { return std::pair{x, y}; };
    struct Case {
        const char* name;
        int columns, rows;
        float rowStep;
        bool strip;
        size_t vertices;
        bool used;
    };
    const Case cases[] = {
        {"12 vertices, projective", 4, 3, 1.0f, false, 12, true},
        {"11 vertices", 4, 3, 1.0f, false, 11, false},
        {"a thin strip", 12, 2, 0.1f, true, 24, false},
    };
    for (const Case& c : cases) {
        std::vector<float> p, t0, t1;
        // The strip's coordinates equal its positions, a mapping any fit could describe exactly.
        // Its rejection can then come only from its shape.
        if (c.strip) {
            grid(c.columns, c.rows, c.rowStep, direct, p, t0);
        } else {
            grid(c.columns, c.rows, c.rowStep, projective, p, t0);
        }
        p.resize(c.vertices * 3);
        t0.resize(c.vertices * 2);
        t1 = t0;
        // Adding a constant to projective coordinates leaves them projective, so the current frame
        // can be fitted as well as the previous one and the expected delta is the same at each
        // vertex.
        for (size_t k = 0; k < t1.size(); k += 2) t1[k] += 0.05f, t1[k + 1] -= 0.03f;
        DeltaFrames f;
        // `vert` has to be 0 here: with vertex deltas on, tc 1 takes direct differences, which
        // even a three-vertex mesh gets, and the fit would not be tested.
        const DrawData& d = f.run(deltaGroup(0, 1), p, p, t0, t1);
        EXPECT_EQ(GameFrameMatcher::lastUploads().size(), c.used ? 1u : 0u) << c.name;
        for (size_t k = 0; k < d.texcoordVelocityFloats.size(); k += 2) {
            EXPECT_NEAR(d.texcoordVelocityFloats[k], c.used ? 0.05f : 0.0f, 2e-3f) << c.name << " vertex " << k / 2;
            EXPECT_NEAR(d.texcoordVelocityFloats[k + 1], c.used ? -0.03f : 0.0f, 2e-3f)
                << c.name << " vertex " << k / 2;
        }
    }
}

TEST(TransformMatchingTiles, ScrollingTilesKeepTheirMotionAcrossAWrap) {
    // The tile moves along S (uls) or T (ult) with the given clamp/mirror
    // mode and mask 32; the other axis has another mode and mask, so an axis
    // judged by the other's shows.
    struct Case {
        const char* name;
        int32_t mode;
        // Two moves are needed: the first sets the remembered delta, and the second is judged
        // against it.
        float values[3]; // of the moving coordinate in three frames
        float expectedDelta;
        float expectedBase;
        bool alongT = false;
        int32_t otherMode = 2;
        int32_t otherMask = 2;
    };
    // In each row the expected base is the last value minus the delta remembered from the first
    // move, even when the delta itself is replaced: 130 - 4 = 126 with a new delta of 6. At the
    // wrap, 124 + 4 = 128 comes round to 0, so the delta stays 4 and the base is 0 - 4 = -4. For
    // 124.5 the prediction is 129, and 129.25 lies on the same whole texel, so 4.5 is kept.
    const Case cases[] = {
        {"wrapping tile keeps its delta at the wrap", 0, {120, 124, 0}, 4.0f, -4.0f},
        {"wrapping tile follows a new speed", 0, {120, 124, 130}, 6.0f, 126.0f},
        {"clamped tile follows d", 2, {120, 124, 130}, 6.0f, 126.0f},
        {"a move that lands on the predicted texel keeps the delta", 0, {120, 124.5f, 129.25f}, 4.5f, 124.75f},
        {"a clamped tile never lands on its prediction", 2, {120, 124.5f, 129.25f}, 4.75f, 124.75f},
        {"a move of twice the mask keeps the old delta", 2, {120, 124, 200}, 4.0f, 196.0f},
        {"T wraps by its own mode and mask", 0, {120, 124, 0}, 4.0f, -4.0f, true, 2, 64},
        {"T clamps by its own mode and mask", 2, {120, 124, 130}, 6.0f, 126.0f, true, 0, 2},
    };
    for (const Case& c : cases) {
        MatchingLoop loop;
        // Only two slots exist, so the third frame reuses slot 0 and matches against slot 1. That
        // is why the result is read from workloadMatches[0].
        const uint32_t slots[] = {0, 1, 0};
        for (int i = 0; i < 3; i++) {
            WorkloadBuilder b = loop.build(slots[i], i + 1);
            MatrixGroup g = group(ByPosition);
            g.tile = 1;
            b.world(at(0), b.addGroup(g));
            RDPTile tile{.masks = 32, .uls = c.values[i], .cms = c.mode};
            if (c.alongT) {
                // The tested mask of 32 moves to T, and S takes the other mode and mask. Code that
                // mixed up the axes would wrap by the wrong period or treat a clamped axis as
                // wrapping.
                tile = {.masks = c.otherMask, .maskt = 32, .ult = c.values[i], .cms = c.otherMode, .cmt = c.mode};
            }
            b.w.drawData.rdpTiles.push_back(tile);
            b.pair();
            b.projection(0);
            DrawCall& call = b.draw(1, 1);
            call.tileIndex = 0;
            call.tileCount = 1;
            loop.step(slots[i]);
        }
        const TileMatch& s = loop.frame().workloadMatches[0].tileMatches[0];
        const int moved = c.alongT ? 1 : 0;
        EXPECT_TRUE(s.valid) << c.name;
        // Exact comparison is fine because the values are multiples of a quarter, which floats
        // hold and subtract without rounding.
        EXPECT_EQ(s.deltas[moved], c.expectedDelta) << c.name;
        EXPECT_EQ(s.bases[moved], c.expectedBase) << c.name;
        EXPECT_EQ(s.deltas[1 - moved], 0.0f) << c.name;
        EXPECT_TRUE(loop.flags.interpolateTiles) << c.name;
    }
}

TEST(TransformMatchingTiles, TilesNeedTheSameLayoutAndTextureWhenMatchedByHash) {
    struct Case {
        const char* name;
        uint8_t tileMode;
        uint64_t previousHash;
        int32_t previousMaskT;
        bool valid;
    };
    // The current tile always has mask 16 and hash 1, and each row changes the previous one. Mode
    // 1 accepts a different hash but not a different mask; mode 2 also demands equal hashes.
    const Case cases[] = {
        {"tile mode 0 does not match tiles", 0, 1, 16, false},
        {"same layout", 1, 2, 16, true},
        {"other layout", 1, 1, 8, false},
        {"by hash, same texture", 2, 1, 16, true},
        {"by hash, other texture", 2, 2, 16, false},
    };
    for (const Case& c : cases) {
        MatchingLoop loop;
        for (uint32_t slot : {0u, 1u}) {
            WorkloadBuilder b = loop.build(slot);
            MatrixGroup g = group(ByPosition);
            g.tile = c.tileMode;
            b.world(at(0), b.addGroup(g));
            b.w.drawData.rdpTiles.push_back(RDPTile{.maskt = slot == 0 ? c.previousMaskT : 16, .uls = float(slot)});
            DrawCallTile drawTile;
            drawTile.textureHash = slot == 0 ? c.previousHash : 1;
            b.w.drawData.drawTiles.push_back(drawTile);
            b.pair();
            b.projection(0);
            DrawCall& call = b.draw(1, 1);
            call.tileIndex = 0;
            call.tileCount = 1;
            loop.step(slot);
        }
        EXPECT_EQ(loop.frame().workloadMatches[1].tileMatches[0].valid, c.valid) << c.name;
        // The loop's flag has to follow the single tile: a rejected tile must not leave tile
        // interpolation switched on for the frame.
        EXPECT_EQ(loop.flags.interpolateTiles, c.valid) << c.name;
    }
}

TEST(TransformMatchingLookAts, LookAtsPairOnlyThroughDrawCallsWithLightingAndTextureGeneration) {
    struct Case {
        uint32_t geometry;
        bool valid;
    };
    // 0x60000 is 0x20000 and 0x40000 together. Either bit alone must leave the look-at unpaired,
    // so a test for "any of these bits" would fail the second and third rows.
    const Case cases[] = {{0x60000, true}, {0x20000, false}, {0x40000, false}, {0, false}};
    for (const Case& c : cases) {
        MatchingLoop loop;
        for (uint32_t slot : {0u, 1u}) {
            WorkloadBuilder b = loop.build(slot);
            DrawData& d = b.w.drawData;
            // A filler at index 0 puts the tested look-at at index 1, so that a wrong scale in the
            // stored index would show.
            d.rspLookAts.push_back({});
            d.rspLookAts.push_back({{1, 0, 0.5f * slot}, {0, 1, 0}});
            d.lookAtIndices = {0, 4}; // look-at 1, stored times four
            // The triangle uses vertex 1 three times. Its stored value is 4, and 4 / 4 leads to
            // look-at 1, so the pair is found through the geometry the call draws.
            d.faceIndices = {1, 1, 1};
            b.pair();
            b.projection(0);
            DrawCall& call = b.draw(0, 0);
            call.geometryMode = c.geometry;
            loop.step(slot);
        }
        const LookAtMatch& s = loop.frame().workloadMatches[1].lookAtMatches[1];
        EXPECT_EQ(s.valid, c.valid) << c.geometry;
        EXPECT_EQ(loop.flags.processInterpolated, c.valid) << c.geometry;
        if (c.valid) {
            EXPECT_EQ(s.xDelta, (float4{0, 0, 0.5f, 0}));
            EXPECT_EQ(s.yDelta, (float4{}));
        }
    }
}

TEST(TransformMatchingCost, RanksByMoveTurnAndScreenAndRejectsMirroring) {
    const float4x4 vp = float4x4::identity();
    const TransformMatchCost same = GameFrameMatcher::transformMatchCost(at(1, 2, 3), vp, at(1, 2, 3), vp, nullptr);
    EXPECT_TRUE(same.valid);
    EXPECT_FLOAT_EQ(same.translationDistance + same.rotationDifference + same.screenDistance, 0.0f);

    // The move (3, 4, 0) has length 5. With identity view-projections w is 1 and the screen place
    // equals the world place, so both distances agree.
    const TransformMatchCost moved = GameFrameMatcher::transformMatchCost(at(3, 4, 0), vp, at(0, 0, 0), vp, nullptr);
    EXPECT_FLOAT_EQ(moved.translationDistance, 5.0f);
    EXPECT_FLOAT_EQ(moved.screenDistance, 5.0f);

    // The last move predicts this one.
    TransformMatch carried;
    // The remembered move is added to the previous place before measuring: (0, 0, 0) plus (3, 4,
    // 0) is exactly the current place, so steady motion costs nothing.
    carried.interpolation.translationDelta = {3, 4, 0, 0};
    EXPECT_FLOAT_EQ(GameFrameMatcher::transformMatchCost(at(3, 4, 0), vp, at(0, 0, 0), vp, &carried)
                        .translationDistance,
                    0.0f);

    // A quarter turn about z makes the x and y rows perpendicular to their old directions. Each
    // adds 1 - 0, the unchanged z row adds 0, and the sum is 2.
    float4x4 turned = float4x4::identity();
    turned[0] = {0, 1, 0, 0};
    turned[1] = {-1, 0, 0, 0};
    EXPECT_FLOAT_EQ(GameFrameMatcher::transformMatchCost(turned, vp, float4x4::identity(), vp, nullptr)
                        .rotationDifference,
                    2.0f);
    EXPECT_FALSE(GameFrameMatcher::transformMatchCost(mirroredX(0), vp, at(0), vp, nullptr).valid);
}

// A basis turned by `degrees` about z with the rows scaled by sx, sy, sz,
// placed at t.
float4x4 turnedScaled(float degrees, float sx, float sy, float sz, float4 t) {
    const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    // Each scale multiplies a whole row after the turn, so it sets that row's length and leaves
    // its direction alone.
    return {{{c * sx, s * sx, 0, 0}, {-s * sy, c * sy, 0, 0}, {0, 0, sz, 0}, t}};
}

float4x4 perspectiveTimes(float sx, float sy, float shift) {
    float4x4 m{};
    // The -1 in the last column makes w equal to -z, so points at z = -12 and z = -10 get w = 12
    // and 10. `shift` moves x before the division.
    m(0, 0) = sx, m(1, 1) = sy, m(2, 2) = -1.01f, m(2, 3) = -1.0f, m(3, 0) = shift, m(3, 2) = -2.0f;
    return m;
}

TEST(TransformMatchingCost, RowsAreComparedAsDirectionsAndPlacesOnTheirOwnScreens) {
    // Rows of lengths 4, 1, 2 against 2, 3, 0.5, turned 30 degrees apart:
    // only their directions count.
    const float4x4 previous = turnedScaled(0, 2, 3, 0.5f, {1, 2, -10, 1});
    const float4x4 current = turnedScaled(30, 4, 1, 2, {3, 1, -12, 1});
    // The two frames get different projections on purpose, so using one of them for both places
    // would change the screen distance.
    const float4x4 vp0 = perspectiveTimes(1.2f, 1.6f, 0.3f), vp1 = perspectiveTimes(1.5f, 2.0f, -0.2f);
    const TransformMatchCost cost = GameFrameMatcher::transformMatchCost(current, vp1, previous, vp0, nullptr);
    ASSERT_TRUE(cost.valid);
    // The x and y rows each differ by 1 - cos 30 degrees, about 0.134, and the z row by nothing,
    // about 0.268 in all. Without normalising, the row lengths would enter the sum.
    EXPECT_NEAR(cost.rotationDifference, 2.0f * (1.0f - std::cos(3.14159265f / 6.0f)), 1e-6f);
    // Each translation row through its own frame's view-projection, then
    // divided by w (12 and 10 here).
    const float4 s1 = mul(current[3], vp1) / 12.0f, s0 = mul(previous[3], vp0) / 10.0f;
    EXPECT_NEAR(cost.screenDistance, length3(s1 - s0), 1e-6f);
    EXPECT_NEAR(cost.translationDistance, std::sqrt(4.0f + 1.0f + 4.0f), 1e-6f);

    // A point on the plane of the eye (w = 0) is not divided.
    const float4x4 atEye = turnedScaled(30, 4, 1, 2, {3, 1, 0, 1});
    const TransformMatchCost eye = GameFrameMatcher::transformMatchCost(atEye, vp1, previous, vp0, nullptr);
    // With z = 0 the current w is 0, and dividing would give infinities that ruin the ranking. The
    // projected row is compared as it is, while the previous place is still divided by its own w
    // of 10.
    EXPECT_NEAR(eye.screenDistance, length3(mul(atEye[3], vp1) - s0), 1e-5f);
}

TEST(TransformMatchingCost, PositiveModuloStaysInRange) {
    // The built-in remainder keeps the sign of the dividend, so -4 % 128 is -4 and needs 128 added
    // to give 124. -128 must give 0, not 128. A divisor of 0 returns the value unchanged, since an
    // integer remainder by zero is undefined.
    const struct {
        int32_t a, b, expected;
    } cases[] = {{130, 128, 2}, {-4, 128, 124}, {-128, 128, 0}, {7, 0, 7}, {0, 128, 0}};
    for (const auto& c : cases) EXPECT_EQ(positiveModulo(c.a, c.b), c.expected) << c.a << " mod " << c.b;
}

} // namespace transform_matching_test
