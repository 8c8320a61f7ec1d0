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

// The inspector keeps its state between passes, as the browser does between frames, so a later
// pass in a test sees what an earlier one left. Each test gets a fixture of its own and starts
// from defaults.
struct DrawCallBrowser : ::testing::Test {
    test::ImGuiHarness imgui;
    DebuggerInspector inspector;
    VI vi;
    PresetDrawCallQuery query;
    // Starts true so that a test can tell a pass that clears it from one that leaves it alone.
    bool createRequested = true;

    // Draws the browser once in a frame of its own and returns the text of that frame. The two
    // null pointers mean that the browser has to draw without those objects.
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
    // The second call owns load operations 3 and 4 (start 3, count 2) and texture tile 1. The
    // warning test looks these numbers up, so changing them here changes which call a warning
    // finds.
    call.loadIndex = 3, call.loadCount = 2, call.tileIndex = 1, call.tileCount = 1;
    w.fbPairs[0].addDrawCall(call);
    w.fbPairs[0].addProjection(0, ProjectionType::Rectangle);
    // A default call adds nothing to the triangle total: the expected 4 is 2 + 2 from the
    // perspective calls.
    w.fbPairs[0].addDrawCall(DrawCall{});
    w.fbPairs[0].syncRequired = true;
    w.addFramebufferPair(0x300000, 0, 3, 320, 0x200000);
    w.fbPairs[1].addProjection(0, ProjectionType::Rectangle);
    w.fbPairs[1].addDrawCall(DrawCall{});
}

TEST_F(DrawCallBrowser, EmptyAndTwoPairFrames) {
    Workload empty;
    // Both values lie past the end of an empty workload, so the expected -1 and 0 can only come
    // from clamping.
    inspector.viewFramebufferIndex = 5;
    inspector.viewDrawCallIndex = 9;
    std::string text;
    for (int i = 0; i < 5; i++) text = pass(empty);
    EXPECT_EQ(inspector.viewFramebufferIndex, -1) << "View Framebuffer runs from -1 to -1";
    EXPECT_EQ(inspector.viewDrawCallIndex, 0) << "View Draw Call runs from -1 to the call count";
    EXPECT_FALSE(createRequested);
    // The newline closes each number: without it "Draw calls: 0" would also match a longer number
    // that starts with the same digit.
    for (const char* line : {"Draw calls: 0\n", "Triangles: 0\n", "Framebuffer Pairs: 0\n", "RDRAM Synchronizations: 0\n",
                             "Pause (F4)"}) {
        EXPECT_TRUE(test::contains(text, line)) << line << "\n" << text;
    }
    EXPECT_FALSE(test::contains(text, "Framebuffers #")) << text;

    Workload w;
    twoPairs(w);
    inspector.viewFramebufferIndex = 1;
    // 4 is the call count (2 + 1 + 1), the top of the allowed range, and must survive the passes
    // unchanged.
    inspector.viewDrawCallIndex = 4;
    for (int i = 0; i < 5; i++) text = pass(w);
    EXPECT_EQ(inspector.viewFramebufferIndex, 1);
    EXPECT_EQ(inspector.viewDrawCallIndex, 4);
    // The address follows the index: it is the one pair 1 was added with.
    EXPECT_EQ(inspector.viewFramebufferAddress, 0x300000u);
    for (const char* line : {"Draw calls: 4\n", "Triangles: 4\n", "Framebuffer Pairs: 2\n", "RDRAM Synchronizations: 2\n",
                             "Framebuffers #0", "Framebuffers #1"}) {
        EXPECT_TRUE(test::contains(text, line)) << line << "\n" << text;
    }

    // A later frame with fewer pairs brings the view back to its last pair.
    Workload one;
    one.addFramebufferPair(0x400000, 0, 2, 320, 0);
    // The index goes in as 1, valid for the workload before, and must come out as 0.
    pass(one);
    EXPECT_EQ(inspector.viewFramebufferIndex, 0);
    EXPECT_EQ(inspector.viewFramebufferAddress, 0x400000u);
}

TEST_F(DrawCallBrowser, F4TogglesPause) {
    Workload w;
    // One full key press takes two passes. The text returned is that of the second, drawn after
    // the toggle has taken effect.
    const auto tap = [&] {
        imgui.io().KeysDown[SDL_SCANCODE_F4] = true;
        pass(w);
        // Without the release the key would still be held at the next tap, and ImGui would see no
        // new press.
        imgui.io().KeysDown[SDL_SCANCODE_F4] = false;
        return pass(w);
    };
    // The button names what a press would do next, so a paused inspector shows "Resume".
    EXPECT_TRUE(test::contains(tap(), "Resume (F4)"));
    EXPECT_TRUE(inspector.paused);
    tap();
    EXPECT_FALSE(inspector.paused);
}

TEST_F(DrawCallBrowser, OperationListsShowOnlyWhenNotEmpty) {
    Workload w;
    w.addFramebufferPair(0x100000, 0, 2, 320, 0);
    // Only the end list gets an entry; the start list stays empty, and its header has to be
    // missing.
    w.fbPairs[0].endFbOperations.push_back(FramebufferOperation::makeWriteChanges(0x100000, 7));
    inspector.selectCall({0, 0, 0}); // opens pair 0
    const std::string text = pass(w);
    EXPECT_TRUE(test::contains(text, "Framebuffer Operations(End)")) << text;
    EXPECT_FALSE(test::contains(text, "Framebuffer Operations(Start)")) << text;
    // No reason is set on the pair, so this is the text for the default.
    EXPECT_TRUE(test::contains(text, "Flush Reason: No valid reason provided.")) << text;
}

TEST_F(DrawCallBrowser, WarningsSelectAndRevealTheirCall) {
    Workload w;
    twoPairs(w);
    // Pair 1 holds neither the load nor the tile looked up below, so a failed search must leave
    // this 1 and a successful one must turn it into 0.
    inspector.selectedFramebufferPairIndex = 1;

    // The first number of a warning says what the rest refers to: 0 a load operation, 1 a texture
    // tile, 2 a pair, projection and call.
    inspector.selectWarning(w, {0, "load 9", 9});
    EXPECT_FALSE(inspector.revealSelection) << "no call owns load operation 9";
    EXPECT_EQ(inspector.selectedFramebufferPairIndex, 1u);

    inspector.selectWarning(w, {0, "load 4", 4});
    // Load 4 lies in the range 3 to 4 of call 1 in pair 0, so the search by load also moves the
    // call selection.
    EXPECT_EQ(inspector.selectedLoadOperationIndex, 4);
    EXPECT_EQ(inspector.selectedCallIndex, 1u);
    inspector.selectWarning(w, {1, "tile 1", 1});
    EXPECT_EQ(inspector.selectedTextureTileIndex, 1);
    EXPECT_EQ(inspector.selectedFramebufferPairIndex, 0u);

    // Cleared by hand, since the selections above may have set it; the true expected next then
    // comes from the call warning itself.
    inspector.revealSelection = false;
    inspector.selectWarning(w, {2, "call", 0, 1, 0});
    EXPECT_TRUE(inspector.revealSelection);
    EXPECT_EQ(inspector.selectedFramebufferPairIndex, 0u);
    EXPECT_EQ(inspector.selectedProjectionIndex, 1u);
    EXPECT_EQ(inspector.selectedCallIndex, 0u);
    // A call warning drops the load and tile chosen by the warnings before it.
    EXPECT_EQ(inspector.selectedLoadOperationIndex, -1);
    EXPECT_EQ(inspector.selectedTextureTileIndex, -1);

    // The reveal opens exactly the path to the call, then ends.
    const std::string text = pass(w);
    EXPECT_FALSE(inspector.revealSelection);
    EXPECT_TRUE(test::contains(text, "Rectangle #1")) << text;
    EXPECT_TRUE(test::contains(text, "Call #0")) << text;
    EXPECT_FALSE(test::contains(text, "Call #1")) << "the perspective projection stays closed\n" << text;
}

// Opens the headers of the browser's child region, one press each; they stay
// open for the passes that follow.
void openHeaders(DrawCallBrowser& browser, Workload& w, std::initializer_list<const char*> headers) {
    browser.pass(w); // the region exists from its first pass
    // The bare drawing code, not pass(): pressIn runs frames itself, and pass() would begin
    // another one inside them.
    const auto draw = [&] {
        browser.inspector.drawCallBrowser(browser.vi, w, nullptr, nullptr, browser.query, browser.createRequested);
    };
    for (const char* header : headers) browser.imgui.pressIn("##debugger", {header}, draw);
}

// The status word is checked bit by bit. Its low two bits, 3, print as TYPE_32_BIT; the single-bit
// flags from bit 2 to bit 7 alternate 1 and 0, so a shift off by one flips the printed value. Bits
// 8 and 9 hold the anti-aliasing mode 1, and the four bits from 12 hold the pixel advance 9.
TEST_F(DrawCallBrowser, VIRegistersPrintEachField) {
    // Every field holds a value of its own, so a wrong shift or width shows.
    vi.status = 3 | 1u << 2 | 0u << 3 | 1u << 4 | 0u << 5 | 1u << 6 | 0u << 7 | 1u << 8 | 1u << 10 | 0u << 11 |
                9u << 12 | 1u << 16;
    // Printed in both bases: 0x1234 is 4660.
    vi.origin = 0x1234;
    vi.width = 320;
    vi.interruptLine = 2;
    vi.currentLine = 7;
    // From the low end: H sync width 57, color width 34 from bit 8, V sync width 5 from bit 16,
    // color start 62 from bit 20.
    vi.burst = 57 | 34u << 8 | 5u << 16 | 62u << 20;
    vi.verticalSync = 525;
    // Two values share the word: the low part prints as "H Sync", the part from bit 16 as "Leap".
    vi.horizontalSync = 3093 | 21u << 16;
    // The high half prints first, as "Leap A", the low half as "Leap B". The start registers below
    // likewise hold the start in the high half and the end in the low.
    vi.leap = 3100u << 16 | 3094;
    vi.horizontalStart = 108u << 16 | 748;
    vi.verticalStart = 37u << 16 | 511;
    // Prints under the same four labels as the burst register, so its values must differ from
    // those for the text search to tell the two apart.
    vi.verticalBurst = 14 | 4u << 8 | 2u << 16 | 516u << 20;
    // The low half is a divisor of 1024: 1024 / 256 gives a scale of 4. The high half is an offset
    // in 1024ths: 512 / 1024 gives 0.5.
    vi.xScale = 512u << 16 | 256;
    vi.yScale = 1024;
    Workload w;
    openHeaders(*this, w, {"VI"});
    const std::string text = pass(w);
    for (const char* line :
         {"Type: TYPE_32_BIT\n", "Gamma Dither Enable: 1\n", "Gamma Correction Enable: 0\n", "Divot Enable: 1\n",
          "V Bus Clock Enable: 0\n", "Serrate: 1\n", "Test Mode: 0\n", "Anti-Aliasing Mode: RESAMP_FETCH_IF_NEEDED\n",
          "Reserved: 1\n", "Diagnostics: 0\n", "Pixel Advance: 9\n", "Dither Filter: 1\n", "Origin: 4660 / 0x1234\n",
          "Width: 320\n", "Intr: 2\n", "V Current Line: 7\n", "H Sync Width: 57\n", "Color Width: 34\n",
          "V Sync Width: 5\n", "Color Start: 62\n", "V Sync: 525\n", "H Sync: 3093\n", "Leap: 21\n", "Leap A: 3100\n",
          "Leap B: 3094\n", "H Start: 108\n", "H End: 748\n", "V Start: 37\n", "V End: 511\n", "H Sync Width: 14\n",
          "Color Width: 4\n", "V Sync Width: 2\n", "Color Start: 516\n", "X Scale: 4.000000\n", "X Offset: 0.500000\n",
          "Y Scale: 1.000000\n", "Y Offset: 0.000000\n"}) {
        EXPECT_TRUE(test::contains(text, line)) << line << "\n" << text;
    }
}

TEST_F(DrawCallBrowser, RecordsPrintOneLineEach) {
    Workload w;
    DrawData& d = w.drawData;
    d.rspFogs = {{2.5f, -1.0f}, {0.25f, 3.0f}};
    d.rspLights.resize(1);
    d.rspLights[0] = {{1, 2, 3}, {0.5f, 0.25f, 0.125f}, {4, 5, 6}, 7, 8, 9};
    d.rspLookAts = {{{1, 0, 0}, {0, -1, 0.5f}}};
    // Entries are pairs of words. The first is the vertex index shifted left by one, with the low
    // bit set for Z and clear for XY: 5 << 1 | 1 is Z of vertex 5, 6 << 1 is XY of vertex 6. The
    // second is the raw value.
    d.modifyPositions = {5u << 1 | 1, 77, 6u << 1, 88};
    openHeaders(*this, w, {"Fog", "Lights", "LookAt", "Modify"});
    const std::string text = pass(w);
    for (const char* line : {"Fog #0: Mul 2.500000 Offset -1.000000\n", "Fog #1: Mul 0.250000 Offset 3.000000\n",
                             "Light #0: DirPos 1.000000 2.000000 3.000000 COL 0.500000 0.250000 0.125000 COLC 4.000000 "
                             "5.000000 6.000000 KC 7 KL 8 KQ 9\n",
                             "LookAt #0: X 1.000000 0.000000 0.000000 Y 0.000000 -1.000000 0.500000\n",
                             "Modify Z #5: 77 (Raw value)\n", "Modify XY #6: 88 (Raw value)\n"}) {
        EXPECT_TRUE(test::contains(text, line)) << line << "\n" << text;
    }
}

TEST_F(DrawCallBrowser, ProjectionsPrintTheViewportAndTransformsOfTheirIndex) {
    Workload w;
    DrawData& d = w.drawData;
    // Index 0 holds other values, so reading the wrong index shows.
    d.rspViewports = {{{1, 1, 1}, {0, 0, 0}}, {{160, -120, 511}, {160.375f, 120, 511}}};
    d.clipRatios = {ClipRatios{1, 1, 1, 1}, ClipRatios{2, 2, -2, -2}};
    d.matrixGroups.resize(2);
    d.matrixGroups[0].id = 0x11;
    d.matrixGroups[1].id = 0xABCD;
    d.matrixGroups[1].edit = 4;
    // Maps a transform index to its matrix group: index 1 leads to group 1, with id 0xABCD.
    d.viewProjMatrixGroups = {0, 1};
    float4x4 view = float4x4::identity(), proj = float4x4::identity(), merged = float4x4::identity();
    // Each matrix differs from identity in one cell, so one printed row tells which matrix it came
    // from: view row 3, projection row 2, merged row 0.
    view(3, 0) = 6.5f;
    proj(2, 3) = -1.0f;
    merged(0, 1) = 0.75f;
    d.viewTransforms = {float4x4::identity(), view};
    d.projTransforms = {float4x4::identity(), proj};
    d.viewProjTransforms = {float4x4::identity(), merged};
    w.addFramebufferPair(0x100000, 0, 2, 320, 0);
    w.fbPairs[0].addProjection(1, ProjectionType::Perspective);
    w.fbPairs[0].addProjection(1, ProjectionType::Rectangle);
    // The projections hold no calls; the selection serves to open pair 0 and its projection 0.
    inspector.selectCall({0, 0, 0});
    std::string text = pass(w);
    // x: (160.375 -/+ 2 * 160) * 4 = -638.5 and 1921.5; y: (120 -/+ 2 * -120) * 4
    // = 1440 and -480. Halves round away from zero; the corners are ordered.
    for (const char* line : {"Viewport Scale: 160.000000 -120.000000 511.000000\n",
                             "Viewport Translate: 160.375000 120.000000 511.000000\n",
                             "Viewport Clip Ratios: 2 2 -2 -2\n", "Viewport Rect: -639 -480 1922 1440\n",
                             "0x0000ABCD (POS 2 ROT 2 SCA 2 SKEW 2 PERSP 2 VERT 0 TC 0 TILE 2 LOOKAT 2 ORDER 1 ASPECT 0 EDIT 4)",
                             "6.500000 0.000000 0.000000 1.000000\n", "0.000000 0.000000 1.000000 -1.000000\n",
                             "1.000000 0.750000 0.000000 0.000000\n"}) {
        EXPECT_TRUE(test::contains(text, line)) << line << "\n" << text;
    }

    // A rectangle projection has no viewport or matrices.
    inspector.selectCall({0, 1, 0});
    text = pass(w);
    EXPECT_TRUE(test::contains(text, "Rectangle #1")) << text;
    EXPECT_FALSE(test::contains(text, "Viewport Rect")) << text;
}

} // namespace drawcall_browser_test
