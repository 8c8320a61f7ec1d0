// The translate, rotate and scale gizmos and the entry points that pick one
// by the transform tool.
#include <gtest/gtest.h>

#include "gizmo_kit.h"

namespace transform_gizmos_test {

using namespace Prism;
using gizmo_test::expectNear;
using gizmo_test::GizmoTest;
using gizmo_test::kHeight;

using TransformGizmos = GizmoTest;

// Compares the upper 24 bits only, so handles that differ in the low byte still count as one hue.
bool sameHue(uint32_t colour, uint32_t hue) { return (colour & 0xFFFFFF00u) == (hue & 0xFFFFFF00u); }

// Counts vertices, not primitives: a line drawn in the hue adds 2.
int countColour(const std::vector<GizmoVertex>& vertices, uint32_t hue) {
    int n = 0;
    for (const GizmoVertex& v : vertices) n += sameHue(v.colour, hue);
    return n;
}

TEST_F(TransformGizmos, AMissedTranslateGizmoStillDrawsEveryHandle) {
    GizmoVec3 t;
    aimAt({5, 5, 0});
    // Starts out true so that the check below proves the gizmo returned false.
    bool changed = true;
    frame(false, [&] { changed = g.gizmoTranslate(g.gizmoId("object"), t, false); });
    EXPECT_FALSE(changed);
    EXPECT_EQ(g.hotId, 0u);
    EXPECT_EQ(g.primitiveCount(GizmoPoints), 1u);     // the centre
    EXPECT_EQ(g.primitiveCount(GizmoTriangles), 6u);  // three filled squares
    // An arrow is a shaft and a head, 2 lines, and a square's outline has 4 edges: 3 x 2 + 3 x 4.
    EXPECT_EQ(g.primitiveCount(GizmoLines), 6u + 12u); // three arrows, three outlines
    // All three stacks must be back at their single base entry, also when no handle is hit.
    EXPECT_EQ(g.matrixStack.size, 1u);
    EXPECT_EQ(g.sortingStack.size, 1u);
    EXPECT_EQ(g.idStack.size, 1u);
}

// Walks through a whole drag: hover, press, move, hold still, release. The value follows the
// distance from the grab point, not the cursor's absolute position.
TEST_F(TransformGizmos, TranslateAlongAnAxisWithoutDrift) {
    const uint32_t id = g.gizmoId("object");
    GizmoVec3 t;
    auto step = [&](bool action, GizmoVec3 aim) {
        aimAt(aim);
        bool changed = false;
        frame(action, [&] { changed = g.gizmoTranslate(id, t, false); });
        return changed;
    };
    step(false, {0.5f, 0, 0});
    // Handle ids depend on the id stack, so the expected one has to be computed under the object's
    // id, as the gizmo does it.
    g.pushId(id);
    EXPECT_EQ(g.hotId, g.gizmoId("axisX"));
    g.popId();
    EXPECT_EQ(g.hotGizmoId, id);
    step(true, {0.5f, 0, 0});
    // Grabbed at 0.5 and moved to 1.3, the handle carries the value by 0.8.
    EXPECT_TRUE(step(true, {1.3f, 0, 0}));
    expectNear(t, {0.8f, 0, 0}, 1e-4f);
    // The origin moved with the value: the same cursor keeps it still.
    EXPECT_TRUE(step(true, {1.3f, 0, 0}));
    expectNear(t, {0.8f, 0, 0}, 1e-4f);
    EXPECT_FALSE(step(false, {1.3f, 0, 0}));
}

TEST_F(TransformGizmos, TheViewPlaneKeepsItsNormalWhileTheEyeTurns) {
    const uint32_t id = g.gizmoId("object");
    GizmoVec3 t;
    auto step = [&](bool action, GizmoVec3 aim) {
        aimAt(aim);
        frame(action, [&] { g.gizmoTranslate(id, t, false); });
    };
    // Aiming this close to the centre picks the view-plane handle instead of an axis or a square.
    step(false, {0.03f, 0.03f, 0});
    g.pushId(id);
    EXPECT_EQ(g.hotId, g.gizmoId("planeV"));
    g.popId();
    step(true, {0.03f, 0.03f, 0});
    // Turned between the press and the move. A plane that followed the eye would pass through
    // points with 0.6x = 0.8z, so a hit with x near 1 would leave z = 0 and the value would gain a
    // Z part.
    g.input.eyeDirection = {0.6f, 0, -0.8f};
    step(true, {1, 1, 0});
    // The grab offset is kept: 1 - 0.03 = 0.97 on both axes.
    expectNear(t, {0.97f, 0.97f, 0}, 1e-4f);
}

TEST_F(TransformGizmos, AxesFlipTowardTheViewer) {
    // The eye is on the negative X side, so the X handles should turn to -X.
    g.input.eyePosition = {-10, 0, 10};
    g.input.eyeDirection = normalize(GizmoVec3(1, 0, -1));
    GizmoVec3 t;
    aimAt({5, 5, 5});
    frame(false, [&] { g.gizmoTranslate(g.gizmoId("object"), t, false); });
    const auto lines = vertices(1, GizmoLines);
    // Without this the loop below would pass on a list that has no red vertices.
    ASSERT_GT(countColour(lines, kGizmoRed), 0);
    for (const GizmoVertex& v : lines)
        if (sameHue(v.colour, kGizmoRed)) {
            EXPECT_LT(v.position.x, 0);
        }
    // The squares flip together with the arrows; the tolerance lets vertices lying at x = 0
    // through.
    for (const GizmoVertex& v : vertices(1, GizmoTriangles)) EXPECT_LE(v.position.x, 1e-6f);

    // Switched off, the X arrow keeps pointing to +X.
    g.input.flipAxesTowardViewer = false;
    frame(false, [&] { g.gizmoTranslate(g.gizmoId("object"), t, false); });
    for (const GizmoVertex& v : vertices(1, GizmoLines))
        if (sameHue(v.colour, kGizmoRed)) {
            EXPECT_GT(v.position.x, 0);
        }
}

// Hovering shows the rings together; once one is grabbed, only the gold feedback remains among the
// checked hues. The steps share r, so each frame works on the result of the one before.
TEST_F(TransformGizmos, DraggingOneRingHidesTheOthers) {
    const uint32_t id = g.gizmoId("object");
    // Not the identity, and with a Y angle of its own: the turn is measured
    // from the Y angle at the grab and applied before the starting rotation.
    const GizmoMat3 start = fromEulerXYZ({0.4f, 0.3f, 0.2f});
    GizmoMat3 r = start;
    auto step = [&](bool action, GizmoVec3 aim) {
        aimAt(aim);
        bool changed = false;
        frame(action, [&] { changed = g.gizmoRotate(id, r, false); });
        return changed;
    };
    step(false, {0.3f, 0, 0}); // on the Y ring, seen edge-on
    // The X ring is a closed loop, so it has as many lines as segments, with two vertices each.
    // Its radius is 0.9 of the gizmo's height and its segment count is limited to 32 to 128.
    EXPECT_EQ(countColour(vertices(0, GizmoLines), kGizmoRed), 2 * g.circleSegments({}, 0.9f * kHeight, 32, 128));
    g.pushId(id);
    EXPECT_EQ(g.hotId, g.gizmoId("axisY"));
    g.popId();
    step(true, {0.3f, 0, 0});
    EXPECT_TRUE(step(true, {0, 0.3f, 0}));
    const auto lines = vertices(0, GizmoLines);
    EXPECT_EQ(countColour(lines, kGizmoRed), 0);
    EXPECT_EQ(countColour(lines, kGizmoBlue), 0);
    EXPECT_EQ(countColour(lines, kGizmoWhite), 0);
    EXPECT_GT(countColour(lines, kGizmoGold), 0);
    // A quarter turn about Y, applied to the rotation at the drag start.
    const GizmoMat3 expected = rotationMatrix({0, 1, 0}, kGizmoHalfPi) * start;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(r.m[i], expected.m[i], 1e-4f);
}

TEST_F(TransformGizmos, UniformScaleNeverFallsBelowATenThousandth) {
    const uint32_t id = g.gizmoId("object");
    GizmoVec3 s(2, 3, 4);
    auto step = [&](bool action, GizmoVec3 aim) {
        aimAt(aim);
        frame(action, [&] { g.gizmoScale(id, s); });
    };
    step(false, {0.1f, 0.1f, 0});
    g.pushId(id);
    EXPECT_EQ(g.hotId, g.gizmoId("uniform"));
    g.popId();
    step(true, {0.1f, 0.1f, 0});
    // Far past the centre on the opposite side, where an unlimited factor would drop below the
    // minimum and could mirror the object.
    step(true, {-3, -3, 0});
    // The factor 1e-4 multiplies the scale at the grab, so the proportions 2 : 3 : 4 survive even
    // at the minimum.
    expectNear(s, {2e-4f, 3e-4f, 4e-4f}, 1e-7f);
}

TEST_F(TransformGizmos, EntryPointsFollowTheTool) {
    const uint32_t id = g.gizmoId("object");
    GizmoMat3 r = rotationMatrix({0, 0, 1}, 0.3f);
    const GizmoMat3 before = r;
    aimAt({0.5f, 0, 0});
    bool changed = true;
    // Only a rotation is passed and the current tool does not edit it, so the call has nothing to
    // change.
    frame(true, [&] { changed = g.gizmoTransformParts(id, nullptr, &r, nullptr); });
    EXPECT_FALSE(changed);
    // Compared exactly: a rotation that is not being edited must not even pick up rounding from
    // being taken apart and rebuilt.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r.m[i], before.m[i]);
    EXPECT_EQ(g.matrixStack.size, 1u);

    // Scale through a whole matrix: the X column stretches, the rest stays.
    g.transformTool = GizmoTool::Scale;
    GizmoMat4 m = compose({0, 0, 0}, GizmoMat3(1.0f), {2, 1, 1});
    auto step = [&](bool action, float x) {
        aimAt({x, 0, 0});
        frame(action, [&] { changed = g.gizmoTransform(id, m); });
    };
    step(false, 0.5f);
    step(true, 0.5f);
    // Dragging by one gizmo height doubles the scale along the axis: 2 x (1 + kHeight / kHeight) =
    // 4.
    step(true, 0.5f + kHeight);
    EXPECT_TRUE(changed);
    expectNear(getScale(m), {4, 1, 1}, 1e-4f);
    expectNear(m.column(0).xyz(), {4, 0, 0}, 1e-4f);
}

} // namespace transform_gizmos_test
