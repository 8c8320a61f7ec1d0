#pragma once
// A fresh gizmo context made current for one test, a camera and cursor to
// aim with, and the batches `draw` hands out.
#include <gtest/gtest.h>

#include <vector>

#include "prism/gizmo/context.h"

namespace gizmo_test {

using namespace Prism;

inline std::vector<GizmoDrawBatch>& capturedBatches() {
    static std::vector<GizmoDrawBatch> batches;
    return batches;
}

inline void capture(const GizmoDrawBatch* batch) { capturedBatches().push_back(*batch); }

inline void expectNear(const GizmoVec3& a, const GizmoVec3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// 64 pixels at the origin, in world units, as the fixture's eye sees them.
inline constexpr float kHeight = 64.0f / 720.0f * 10.0f;

class GizmoTest : public ::testing::Test {
protected:
    GizmoTest() : previous_(setGizmoContext(&g)) {
        capturedBatches().clear();
        g.input.batchCallback = capture;
        // Perspective: the eye on +Z looking at the origin, 720 pixels high,
        // one world unit per unit of distance.
        g.input.eyePosition = {0, 0, 10};
        g.input.eyeDirection = {0, 0, -1};
        g.input.viewportPixels = {1280, 720};
    }
    ~GizmoTest() override { setGizmoContext(previous_); }

    void aimAt(const GizmoVec3& point) {
        g.input.pickRayOrigin = g.input.eyePosition;
        g.input.pickRayDirection = normalize(point - g.input.eyePosition);
    }
    void hold(GizmoKey key, bool down) { g.input.keysHeld[static_cast<int>(key)] = down; }

    // One frame: keys as held now, `body` between newFrame and endFrame.
    template <class Body> void frame(bool action, Body body) {
        hold(GizmoKey::Action, action);
        g.newFrame();
        body();
        g.endFrame();
    }

    // All vertices of one set's lists of `kind`, over every layer.
    std::vector<GizmoVertex> vertices(int set, GizmoPrimitive kind) const {
        std::vector<GizmoVertex> out;
        for (uint32_t layer = 0; layer < g.layerIds.size; ++layer)
            for (const GizmoVertex& v : *g.vertexLists[set][layer * 3 + kind]) out.push_back(v);
        return out;
    }

    GizmoContext g;

private:
    GizmoContext* previous_;
};

} // namespace gizmo_test
