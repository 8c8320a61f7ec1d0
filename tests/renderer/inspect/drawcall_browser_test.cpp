// The debugger's draw-call browser over small workloads: its controls,
// statistics, the pair tree and the selections warnings make.
#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>

#include <string>

#include "imgui_harness.h"
#include "prism/debugger_inspector.h"
#include "prism/frame/vi.h"
#include "prism/frame/workload.h"
#include "prism/preset_drawcall.h"

namespace drawcall_browser_test {

using namespace Prism;

struct DrawCallBrowser : ::testing::Test {
    test::ImGuiHarness imgui;
    DebuggerInspector inspector;
    VI vi;
    PresetDrawCallQuery query;
    bool createRequested = true;

    std::string pass(Workload& w) {
        return imgui.frame([&] { inspector.drawCallBrowser(vi, w, nullptr, nullptr, query, createRequested); });
    }
};

// Two pairs: a perspective projection of two calls and a rectangle of one,
// then a pair with one rectangle call.
void twoPairs(Workload& w) {
    DrawCall call;
    call.triangleCount = 2;
    w.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    w.fbPairs[0].addProjection(0, ProjectionType::Perspective);
    w.fbPairs[0].addDrawCall(call);
    call.loadIndex = 3, call.loadCount = 2, call.tileIndex = 1, call.tileCount = 1;
    w.fbPairs[0].addDrawCall(call);
    w.fbPairs[0].addProjection(0, ProjectionType::Rectangle);
    w.fbPairs[0].addDrawCall(DrawCall{});
    w.fbPairs[0].syncRequired = true;
    w.addFramebufferPair(0x300000, 0, 3, 320, 0x200000);
    w.fbPairs[1].addProjection(0, ProjectionType::Rectangle);
    w.fbPairs[1].addDrawCall(DrawCall{});
}

TEST_F(DrawCallBrowser, EmptyAndTwoPairFrames) {
    Workload empty;
    inspector.viewFramebufferIndex = 5;
    inspector.viewDrawCallIndex = 9;
    std::string text;
    for (int i = 0; i < 5; i++) text = pass(empty);
    EXPECT_EQ(inspector.viewFramebufferIndex, -1) << "View Framebuffer runs from -1 to -1";
    EXPECT_EQ(inspector.viewDrawCallIndex, 0) << "View Draw Call runs from -1 to the call count";
    EXPECT_FALSE(createRequested);
    for (const char* line : {"Draw calls: 0\n", "Triangles: 0\n", "Framebuffer Pairs: 0\n", "RDRAM Synchronizations: 0\n",
                             "Pause (F4)"}) {
        EXPECT_TRUE(test::contains(text, line)) << line << "\n" << text;
    }
    EXPECT_FALSE(test::contains(text, "Framebuffers #")) << text;

    Workload w;
    twoPairs(w);
    inspector.viewFramebufferIndex = 1;
    inspector.viewDrawCallIndex = 4;
    for (int i = 0; i < 5; i++) text = pass(w);
    EXPECT_EQ(inspector.viewFramebufferIndex, 1);
    EXPECT_EQ(inspector.viewDrawCallIndex, 4);
    EXPECT_EQ(inspector.viewFramebufferAddress, 0x300000u);
    for (const char* line : {"Draw calls: 4\n", "Triangles: 4\n", "Framebuffer Pairs: 2\n", "RDRAM Synchronizations: 2\n",
                             "Framebuffers #0", "Framebuffers #1"}) {
        EXPECT_TRUE(test::contains(text, line)) << line << "\n" << text;
    }

    // A later frame with fewer pairs brings the view back to its last pair.
    Workload one;
    one.addFramebufferPair(0x400000, 0, 2, 320, 0);
    pass(one);
    EXPECT_EQ(inspector.viewFramebufferIndex, 0);
    EXPECT_EQ(inspector.viewFramebufferAddress, 0x400000u);
}

TEST_F(DrawCallBrowser, F4TogglesPause) {
    Workload w;
    const auto tap = [&] {
        imgui.io().KeysDown[SDL_SCANCODE_F4] = true;
        pass(w);
        imgui.io().KeysDown[SDL_SCANCODE_F4] = false;
        return pass(w);
    };
    EXPECT_TRUE(test::contains(tap(), "Resume (F4)"));
    EXPECT_TRUE(inspector.paused);
    tap();
    EXPECT_FALSE(inspector.paused);
}

TEST_F(DrawCallBrowser, OperationListsShowOnlyWhenNotEmpty) {
    Workload w;
    w.addFramebufferPair(0x100000, 0, 2, 320, 0);
    w.fbPairs[0].endFbOperations.push_back(FramebufferOperation::makeWriteChanges(0x100000, 7));
    inspector.selectCall({0, 0, 0}); // opens pair 0
    const std::string text = pass(w);
    EXPECT_TRUE(test::contains(text, "Framebuffer Operations(End)")) << text;
    EXPECT_FALSE(test::contains(text, "Framebuffer Operations(Start)")) << text;
    EXPECT_TRUE(test::contains(text, "Flush Reason: No valid reason provided.")) << text;
}

TEST_F(DrawCallBrowser, WarningsSelectAndRevealTheirCall) {
    Workload w;
    twoPairs(w);
    inspector.selectedFramebufferPairIndex = 1;

    inspector.selectWarning(w, {0, "load 9", 9});
    EXPECT_FALSE(inspector.revealSelection) << "no call owns load operation 9";
    EXPECT_EQ(inspector.selectedFramebufferPairIndex, 1u);

    inspector.selectWarning(w, {0, "load 4", 4});
    EXPECT_EQ(inspector.selectedLoadOperationIndex, 4);
    EXPECT_EQ(inspector.selectedCallIndex, 1u);
    inspector.selectWarning(w, {1, "tile 1", 1});
    EXPECT_EQ(inspector.selectedTextureTileIndex, 1);
    EXPECT_EQ(inspector.selectedFramebufferPairIndex, 0u);

    inspector.revealSelection = false;
    inspector.selectWarning(w, {2, "call", 0, 1, 0});
    EXPECT_TRUE(inspector.revealSelection);
    EXPECT_EQ(inspector.selectedFramebufferPairIndex, 0u);
    EXPECT_EQ(inspector.selectedProjectionIndex, 1u);
    EXPECT_EQ(inspector.selectedCallIndex, 0u);
    EXPECT_EQ(inspector.selectedLoadOperationIndex, -1);
    EXPECT_EQ(inspector.selectedTextureTileIndex, -1);

    // The reveal opens exactly the path to the call, then ends.
    const std::string text = pass(w);
    EXPECT_FALSE(inspector.revealSelection);
    EXPECT_TRUE(test::contains(text, "Rectangle #1")) << text;
    EXPECT_TRUE(test::contains(text, "Call #0")) << text;
    EXPECT_FALSE(test::contains(text, "Call #1")) << "the perspective projection stays closed\n" << text;
}

} // namespace drawcall_browser_test
