// The ready-made shapes: segment counts, where their vertices go and which
// set they land in.
#include <gtest/gtest.h>

#include "gizmo_kit.h"

namespace gizmo_shapes_test {

using namespace Prism;
using gizmo_test::expectNear;
using gizmo_test::GizmoTest;

using GizmoShapes = GizmoTest;

// Runs each shape in a frame of its own and checks how many primitives it adds. Counts are
// primitives, not vertices: the filled sphere of 4 has 3 rings of 6 quads at two triangles each, 3
// x 6 x 2 = 36.
TEST_F(GizmoShapes, SegmentCountsAndTheirLowerBounds) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain function pointer; their
        // parameter g hides the fixture's g.
        void (*draw)(GizmoContext&);
        GizmoPrimitive kind;
        uint32_t primitives;
    } cases[] = {
        {"circle of 2 draws 3", [](GizmoContext& g) { g.gizmoCircle({}, {0, 0, 1}, 1, 2); }, GizmoLines, 3},
        {"filled circle of 5", [](GizmoContext& g) { g.gizmoCircleFilled({}, {0, 0, 1}, 1, 5); }, GizmoTriangles, 5},
        {"sphere of 4: three loops", [](GizmoContext& g) { g.gizmoSphere({}, 1, 4); }, GizmoLines, 12},
        {"filled sphere of 4: 3 rings of 6", [](GizmoContext& g) { g.gizmoSphereFilled({}, 1, 4); }, GizmoTriangles,
         36},
        {"filled sphere of 8: 4 rings of 8", [](GizmoContext& g) { g.gizmoSphereFilled({}, 1, 8); }, GizmoTriangles,
         64},
        // A loop of 2 x 3 points plus 3 side lines.
        {"prism of 0 sides draws 2", [](GizmoContext& g) { g.gizmoPrism({}, {0, 0, 1}, 1, 0); }, GizmoLines, 9},
        {"cylinder of 4", [](GizmoContext& g) { g.gizmoCylinder({}, {0, 0, 2}, 1, 4); }, GizmoLines, 5 + 5 + 7},
        {"capsule of 3", [](GizmoContext& g) { g.gizmoCapsule({}, {0, 0, 2}, 1, 3); }, GizmoLines, 7 + 3 + 3 + 7 + 6},
        {"cone of 4", [](GizmoContext& g) { g.gizmoCone({}, {0, 0, 1}, 2, 1, 4); }, GizmoLines, 4 + 12},
        {"filled cone of 4", [](GizmoContext& g) { g.gizmoConeFilled({}, {0, 0, 1}, 2, 1, 4); }, GizmoTriangles, 8},
        {"box", [](GizmoContext& g) { g.gizmoBox({}, {1, 1, 1}); }, GizmoLines, 12},
        {"quad by centre", [](GizmoContext& g) { g.gizmoQuad({}, {0, 0, 1}, {1, 2}); }, GizmoLines, 4},
        {"axes", [](GizmoContext& g) { g.gizmoAxes(); }, GizmoLines, 3},
    };
    for (const Case& c : cases) {
        // The new frame empties the counts; without it the line shapes would add up from case to
        // case.
        g.newFrame();
        c.draw(g);
        EXPECT_EQ(g.primitiveCount(c.kind), c.primitives) << c.name;
        // A shape has to close its own primitive and pop its own matrix, or the next shape would
        // start inside leftover state.
        EXPECT_EQ(g.primitiveMode, GizmoPrimitiveMode::None) << c.name;
        EXPECT_EQ(g.matrixStack.size, 1u) << c.name;
    }
}

TEST_F(GizmoShapes, AutomaticSegmentsFollowTheOnScreenSize) {
    g.newFrame();
    // A segment count of -1 asks for the automatic choice.
    g.gizmoCircle({}, {0, 0, 1}, 0.01f, -1); // tiny and far: the minimum
    EXPECT_EQ(g.primitiveCount(GizmoLines), 8u);
    g.newFrame();
    // Set after newFrame, so the circle has to take the projection kind into account when it is
    // drawn.
    g.input.orthographic = true;
    g.gizmoCircle({}, {0, 0, 1}, 0.01f, -1);
    EXPECT_EQ(g.primitiveCount(GizmoLines), 48u);
}

TEST_F(GizmoShapes, OrientedShapesFaceTheirNormal) {
    g.newFrame();
    g.gizmoCircle({1, 2, 3}, {1, 0, 0}, 2, 16);
    for (const GizmoVertex& v : vertices(0, GizmoLines)) {
        // With the normal along X, the whole circle lies in the plane x = 1.
        EXPECT_NEAR(v.position.x, 1, 1e-5f);
        EXPECT_NEAR(length(v.position - GizmoVec3(1, 2, 3)), 2, 1e-5f);
    }
    g.newFrame();
    // The size holds half extents: {1, 2} puts corners at x = ±1 and y = ±2.
    g.gizmoQuad({}, {0, 0, 1}, {1, 2}); // local y stays up
    const auto quad = vertices(0, GizmoLines);
    expectNear(quad[0].position, {-1, 2, 0}); // local (-x, +y)
}

TEST_F(GizmoShapes, ArrowHeads) {
    g.newFrame();
    g.pushSize(3);
    // Short arrow: the automatic head would exceed half of it.
    g.gizmoArrow({0, 0, 0}, {0.1f, 0, 0}, -1, -1);
    auto lines = vertices(0, GizmoLines);
    ASSERT_EQ(lines.size(), 4u);
    // Vertices 0 and 1 are the shaft, 2 and 3 the head. Half of the 0.1 length is 0.05, so the
    // shaft ends there.
    expectNear(lines[1].position, {0.05f, 0, 0});
    EXPECT_EQ(lines[2].size, 6); // twice the current size
    EXPECT_EQ(lines[3].size, 2); // tapering to two pixels
    // Long arrow: the head covers 2 x thickness pixels at the tip.
    g.newFrame();
    // The head length stays automatic while the thickness is 4, hence the 8 pixels measured at the
    // tip below.
    g.gizmoArrow({0, 0, 0}, {5, 0, 0}, -1, 4);
    lines = vertices(0, GizmoLines);
    const float head = g.worldSizeForPixels({5, 0, 0}, 8);
    EXPECT_NEAR(lines[1].position.x, 5 - head, 1e-5f);
}

TEST_F(GizmoShapes, FilledBoxGoesToTheSortedSetAndRestoresSorting) {
    g.newFrame();
    g.gizmoBoxFilled({-1, -1, -1}, {1, 1, 1});
    // Six faces of two triangles make 6 x 2 x 3 = 36 vertices.
    EXPECT_EQ(vertices(1, GizmoTriangles).size(), 36u);
    EXPECT_EQ(vertices(0, GizmoTriangles).size(), 0u);
    EXPECT_EQ(g.currentSet, 0u);
    g.pushSorting(true);
    g.gizmoBoxFilled({-1, -1, -1}, {1, 1, 1});
    // With sorting already on, the box must leave it on rather than switch back to set 0.
    EXPECT_EQ(g.currentSet, 1u);
    // Every face points outward: its first triangle's normal along the face.
    const auto tris = vertices(1, GizmoTriangles);
    for (size_t face = 0; face < 6; ++face) {
        const GizmoVec3 a = tris[face * 6].position, b = tris[face * 6 + 1].position, c = tris[face * 6 + 2].position;
        // The box is centred on the origin, so any point of a face has a positive dot product with
        // its outward normal. On the face x = 1 the cross product is (4, 0, 0) when wound outward,
        // giving 4; the reverse winding gives -4.
        const GizmoVec3 centre = (a + c) * 0.5f;
        EXPECT_GT(dot(cross(b - a, c - a), centre), 0) << face;
    }
}

} // namespace gizmo_shapes_test
