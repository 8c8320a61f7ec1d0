// The debugger's state: the colour pass over a workload's draw calls, the
// free camera taken from a projection and the lines printed for console
// enumerations, matrices and matrix groups.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>

#include "imgui_harness.h"
#include "prism/debugger_inspector.h"
#include "prism/frame/workload.h"
#include "prism/framebuffers/color_packing.h"
#include "prism/transform_math.h"

namespace debugger_inspector_test {

using namespace Prism;

// Uses the alpha of 0.5 that the debug colours in these tests share.
uint32_t packed(float r, float g, float b) { return packColorRGBA8({r, g, b, 0.5f}); }

// Adds a pair whose projections each hold the given draw calls.
void addPair(Workload& workload, uint32_t color, uint32_t depth,
             std::initializer_list<std::pair<uint32_t, std::vector<DrawCall>>> projections) {
    // The pair is described by its colour address and its depth address; the tests tell pairs
    // apart by them.
    workload.addFramebufferPair(color, 0, 2, 320, depth);
    FramebufferPair& pair = workload.fbPairs[workload.fbPairCount - 1];
    // Restarts at 0 for each pair, so projection j of any pair uses transform group j. The free
    // camera test depends on this numbering.
    uint32_t transforms = 0;
    for (const auto& [type, calls] : projections) {
        pair.addProjection(transforms++, type);
        for (const DrawCall& call : calls) pair.addDrawCall(call);
    }
}

// Appends the call's tiles to the shared list and gives the call the range they occupy. The start
// has to be read before the first push, and calls must be built against the draw data they will be
// used with.
DrawCall callWithTiles(DrawData& data, std::initializer_list<uint32_t> nativeSamplers) {
    DrawCall call;
    call.tileIndex = uint32_t(data.rdpTiles.size());
    call.tileCount = uint32_t(nativeSamplers.size());
    for (uint32_t native : nativeSamplers) {
        RDPTile tile;
        tile.nativeSampler = native;
        data.rdpTiles.push_back(tile);
    }
    return call;
}

// A call whose lowest world matrix is the given index; the group view looks up its transform group
// through that index.
DrawCall callAtWorld(uint16_t world) {
    DrawCall call;
    call.minWorldMatrix = world;
    return call;
}

uint32_t color(const Workload& w, uint32_t pair, uint32_t projection, uint32_t call) {
    return w.fbPairs[pair].projections[projection].drawCalls[call].debugColor;
}

// Each call is coloured by how many of its tiles have a native sampler, meaning a value other than
// 0: all green, some blue, none red. A call without tiles gets grey, since "all" and "none" would
// both hold for it.
TEST(DebuggerInspector, SamplerViewColoursByNativeTiles) {
    Workload w;
    DrawData& d = w.drawData;
    // The tile ranges follow one another in declaration order: none is empty at 0, all covers 0-1,
    // some 2-3 and no 4-5. A wrong start index would therefore read a neighbour's samplers.
    const DrawCall none = callWithTiles(d, {}), all = callWithTiles(d, {1, 9}), some = callWithTiles(d, {0, 3}),
                   no = callWithTiles(d, {0, 0});
    addPair(w, 0x100000, 0x200000, {{ProjectionType::Rectangle, {none, all, some, no}}});
    DebuggerInspector inspector;
    inspector.viewNativeSamplers = true;
    inspector.viewTransformGroups = true; // the sampler view wins
    inspector.updateCallColors(w);
    EXPECT_EQ(color(w, 0, 0, 0), packed(0.25f, 0.25f, 0.25f)) << "no tiles: neutral, not no-native";
    EXPECT_EQ(color(w, 0, 0, 1), packed(0.25f, 0.75f, 0.25f));
    EXPECT_EQ(color(w, 0, 0, 2), packed(0.25f, 0.25f, 0.75f));
    EXPECT_EQ(color(w, 0, 0, 3), packed(0.75f, 0.25f, 0.25f));
}

TEST(DebuggerInspector, GroupViewColoursByTransformGroup) {
    Workload w;
    DrawData& d = w.drawData;
    // Groups: 0 is the neutral default (id 0xFFFFFFFF), 2 id 0, 1 and 3 share
    // id 77. World indices map to other group indices, so reading a group
    // by the world index fails.
    d.matrixGroups.resize(4);
    d.matrixGroups[1].id = 77;
    d.matrixGroups[2].id = 0;
    d.matrixGroups[3].id = 77;
    // World 1 leads to group 2 (id 0), worlds 2 and 3 to groups 3 and 1 (both id 77), and worlds 4
    // and 5 to the default group 0.
    d.worldMatrixGroups = {0, 2, 3, 1, 0, 0};
    addPair(w, 0x100000, 0, {{ProjectionType::Perspective, {callAtWorld(1), callAtWorld(2), callAtWorld(3)}},
                             {ProjectionType::Orthographic, {callAtWorld(4), callAtWorld(5), callAtWorld(4)}},
                             {ProjectionType::Rectangle, {callAtWorld(2)}}});
    DebuggerInspector inspector;
    inspector.viewTransformGroups = true;
    inspector.updateCallColors(w);

    EXPECT_EQ(color(w, 0, 0, 0), packed(0.25f, 0.25f, 0.25f)) << "id 0: neutral";
    // The group's id seeds the generator. Each call advances the state, so the two numbers must be
    // drawn in this order for the expected colour to match.
    uint32_t state = 77;
    const float g1 = nextRandomFloat(state) * 0.25f, g2 = nextRandomFloat(state) * 0.75f;
    EXPECT_EQ(color(w, 0, 0, 1), packed(0.25f + g2, g1, 0.0f));
    EXPECT_EQ(color(w, 0, 0, 2), color(w, 0, 0, 1)) << "one id, one colour";
    // Ungrouped calls are seeded with their world index instead. They have no red and at least
    // 0.25 blue, while grouped ones have no blue, so the two kinds cannot be confused.
    state = 4;
    const float f1 = nextRandomFloat(state) * 0.75f, f2 = nextRandomFloat(state) * 0.25f;
    EXPECT_EQ(color(w, 0, 1, 0), packed(0.0f, f2, 0.25f + f1)) << "ungrouped: by the world index";
    EXPECT_EQ(color(w, 0, 1, 2), color(w, 0, 1, 0));
    EXPECT_NE(color(w, 0, 1, 1), color(w, 0, 1, 0));
    // Its world index 2 leads to id 77, so a colour here would mean that the projection type was
    // ignored.
    EXPECT_EQ(color(w, 0, 2, 0), 0u) << "rectangles are not coloured by group";
}

TEST(DebuggerInspector, ViewsOffClearColoursButTheHoveredCall) {
    Workload w;
    DrawCall coloured;
    // A leftover colour that is not 0, so the clearing can be seen.
    coloured.debugColor = 0x12345678;
    coloured.triangleCount = 3;
    addPair(w, 0x100000, 0x180000, {{ProjectionType::Perspective, {coloured, coloured}}});
    w.fbPairs[0].syncRequired = true;
    addPair(w, 0x200000, 0x280000, {{ProjectionType::Rectangle, {coloured}}, {ProjectionType::Perspective, {coloured}}});
    addPair(w, 0x300000, 0x380000, {{ProjectionType::Rectangle, {coloured}}});

    DebuggerInspector inspector;
    inspector.setHovered({1, 1, 0});
    // Two separate steps: this paints the call magenta in the workload, while setHovered makes the
    // colour pass spare it.
    DebuggerInspector::highlightCall(w, {1, 1, 0});
    // A marker value that belongs to none of the pairs, to show whether the pass writes the
    // address.
    inspector.viewFramebufferAddress = 0xABCD;
    const FrameStats stats = inspector.updateCallColors(w);
    for (auto [p, j, k] : {std::array<uint32_t, 3>{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {2, 0, 0}}) {
        EXPECT_EQ(color(w, p, j, k), 0u) << p << " " << j << " " << k;
    }
    EXPECT_EQ(color(w, 1, 1, 0), packColorRGBA8({1.0f, 0.0f, 1.0f, 0.5f}));
    EXPECT_EQ(inspector.viewFramebufferAddress, 0xABCDu) << "no pair viewed: the address stays";
    EXPECT_EQ(stats.drawCalls, 5u);
    // Five calls of 3 triangles each.
    EXPECT_EQ(stats.triangles, 15u);
    // Pair 0 asks for a sync and pair 2 counts as the last one; pair 1 does neither, so it adds
    // nothing.
    EXPECT_EQ(stats.rdramSyncs, 2u) << "the synchronised pair and the last";

    inspector.viewFramebufferIndex = 1;
    inspector.updateCallColors(w);
    EXPECT_EQ(inspector.viewFramebufferAddress, 0x200000u);
    // The address is refreshed only by the pass, so the switch to the depth buffer needs another
    // updateCallColors.
    inspector.viewDepthBuffer = true;
    inspector.updateCallColors(w);
    EXPECT_EQ(inspector.viewFramebufferAddress, 0x280000u);

    inspector.clearHovered();
    inspector.updateCallColors(w);
    // No longer hovered, the call loses its highlight in the next pass like any other.
    EXPECT_EQ(color(w, 1, 1, 0), 0u);
}

// A perspective projection (row vectors) with the given planes and
// vertical field of view.
float4x4 perspective(float nearPlane, float farPlane, float fov) {
    // The cotangent of half the field of view; the width is scaled for a 4:3 picture.
    const float f = 1.0f / std::tan(fov / 2.0f);
    float4x4 p{};
    p(0, 0) = f / (4.0f / 3.0f);
    p(1, 1) = f;
    p(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
    // Puts -z into w, so the camera looks down -Z. Depth then runs from -1 at the near plane to 1
    // at the far plane: with planes 2 and 500, z = -2 gives -2 / 2 = -1 and z = -500 gives 500 /
    // 500 = 1.
    p(2, 3) = -1.0f;
    p(3, 2) = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    return p;
}

// Compares element by element with an absolute tolerance and names the row and column that differ.
void expectNear(const float4x4& a, const float4x4& b) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) EXPECT_NEAR(a(r, c), b(r, c), 1e-4f) << r << ", " << c;
    }
}

// The search has to pass over pair 2, which has no perspective, and stop at the first perspective
// of pair 1. The second one uses transform group 3, for which the lists below have no entry.
TEST(DebuggerInspector, FreeCameraComesFromTheLastPairWithAPerspective) {
    Workload w;
    DrawData& d = w.drawData;
    const float3x3 turn = rotationMatrixY(0.6f);
    const float4x4 rotation = {{turn.rows[0], turn.rows[1], turn.rows[2], {0, 0, 0, 1}}};
    // The scale by 2 makes the upper 3 x 3 part more than a rotation, so transposing it would not
    // give the inverse.
    const float4x4 view = mul(mul(scaleMatrix(2, 2, 2), rotation), translationMatrix({10, -4, 30, 1}));
    // Transform groups 0-2 of each pair's projections in order.
    d.viewTransforms = {float4x4::identity(), float4x4::identity(), view};
    d.projTransforms = {perspective(1, 10, 0.5f), perspective(1, 10, 0.5f), perspective(2, 500, 1.0f)};
    const DrawCall call;
    addPair(w, 0x100000, 0, {{ProjectionType::Perspective, {call}}});
    addPair(w, 0x200000, 0, {{ProjectionType::Rectangle, {call}}, {ProjectionType::Orthographic, {call}},
                             {ProjectionType::Perspective, {call}}, {ProjectionType::Perspective, {call}}});
    addPair(w, 0x300000, 0, {{ProjectionType::Orthographic, {call}}});

    DebuggerInspector inspector;
    // Set to something other than 0 to show that taking over a camera resets it.
    inspector.freeCamera.sceneIndex = 3;
    inspector.setFreeCameraFromWorkload(w);
    const FreeCamera& camera = inspector.freeCamera;
    EXPECT_TRUE(camera.enabled);
    EXPECT_EQ(camera.sceneIndex, 0);
    // The view matrix is copied, so it must match exactly; the inverse is calculated and is only
    // checked through its product with the view.
    EXPECT_EQ(camera.viewMatrix, view) << "pair 1's first perspective (transforms 2)";
    expectNear(mul(view, camera.invViewMatrix), float4x4::identity());
    EXPECT_EQ(camera.projectionMatrix, d.projTransforms[2]);
    EXPECT_NEAR(camera.nearPlane, 2.0f, 1e-3f);
    // The tolerance is wide because the far plane barely shows in the matrix: 502 / -498 is about
    // -1.008, so a small rounding error in that element shifts the recovered distance noticeably.
    EXPECT_NEAR(camera.farPlane, 500.0f, 0.5f);
    EXPECT_NEAR(camera.fieldOfView, 1.0f, 1e-5f);

    // A singular view keeps the identity as its inverse.
    d.viewTransforms[0] = float4x4{};
    // Only the corner element is set and the other rows are zero, so the determinant is 0 and no
    // inverse exists.
    d.viewTransforms[0](3, 3) = 1.0f;
    inspector.setFreeCameraFromProjection(w, 0, 0);
    EXPECT_EQ(inspector.freeCamera.invViewMatrix, float4x4::identity());
    // The rest of the camera is still taken over: pair 0 uses the projection with planes 1 and 10.
    EXPECT_NEAR(inspector.freeCamera.farPlane, 10.0f, 1e-3f);
}

// The text `draw` writes in one headless ImGui frame.
std::string imguiText(const std::function<void()>& draw) {
    // A harness per call, so no text or window state carries over from an earlier case.
    test::ImGuiHarness imgui;
    return imgui.frame(draw);
}

TEST(DebuggerInspector, EnumerationsPrintTheirConsoleNames) {
    using Print = void (*)(const char*, uint32_t);
    // Covers known names, a gap between them (format 1), the first value past the end, and
    // 0xFFFFFFFF, which is printed as a signed number and so reads -1.
    const struct {
        Print print;
        uint32_t value;
        const char* text;
    } cases[] = {
        {DebuggerInspector::printImageFormat, 0, "G_IM_FMT_RGBA"},
        {DebuggerInspector::printImageFormat, 1, "Unknown (1)"},
        {DebuggerInspector::printImageFormat, 4, "G_IM_FMT_I"},
        {DebuggerInspector::printImageFormat, 5, "Unknown (5)"},
        {DebuggerInspector::printPixelSize, 2, "G_IM_SIZ_16b"},
        {DebuggerInspector::printPixelSize, 4, "Unknown (4)"},
        {DebuggerInspector::printTextureAddressing, 3, "G_TX_MIRROR | G_TX_CLAMP"},
        {DebuggerInspector::printTextureAddressing, 0xFFFFFFFF, "Unknown (-1)"},
    };
    for (const auto& c : cases) {
        // The whole output is compared, so the single space after the label and the closing line
        // break count too.
        EXPECT_EQ(imguiText([&] { c.print("Format:", c.value); }), std::string("Format: ") + c.text + "\n") << c.text;
    }
}

TEST(DebuggerInspector, MatricesAndGroupsPrintIndentedLines) {
    MatrixGroup group;
    group.id = 0xC0DE;
    // Every field has a number of its own, so two swapped fields would show in the text.
    group.pos = 1, group.rot = 2, group.sca = 3, group.skew = 4, group.persp = 5, group.vert = 6, group.tc = 7;
    group.tile = 8, group.lookat = 9, group.order = 10, group.aspect = 11, group.edit = 12;
    const std::string groupText = imguiText([&] { DebuggerInspector::printMatrixGroup("Group", group); });
    EXPECT_NE(groupText.find("Group\n"), std::string::npos) << groupText;
    // The id is padded to eight hexadecimal digits. The text is searched rather than compared
    // whole, which leaves the indentation open.
    EXPECT_NE(groupText.find("0x0000C0DE (POS 1 ROT 2 SCA 3 SKEW 4 PERSP 5 VERT 6 TC 7 TILE 8 LOOKAT 9 ORDER 10 "
                             "ASPECT 11 EDIT 12)"),
              std::string::npos)
        << groupText;

    const std::string matrixText =
        imguiText([] { DebuggerInspector::printMatrix("View", translationMatrix({1.5f, -2, 3, 1})); });
    EXPECT_NE(matrixText.find("View\n"), std::string::npos) << matrixText;
    // The third row of the matrix. Each row is printed on its own line with six decimals, and the
    // translation comes last because vectors are rows.
    EXPECT_NE(matrixText.find("0.000000 0.000000 1.000000 0.000000\n"), std::string::npos) << matrixText;
    EXPECT_NE(matrixText.find("1.500000 -2.000000 3.000000 1.000000"), std::string::npos) << matrixText;
}

} // namespace debugger_inspector_test
