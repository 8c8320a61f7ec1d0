// Right-click picking of the draw calls under the cursor and the popup that
// lists them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imgui_harness.h"
#include "prism/debugger_inspector.h"
#include "prism/frame/workload.h"
#include "prism/framebuffers/color_packing.h"

namespace call_picking_test {

using namespace Prism;

// Builds a workload call by call; the three kinds of call geometry each
// live in their own draw-data list.
struct WorkloadBuilder {
    Workload w;

    WorkloadBuilder& pair() {
        w.addFramebufferPair(0x100000 * (w.fbPairCount + 1), 0, 2, 320, 0);
        return *this;
    }
    WorkloadBuilder& projection(uint32_t type) {
        w.fbPairs[w.fbPairCount - 1].addProjection(0, type);
        return *this;
    }
    WorkloadBuilder& rect(FixedRect r) {
        DrawCall call;
        call.rect = r;
        return add(call);
    }
    // Screen-space triangles (x, y, z each) of an indexed call.
    WorkloadBuilder& indexed(std::initializer_list<std::array<float3, 3>> triangles) {
        DrawData& d = w.drawData;
        DrawCall call;
        call.faceIndicesStart = uint32_t(d.faceIndices.size());
        call.triangleCount = uint32_t(triangles.size());
        for (const auto& triangle : triangles) {
            for (const float3& v : triangle) {
                d.faceIndices.push_back(uint32_t(d.screenPositions.size()));
                d.screenPositions.push_back({v.x, v.y, v.z, 1.0f});
            }
        }
        return add(call);
    }
    // Non-indexed triangles of a triangle projection.
    WorkloadBuilder& triangles(std::initializer_list<std::array<float3, 3>> triangles) {
        DrawData& d = w.drawData;
        DrawCall call;
        call.triPositionStart = uint32_t(d.triPositionFloats.size() / 4);
        call.triangleCount = uint32_t(triangles.size());
        for (const auto& triangle : triangles) {
            for (const float3& v : triangle) d.triPositionFloats.insert(d.triPositionFloats.end(), {v.x, v.y, v.z, 1});
        }
        return add(call);
    }
    WorkloadBuilder& add(const DrawCall& call) {
        w.fbPairs[w.fbPairCount - 1].addDrawCall(call);
        return *this;
    }
};

// A right triangle covering (0..100, 0..100) below its diagonal at depth z.
std::array<float3, 3> square(float z) { return {float3{0, 0, z}, float3{100, 0, z}, float3{0, 100, z}}; }

struct Hit {
    uint32_t pair, projection, call;
    float depth;
};

std::vector<Hit> hitsOf(const Workload& w, float2 cursor) {
    std::vector<Hit> out;
    for (const PickedCall& p : DebuggerInspector::callsUnderCursor(w, cursor)) {
        out.push_back({p.indices.framebufferPairIndex, p.indices.projectionIndex, p.indices.callIndex, p.depth});
    }
    return out;
}

TEST(CallPicking, CallsUnderTheCursorNearestFirst) {
    WorkloadBuilder b;
    b.pair().projection(ProjectionType::Rectangle).rect({0, 0, 40, 40}).rect({20, 20, 400, 400});
    b.pair().projection(ProjectionType::Perspective);
    b.indexed({square(0.6f), square(0.2f)}); // two covering triangles: one entry, the first's depth
    b.indexed({square(1.5f)});                // behind the far plane
    b.indexed({square(-0.1f)});               // in front of the near plane
    b.indexed({{float3{0, 0, 0.0f}, float3{100, 0, 1.0f}, float3{0, 100, 0.0f}}}); // depth x / 100
    b.projection(ProjectionType::Triangle).triangles({{float3{200, 0, 0.3f}, float3{300, 0, 0.3f}, float3{200, 100, 0.3f}}, square(0.4f)});
    const Workload& w = b.w;

    const struct {
        const char* name;
        float2 cursor;
        std::vector<Hit> hits;
    } cases[] = {
        {"empty area", {500, 500}, {}},
        // 7 calls in all: rectangles 0 and 1 are at depths 1 and 6/7.
        {"rectangles: the later first; triangles by depth", {4, 4},
         {{1, 0, 3, 0.04f}, {1, 1, 0, 0.4f}, {1, 0, 0, 0.6f}, {0, 0, 0, 1.0f}}},
        {"right and bottom edges are inside", {10, 10},
         {{1, 0, 3, 0.1f}, {1, 1, 0, 0.4f}, {1, 0, 0, 0.6f}, {0, 0, 1, 6.0f / 7}, {0, 0, 0, 1.0f}}},
        {"a quarter pixel rounds away from the edge", {10.125f, 10}, {{1, 0, 3, 0.10125f}, {1, 1, 0, 0.4f}, {1, 0, 0, 0.6f}, {0, 0, 1, 6.0f / 7}}},
        {"outside the triangles", {45, 70}, {{0, 0, 1, 6.0f / 7}}},
    };
    for (const auto& c : cases) {
        const std::vector<Hit> hits = hitsOf(w, c.cursor);
        ASSERT_EQ(hits.size(), c.hits.size()) << c.name;
        for (size_t i = 0; i < hits.size(); i++) {
            EXPECT_EQ(hits[i].pair, c.hits[i].pair) << c.name << " #" << i;
            EXPECT_EQ(hits[i].projection, c.hits[i].projection) << c.name << " #" << i;
            EXPECT_EQ(hits[i].call, c.hits[i].call) << c.name << " #" << i;
            EXPECT_NEAR(hits[i].depth, c.hits[i].depth, 1e-5f) << c.name << " #" << i;
        }
    }
}

// Runs the inspector's per-frame popup pass (and a pick first, when asked)
// outside any window, as the State's panel does.
struct CallPickingPopup : ::testing::Test {
    test::ImGuiHarness imgui;
    DebuggerInspector inspector;
    Workload* workload = nullptr;
    bool chosen = false;

    // The inspector's windows exist before the first right click, so the
    // popup opens over them.
    CallPickingPopup() { imgui.frame([] {}); }

    std::string pass(bool pick = false, float2 cursor = {}) {
        return imgui.frame([] {}, [&] {
            if (pick) inspector.pickCallUnderCursor(*workload, cursor);
            chosen = inspector.drawCallIndicesPopup(*workload);
        });
    }
    bool popupOpen() { return !inspector.popupCalls.empty(); }
    // Centre of the popup's entry i; the popup opens at the mouse.
    static ImVec2 entry(int i) { return {130, 100 + 8 + 6 + i * 17.0f}; }
};

TEST_F(CallPickingPopup, PickingOpensThePopupOnlyOverCalls) {
    WorkloadBuilder b;
    b.pair().projection(ProjectionType::Rectangle).rect({0, 0, 40, 40});
    workload = &b.w;
    imgui.mouseAt(100, 100);
    pass(true, {50, 50});
    pass();
    EXPECT_FALSE(popupOpen());

    pass(true, {5, 5});
    EXPECT_EQ(inspector.popupCalls, (std::vector<CallIndices>{{0, 0, 0}}));
    pass();
    EXPECT_TRUE(popupOpen());
}

TEST_F(CallPickingPopup, HoverHighlightsAndChoosingSelectsAndReveals) {
    WorkloadBuilder b;
    b.pair().projection(ProjectionType::Rectangle).rect({0, 0, 40, 40});
    b.pair().projection(ProjectionType::Rectangle).rect({0, 0, 40, 40}).projection(ProjectionType::Perspective);
    b.indexed({square(0.5f)});
    workload = &b.w;
    inspector.selectedLoadOperationIndex = 4;
    inspector.selectedTextureTileIndex = 2;
    imgui.mouseAt(100, 100);
    pass(true, {5, 5});
    // The triangle (depth 0.5) is nearer than the later rectangle (1 - 1/3).
    EXPECT_EQ(inspector.popupCalls, (std::vector<CallIndices>{{1, 1, 0}, {1, 0, 0}, {0, 0, 0}}));
    pass();

    imgui.mouseAt(entry(0).x, entry(0).y);
    pass();
    EXPECT_TRUE(inspector.isHovered({1, 1, 0}));
    EXPECT_EQ(b.w.fbPairs[1].projections[1].drawCalls[0].debugColor, packColorRGBA8({1, 0, 1, 0.5f}));
    EXPECT_FALSE(chosen);

    // The frame shrinks under the open popup: the vanished entry goes and
    // the others move up.
    b.w.fbPairs[1].projectionCount = 1;
    pass();
    EXPECT_TRUE(inspector.isHovered({1, 0, 0}));
    imgui.mouseAt(entry(2).x, entry(2).y);
    pass();
    EXPECT_TRUE(inspector.isHovered({DebuggerInspector::NoCall, DebuggerInspector::NoCall, DebuggerInspector::NoCall}));

    imgui.io().MouseDown[0] = true;
    imgui.mouseAt(entry(0).x, entry(0).y);
    pass();
    imgui.io().MouseDown[0] = false;
    pass();
    EXPECT_TRUE(chosen);
    EXPECT_EQ(inspector.selectedFramebufferPairIndex, 1u);
    EXPECT_EQ(inspector.selectedProjectionIndex, 0u);
    EXPECT_EQ(inspector.selectedCallIndex, 0u);
    EXPECT_EQ(inspector.selectedLoadOperationIndex, -1);
    EXPECT_EQ(inspector.selectedTextureTileIndex, -1);
    EXPECT_TRUE(inspector.revealSelection);

    pass();
    EXPECT_TRUE(chosen) << "the reveal stays until the browser consumes it";
    EXPECT_FALSE(popupOpen()) << "the closed popup drops its list";
}

} // namespace call_picking_test
