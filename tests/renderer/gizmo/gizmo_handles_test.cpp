// Handle interaction: sizes on screen, hot and active arbitration, each
// handle's drag maths and how handles are drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "gizmo_kit.h"

namespace gizmo_handles_test {

using namespace Prism;
using gizmo_test::expectNear;
using gizmo_test::GizmoTest;
using gizmo_test::kHeight;

using GizmoHandles = GizmoTest;

// At the origin, seen from 10 units: handles 64 px long and 5 px thick.
constexpr float kThickness = 5.0f / 720.0f * 10.0f;

TEST_F(GizmoHandles, ScreenSizes) {
    EXPECT_NEAR(g.worldSizeForPixels({0, 0, 0}, 64), kHeight, 1e-6f);
    EXPECT_NEAR(g.worldSizeForPixels({0, 0, -10}, 64), 2 * kHeight, 1e-6f);
    g.input.orthographic = true;
    g.input.verticalProjectionScale = 10;
    EXPECT_FLOAT_EQ(g.worldSizeForPixels({0, 0, -1000}, 64), 10.0f * 64 / 720);
    EXPECT_EQ(g.circleSegments({}, 0.001f, 32, 128), 128);
    g.input.orthographic = false;
    EXPECT_EQ(g.circleSegments({}, 0.001f, 32, 128), 32);
    EXPECT_EQ(g.circleSegments({0, 0, 9.999f}, 1000, 32, 128), 128);
}

TEST_F(GizmoHandles, HoverGrabDragAndRelease) {
    const uint32_t id = 1;
    GizmoVec3 t(0.25f, 0.75f, -0.5f); // the drag adds to what it is handed
    auto step = [&](bool action, GizmoVec3 aim) {
        aimAt(aim);
        bool changed = false;
        frame(action, [&] { changed = g.axisTranslationHandle(id, {}, {1, 0, 0}, 0.5f, kHeight, kThickness, t); });
        return changed;
    };
    EXPECT_FALSE(step(false, {0.5f, 0, 0}));
    EXPECT_EQ(g.hotId, id);
    EXPECT_EQ(g.activeId, 0u);
    EXPECT_FALSE(step(true, {0.5f, 0, 0}));
    EXPECT_EQ(g.activeId, id);
    expectNear(g.dragVector, {0.5f, 0, 0});
    EXPECT_TRUE(step(true, {1.3f, 0.4f, 0})); // off the handle: the drag goes on
    expectNear(t, {1.0f, 0.5f, -0.5f});       // (1.05, 0.75, -0.5) snapped by 0.5
    EXPECT_FALSE(step(false, {1.3f, 0, 0}));
    EXPECT_EQ(g.activeId, 0u);
    EXPECT_EQ(g.hotId, id); // until the cursor leaves it
    EXPECT_FALSE(step(false, {3, 3, 0}));
    EXPECT_EQ(g.hotId, 0u);
}

TEST_F(GizmoHandles, APressThatStartsOffEveryHandleNeverGrabs) {
    GizmoVec3 t;
    for (GizmoVec3 aim : {GizmoVec3(3, 3, 0), GizmoVec3(0.5f, 0, 0), GizmoVec3(0.5f, 0, 0)}) {
        aimAt(aim);
        frame(true, [&] { g.axisTranslationHandle(1, {}, {1, 0, 0}, 0, kHeight, kThickness, t); });
    }
    EXPECT_EQ(g.hotId, 0u);
    EXPECT_EQ(g.activeId, 0u);
}

TEST_F(GizmoHandles, OfTwoHandlesAtDepthZeroTheFirstTestedWins) {
    GizmoVec3 t;
    aimAt({0.5f, 0, 0});
    frame(false, [&] {
        g.axisTranslationHandle(1, {}, {1, 0, 0}, 0, kHeight, kThickness, t);
        g.axisTranslationHandle(2, {0, 0.01f, 0}, {1, 0, 0}, 0, kHeight, kThickness, t);
    });
    EXPECT_EQ(g.hotId, 1u);
}

TEST_F(GizmoHandles, AnAxisAlongTheViewLineCannotBecomeHotButKeepsWorking) {
    auto axisAt = [](float degrees) {
        const float a = degrees * kGizmoPi / 180.0f;
        return GizmoVec3(std::sin(a), 0, std::cos(a));
    };
    GizmoVec3 t;
    for (float degrees : {5.0f, 10.0f}) {
        g.clearInteraction();
        const GizmoVec3 axis = axisAt(degrees);
        aimAt(axis * 0.5f);
        frame(false, [&] { g.axisTranslationHandle(1, {}, axis, 0, kHeight, kThickness, t); });
        EXPECT_EQ(g.hotId, degrees < 8 ? 0u : 1u) << degrees;
    }
    // Once hot (or active) the steep axis works as any other.
    const GizmoVec3 steep = axisAt(5);
    g.clearInteraction();
    g.hotId = 1;
    aimAt(steep * 0.5f);
    frame(true, [&] { g.axisTranslationHandle(1, {}, steep, 0, kHeight, kThickness, t); });
    EXPECT_EQ(g.activeId, 1u);
}

TEST_F(GizmoHandles, PlaneDragSnapsWithinThePlane) {
    // Grabbed at the square's centre while the value sits off it: the value
    // keeps that offset from the cursor.
    GizmoVec3 t(0.6f, -0.3f, 5);
    auto step = [&](bool action, GizmoVec3 aim) {
        aimAt(aim);
        frame(action, [&] { g.planeTranslationHandle(1, {0, 0, 5}, {0, 0, 1}, 1, 10, t); });
    };
    step(false, {0, 0, 5});
    step(true, {0, 0, 5});
    ASSERT_EQ(g.activeId, 1u);
    expectNear(g.dragVector, {0.6f, -0.3f, 0}, 1e-4f);
    step(true, {2.7f, 3.4f, 5});
    expectNear(t, {3, 3, 5}, 1e-4f); // (3.3, 3.1, 5) snapped within the plane
    // A plane the ray meets behind its origin reports nothing.
    g.input.eyeDirection = {0, 0, -1};
    aimAt({0, 0, 20});
    bool changed = true;
    frame(true, [&] { changed = g.planeTranslationHandle(1, {0, 0, 5}, {0, 0, 1}, 1, 10, t); });
    EXPECT_FALSE(changed);
}

TEST_F(GizmoHandles, AxisScaleNeverFallsBelowAThousandth) {
    float s = 2;
    auto step = [&](bool action, float x, float snapStep) {
        aimAt({x, 0, 0});
        frame(action, [&] { g.axisScaleHandle(1, {}, {1, 0, 0}, snapStep, kHeight, kThickness, s); });
    };
    step(false, 0.5f, 0.5f);
    step(true, 0.5f, 0.5f);
    ASSERT_EQ(g.activeId, 1u);
    EXPECT_EQ(g.dragScalar, 2);
    step(true, 0.5f + 1.3f * kHeight, 0.5f); // 1.3 handle lengths out, snapped to 1
    EXPECT_NEAR(s, 4, 1e-4f);
    step(true, -5, 0); // far back through the grab point's mirror
    EXPECT_FLOAT_EQ(s, 0.002f);
}

TEST_F(GizmoHandles, RotationRings) {
    float angle = 0.3f; // the turn is added to the angle at the grab
    auto step = [&](bool action, GizmoVec3 aim, GizmoVec3 axis) {
        aimAt(aim);
        frame(action, [&] { g.rotationRingHandle(1, {}, axis, 0, 0.8f, kThickness, angle); });
    };
    // A ring facing the viewer: grabbed on its rim, turned a quarter.
    step(false, {0.8f, 0, 0}, {0, 0, 1});
    step(true, {0.8f, 0, 0}, {0, 0, 1});
    ASSERT_EQ(g.activeId, 1u);
    EXPECT_FLOAT_EQ(g.dragScalar, 0.3f);
    step(true, {0, 0.8f, 0}, {0, 0, 1});
    EXPECT_NEAR(angle, kGizmoHalfPi + 0.3f, 1e-5f);
    step(true, {0, -0.8f, 0}, {0, 0, 1});
    EXPECT_NEAR(angle, -kGizmoHalfPi + 0.3f, 1e-5f);

    // Seen edge-on: grabbed through its diameter, not off it.
    g.clearInteraction();
    step(false, {0.3f, 0, 0}, {1, 0, 0});
    EXPECT_EQ(g.hotId, 0u);
    step(false, {0, 0.3f, 0}, {1, 0, 0});
    EXPECT_EQ(g.hotId, 1u);
}

TEST_F(GizmoHandles, DrawingMarksHotAndActiveHandles) {
    auto arrowColour = [&](uint32_t id) {
        g.newFrame();
        g.drawAxisTranslationHandle(id, {}, {1, 0, 0}, kHeight, kThickness, kGizmoRed);
        return vertices(0, GizmoLines).back().colour;
    };
    EXPECT_EQ(arrowColour(1), kGizmoRed); // the axis is across the view: no fade
    g.hotId = 1;
    EXPECT_EQ(arrowColour(1), kGizmoGold);
    // Active: the whole axis line in the handle's colour, unsorted, then gold.
    g.activeId = 1;
    g.pushSorting(true);
    g.newFrame();
    g.drawAxisTranslationHandle(1, {}, {1, 0, 0}, kHeight, kThickness, kGizmoRed);
    const auto lines = vertices(0, GizmoLines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0].position.x, -999);
    EXPECT_EQ(lines[0].colour, kGizmoRed);
    EXPECT_EQ(vertices(1, GizmoLines).back().colour, kGizmoGold);
    g.popSorting();

    // An axis along the view line fades out; a hot one shows at full fade.
    g.activeId = g.hotId = 0;
    g.newFrame();
    g.drawAxisTranslationHandle(1, {}, {0, 0, 1}, kHeight, kThickness, kGizmoBlue);
    EXPECT_EQ(vertices(0, GizmoLines).back().colour, 0x0000FF00u);
}

// An axis handle starts at origin + axis x 0.2 x worldHeight, the axis
// scaled by 0.2 first: along (0.6, 0.8, 0) the other grouping gives other
// floats in the last bit.
TEST_F(GizmoHandles, AxisHandlesStartAFifthOfTheirHeightOut) {
    const GizmoVec3 axis{0.6f, 0.8f, 0.0f};
    const GizmoVec3 start{axis.x * 0.2f * kHeight, axis.y * 0.2f * kHeight, 0.0f};
    ASSERT_NE(start.x, axis.x * (0.2f * kHeight));
    ASSERT_NE(start.y, axis.y * (0.2f * kHeight));
    struct Case {
        const char* name;
        void (GizmoContext::*draw)(uint32_t, const GizmoVec3&, const GizmoVec3&, float, float, uint32_t);
    };
    for (const Case& c : {Case{"translation arrow", &GizmoContext::drawAxisTranslationHandle},
                          Case{"scale line", &GizmoContext::drawAxisScaleHandle}}) {
        SCOPED_TRACE(c.name);
        g.newFrame();
        (g.*c.draw)(1, {}, axis, kHeight, kThickness, kGizmoRed);
        const auto lines = vertices(0, GizmoLines);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].position.x, start.x);
        EXPECT_EQ(lines[0].position.y, start.y);
        EXPECT_EQ(lines[0].position.z, 0.0f);
    }
}

} // namespace gizmo_handles_test
