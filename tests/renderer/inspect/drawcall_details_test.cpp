// One draw call's node: its texts, the preset record it makes, and the
// dumps of its texture memory and shaders to files the user picks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "imgui_harness.h"
#include "prism/debugger_inspector.h"
#include "prism/frame/workload.h"
#include "prism/preset_drawcall.h"
#include "prism/texture_inspector.h"
#include "shaders/raster_shader.h"
#include "support/scripted_picker.h"

namespace drawcall_details_test {

using namespace Prism;

// A cache held in memory. Tests fill the map by hash, and textureMemory answers from it; the other
// overrides give fixed replies, with no replacement ever found or made.
struct MemoryCache : TextureInspectorCache {
    std::map<uint64_t, std::vector<uint8_t>> memory;
    bool packIsDirectory() override { return true; }
    uint32_t hashVersion() override { return 5; }
    std::filesystem::path packDirectory() override { return {}; }
    std::optional<Replacement> findReplacement(uint64_t) override { return std::nullopt; }
    bool replaceTexture(uint64_t, const std::string&, ReplacementShift) override { return false; }
    void setReplacementOperation(uint64_t, ReplacementOperation) override {}
    void setReplacementShift(uint64_t, ReplacementShift) override {}
    std::optional<std::vector<uint8_t>> textureMemory(uint64_t hash, uint64_t) override {
        const auto found = memory.find(hash);
        // An unknown hash gives no value at all, which differs from a texture with zero bytes. A
        // known one is returned as a copy.
        return found == memory.end() ? std::nullopt : std::optional(found->second);
    }
};

std::string fileText(const std::filesystem::path& path) {
    // Binary mode keeps each byte as written. A file that cannot be opened reads as an empty
    // string, so a missing dump fails the comparison.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct DrawCallDetails : ::testing::Test {
    test::ImGuiHarness imgui;
    test::ScriptedPicker picker;
    MemoryCache cache;
    // Takes the address of the cache, which therefore has to be declared, and so constructed,
    // before it.
    TextureInspector textures{&cache};
    DebuggerInspector inspector;
    Workload w;
    PresetDrawCallQuery query;
    bool createRequested = false;

    // Call 0 of one projection of the given type, its node opened.
    DrawCall& addCall(uint32_t type, const DrawCall& call) {
        // Everything after this line uses index 0, so the workload must hold no pairs yet. A test
        // that adds calls in a loop resets it first.
        w.addFramebufferPair(0x100000, 0, 2, 320, 0);
        w.fbPairs[0].addProjection(0, type);
        w.fbPairs[0].addDrawCall(call);
        inspector.selectCall({0, 0, 0});
        return w.fbPairs[0].projections[0].drawCalls[0];
    }
    void draw() { inspector.drawCallNode(w, 0, 0, 0, false, textures, nullptr, query, createRequested); }
    std::string frame() {
        return imgui.frame([&] { draw(); });
    }
    std::string press(const std::vector<test::ImGuiHarness::IdPart>& path) {
        return imgui.press(path, [&] { draw(); });
    }
};

TEST_F(DrawCallDetails, RectangleStepsAndTexts) {
    DrawCall call;
    // Coordinates are in quarter pixels: 4 8 644 488 prints as 1 2 161 122.
    call.rect = FixedRect(4, 8, 644, 488);
    // 0xFC00 is -1024 as a signed 16-bit value. The text shows it widened to 32 bits and read as
    // unsigned, 2^32 - 1024 = 4294966272, and then divided by 1024, which is -1.
    call.rectDsdx = int16_t(0xFC00);
    call.rectDtdy = 0x0400;
    // The set-combine command's first word in the low field, as draw calls
    // are built.
    call.colorCombinerL = 1u << 20 | 4u << 15;
    // The color formula (A - B) * C + D takes its inputs from both words: A = 1 and C = 4 from the
    // first, B = 15 and D = 7 from this one. As plain numbers the words are 1179648 and
    // 4026761216.
    call.colorCombinerH = 15u << 28 | 7u << 15;
    call.changedAttributes.setChanged(0);
    call.changedAttributes.setChanged(27);
    addCall(ProjectionType::Rectangle, call);
    press({0, "Combine"});
    const std::string text = frame();
    for (const std::string line : {"Rect: 4 8 644 488 (1.00 2.00 161.00 122.00)", "Dsdx: 4294966272 (-1.000000)",
                                   "Dtdy: 1024 (1.000000)", "Draw Attributes Changed",
                                   "Combine: 1179648 4026761216", // the first word leads
                                   "Color: (C_TEXEL0(1) - C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)"}) {
        EXPECT_TRUE(test::contains(text, line + "\n")) << line << "\n" << text;
    }
    // The expected names come from drawAttributeName itself, so the check is on which attributes
    // are listed, not on their wording.
    EXPECT_TRUE(test::contains(text, drawAttributeName(0) + std::string("\n")));
    EXPECT_TRUE(test::contains(text, drawAttributeName(27) + std::string("\n")));
}

TEST_F(DrawCallDetails, VertexLinesNumberedFromTheFirstFaceIndex) {
    DrawData& d = w.drawData;
    // The three leading 9s belong to no triangle of this call and point past the three positions
    // below. The call covers entries 3 to 8, from its start 3 and 2 * 3 indices.
    d.faceIndices = {9, 9, 9, 0, 1, 2, 2, 1, 0};
    d.screenPositions.assign(3, float4{1, 2, 0.5f, 1});
    DrawCall call;
    call.faceIndicesStart = 3;
    call.triangleCount = 2;
    addCall(ProjectionType::Perspective, call);
    press({0, "Vertex contents"});
    const std::string text = frame();
    for (int n = 3; n <= 8; n++) {
        EXPECT_TRUE(test::contains(text, "#" + std::to_string(n) + ": INDEX ")) << n << "\n" << text;
    }
    EXPECT_FALSE(test::contains(text, "#2: INDEX")) << text;
    EXPECT_FALSE(test::contains(text, "#9: INDEX")) << text;
    // Entry 4 of the list holds index 1: the line number counts from the start of the whole list,
    // not of the call.
    EXPECT_TRUE(test::contains(text, "#4: INDEX 1 ")) << text;
}

// The line reads the call's geometry mode under the microcode's smooth
// mask, not the shader flag the State sets for every rectangle and RDP
// triangle (or leaves clear when the draw has no submitted record).
TEST_F(DrawCallDetails, ShadingSmoothReadsTheGeometryModeUnderTheCallsMask) {
    const uint32_t smoothMask = 0x200000;
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t geometryMode;
        bool submitted; // a submitted record whose flags say smooth
        const char* line;
    };
    // In the first two cases the submitted record says smooth while the geometry mode does not, so
    // reading the wrong source prints 1. The bit 0x20000 lies outside the mask 0x200000 and must
    // not count either.
    const Case cases[] = {
        {"flat rectangle, smooth shader flag", ProjectionType::Rectangle, 0x4 | 0x20000, true, "Shading smooth: 0"},
        {"flat RDP triangle, smooth shader flag", ProjectionType::Triangle, 0x4, true, "Shading smooth: 0"},
        {"smooth 3D call, no submitted record", ProjectionType::Perspective, smoothMask | 0x4, false,
         "Shading smooth: 1"},
        {"smooth rectangle", ProjectionType::Rectangle, smoothMask, true, "Shading smooth: 1"},
    };
    for (const Case& c : cases) {
        // Empties the workload so that index 0 is this case's call. The inspector and the ImGui
        // state carry over, which is why the node may already be open.
        w.reset();
        if (c.submitted) w.drawData.renderParams.push_back({0, 0, 0, 0, ShaderDescription::FlagSmoothShading});
        DrawCall call;
        call.geometryMode = c.geometryMode;
        call.drawCallConstant = smoothMask;
        // Points at the record pushed above. In the case without one, the index refers to an empty
        // list and the line has to print all the same.
        call.workloadIndex = 0;
        addCall(c.type, call);
        std::string text = frame();
        // The node stays open once pressed.
        if (!test::contains(text, "Shading smooth")) {
            // Pressed only while the line is missing: a second press would close the node again.
            press({0, "Geometry mode"});
            text = frame();
        }
        EXPECT_TRUE(test::contains(text, std::string(c.line) + "\n")) << c.name << "\n" << text;
        // Asks for "Shading: 1" only where bit 0x4 is set; the last case lacks it and passes
        // without a look at the text.
        EXPECT_TRUE(test::contains(text, "Shading: 1\n") || !(c.geometryMode & 0x4)) << c.name;
    }
}

TEST_F(DrawCallDetails, CreateDrawCallModSkipsTileCopies) {
    DrawData& d = w.drawData;
    // Tile 0 is not the call's. The call owns tiles 1 to 3, which fill slots 0 to 2 of the query:
    // 0xAA, then two zeros.
    d.drawTiles.resize(4);
    d.drawTiles[1].textureHash = 0xAA;
    d.drawTiles[2].textureHash = 0; // no hash: slot stays 0
    d.drawTiles[3].textureHash = 0x7;
    d.drawTiles[3].servedByTileCopy = 1; // a tile-copy id, not a TMEM hash
    DrawCall call;
    call.tileIndex = 1;
    call.tileCount = 3;
    // Each word has a value of its own, so two swapped fields show.
    call.colorCombinerL = 0x11, call.colorCombinerH = 0x22, call.otherModeL = 0x33, call.otherModeH = 0x44;
    call.geometryMode = 0x55;
    addCall(ProjectionType::Rectangle, call);
    // A leftover from an earlier query. It must be gone afterwards, so the slots past the call's
    // tiles are cleared too.
    query.tmemHashes[5] = 99;
    press({0, "Create draw call mod"});
    EXPECT_TRUE(createRequested);
    EXPECT_EQ(query.tmemHashes[0], 0xAAu);
    for (int slot = 1; slot < 8; slot++) EXPECT_EQ(query.tmemHashes[slot], 0u) << slot;
    EXPECT_EQ(query.combineL, 0x11u);
    EXPECT_EQ(query.combineH, 0x22u);
    EXPECT_EQ(query.otherModeL, 0x33u);
    EXPECT_EQ(query.otherModeH, 0x44u);
    EXPECT_EQ(query.geometryMode, 0x55u);
}

TEST_F(DrawCallDetails, DumpsWriteTheBytesToThePickedFile) {
    w.drawData.drawTiles.resize(1);
    w.drawData.drawTiles[0].textureHash = 0x42;
    // The zero byte and the bytes above 0x7F would show a dump that stops at a terminator or
    // converts text.
    cache.memory[0x42] = {0, 1, 2, 0xFF, 0x80, 7};
    DrawCall call;
    call.tileCount = 1;
    call.colorCombinerL = 0xFFFFFFFF;
    call.otherModeH = 1u << 20;
    addCall(ProjectionType::Rectangle, call);
    inspector.selectedTextureTileIndex = 0; // opens the tile

    const std::filesystem::path dump = picker.path() / "tmem.bin";
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the dump. It is longer than six bytes, and any remainder would fail the comparison.
    std::ofstream(dump) << "longer old contents that the dump truncates";
    picker.script(platform::FileDialogTool::zenity, dump.string(), 0);
    press({0, 0, "Texture tile", "Dump TMEM"});
    // The length is given because the first byte is zero; without it the expected string would be
    // empty.
    EXPECT_EQ(fileText(dump), std::string("\0\1\2\xFF\x80\7", 6));

    const std::filesystem::path shader = picker.path() / "call.hlsl";
    picker.script(platform::FileDialogTool::zenity, shader.string(), 0);
    press({0, "Dump Pixel Shader"});
    // The shader the draw uses: the command's first word (colorCombinerL)
    // is read from ccH, as the submitted records hand it.
    const RasterShader::Texts texts = RasterShader::generateHLSL({0, 0xFFFFFFFF, 0, 1u << 20, 0});
    EXPECT_EQ(fileText(shader), texts.pixel);
    // The dialog still answers with the same path, so this dump has to replace the pixel shader in
    // the file.
    press({0, "Dump Vertex Shader"});
    EXPECT_EQ(fileText(shader), texts.vertex);

    // A path that cannot be opened: one line, nothing written.
    picker.script(platform::FileDialogTool::zenity, (picker.path() / "missing" / "x.bin").string(), 0);
    // The parent folder does not exist, and opening a file for writing does not create one.
    // Capturing starts just before the press so that the line count covers this dump alone.
    testing::internal::CaptureStderr();
    press({0, 0, "Texture tile", "Dump TMEM"});
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(test::contains(error, "x.bin")) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_FALSE(std::filesystem::exists(picker.path() / "missing"));
}

} // namespace drawcall_details_test
