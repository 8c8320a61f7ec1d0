// Render to RAM on the software device: a frame submitted at the full sync
// is drawn by the State itself and written back into console memory, where
// the game reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "prism/frame/present_queue.h"
#include "prism/framebuffers/color_packing.h"
#include "prism/framebuffers/framebuffer_renderer.h"
#include "prism/host_values.h"
#include "prism/rdp/render_to_ram.h"
#include "render_to_ram_fixture.h"
#include "support/ntsc_vi.h"
#include "support/needs.h"

namespace render_to_ram_gpu_test {

constexpr uint32_t ColorAddress = 0x100000;
constexpr uint32_t DepthAddress = 0x200000;
constexpr uint32_t Width = 320, Height = 240;
constexpr uint32_t NoDither = 3u << 6; // RGB dither "none" in the high other-mode word

class RenderToRam : public prismtest::RenderToRam {
protected:
    uint16_t pixel(uint32_t address, uint32_t x, uint32_t y) const { return halfword(address + (y * Width + x) * 2); }
    void putHalfword(uint32_t address, uint16_t value) {
        const uint32_t a = address ^ 2;
        memory[a] = uint8_t(value), memory[a + 1] = uint8_t(value >> 8);
    }
    // The 16 x 16 RGBA16 image at `address` filled with pure green (coverage
    // set) by a pair of its own.
    void drawGreenSquare(uint32_t address) {
        rdp().setColorImage(0, 2, 16, address);
        rdp().setScissor(0, 0, 0, 16 << 2, 16 << 2);
        rdp().setOtherMode((3u << 20) | NoDither, 0);
        rdp().setFillColor(0x07C107C1);
        rdp().fillRect(0, 0, 15 << 2, 15 << 2);
    }
    // Fills the pixel rectangle [x0, x1) x [y0, y1) of the 320 x 240 RGBA16
    // image at `address` in fill mode.
    void fill(uint32_t address, uint32_t colour, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        rdp().setColorImage(0, 2, Width, address);
        rdp().setDepthImage(DepthAddress);
        rdp().setScissor(0, 0, 0, Width << 2, Height << 2);
        rdp().setOtherMode((3u << 20) | NoDither, 0);
        rdp().setFillColor(colour);
        rdp().fillRect(int32_t(x0) << 2, int32_t(y0) << 2, int32_t(x1 - 1) << 2, int32_t(y1 - 1) << 2);
    }
    // Shade through both combiner cycles, colour and alpha.
    void shadeCombine() {
        const uint32_t low = (15u << 20) | (31u << 15) | (7u << 12) | (7u << 9) | (15u << 5) | 31u;
        const uint32_t high = (15u << 28) | (15u << 24) | (7u << 21) | (7u << 18) | (4u << 15) | (7u << 12) |
                              (4u << 9) | (4u << 6) | (7u << 3) | 4u;
        rdp().setCombine((uint64_t(high) << 32) | low);
    }
    // A green triangle over the depth clear and a dark fill: one cycle, z
    // compare (0x10) and update (0x20), shade through both combiner cycles.
    void shadedTriangle(uint32_t depthModes = 0x30) {
        fill(DepthAddress, 0xFFFCFFFC, 0, 0, Width, Height);
        fill(ColorAddress, 0x00010001, 0, 0, Width, Height);
        rdp().setOtherMode(0, depthModes);
        shadeCombine();
        const Prism::float4 positions[3] = {{40, 40, 0.5f, 1}, {280, 40, 0.5f, 1}, {160, 200, 0.5f, 1}};
        const Prism::float2 texcoords[3] = {};
        const Prism::float4 colours[3] = {{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
        rdp().drawTriangles(1, positions, texcoords, colours, 0, 0);
    }
    void nextFrame() {
        workloads.cursor = 0;
        workloads.workload.begin(1);
    }
};

TEST_F(RenderToRam, AFilledImageReachesConsoleMemoryBeforeTheInterrupt) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    fill(ColorAddress, 0xF801F801, 0, 0, Width, Height);
    fullSync();

    uint32_t wrong = 0;
    for (uint32_t y = 0; y < Height; y++) {
        for (uint32_t x = 0; x < Width; x++) wrong += pixel(ColorAddress, x, y) != 0xF801 ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(interrupts.miRegister & 0x20, 0x20u);
    EXPECT_EQ(interrupts.callbacks, 1);
    EXPECT_EQ(textures.locks, 0) << "the texture cache is unlocked after the frame";
    EXPECT_TRUE(state->rdramCheckPending);
    ASSERT_NE(state->dummyDepthTarget, nullptr) << "a pair without depth draws with the dummy depth target";
    for (uint32_t i = 0; i < Width * Height * 2; i++) {
        if (memory[DepthAddress + i] != 0) {
            ADD_FAILURE() << "depth written at byte " << i;
            break;
        }
    }
}

TEST_F(RenderToRam, AOneRowPairWritesBackOnlyToItsRightEdge) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    for (uint32_t x = 0; x < Width; x++) {
        const uint32_t a = (ColorAddress + x * 2) ^ 2;
        memory[a] = 0x34, memory[a + 1] = 0x12; // 0x1234, a sentinel
    }
    fill(ColorAddress, 0x07C107C1, 0, 0, 100, 1);
    fullSync();
    EXPECT_EQ(pixel(ColorAddress, 0, 0), 0x07C1);
    EXPECT_EQ(pixel(ColorAddress, 99, 0), 0x07C1);
    EXPECT_EQ(pixel(ColorAddress, 100, 0), 0x1234);
    EXPECT_EQ(pixel(ColorAddress, 319, 0), 0x1234);
}

TEST_F(RenderToRam, AZBufferedShadedTriangleWritesColourAndDepth) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    shadedTriangle();
    fullSync();

    EXPECT_EQ(pixel(ColorAddress, 160, 80), 0x07C1) << "green inside the triangle";
    EXPECT_EQ(pixel(ColorAddress, 10, 220), 0x0001) << "the fill outside it";
    const float inside = Prism::decodeN64Depth(pixel(DepthAddress, 160, 80));
    EXPECT_NEAR(inside, 0.5f, 1.0f / 256.0f);
    // The triangle's rectangle is written back: depth outside the triangle
    // comes back as the cleared depth, within one step, inside the rectangle
    // and out of it.
    EXPECT_NEAR(Prism::decodeN64Depth(pixel(DepthAddress, 45, 190)), Prism::decodeN64Depth(0xFFFC), 1.0f / 16384.0f);
    EXPECT_NEAR(Prism::decodeN64Depth(pixel(DepthAddress, 10, 220)), Prism::decodeN64Depth(0xFFFC), 1.0f / 16384.0f);
}

// The game clears its depth image as a colour image but for two columns at
// each side, then draws with it as depth. The depth target, new in the
// frame, holds what console memory held before the clear's copy reaches it,
// and the download writes back only the triangle's rectangle: inside it the
// border columns come back as console memory had them (but for the two
// slope bits, which the target does not keep), outside it they are never
// touched. With the texels the clear does not cover left undefined, or
// whole rows written back, the borders would change. Each case has a depth
// image of its own, so that its target is new.
TEST_F(RenderToRam, ADepthImageClearedAsColourIsLoadedBeforeItsFirstUseAndItsBordersKept) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    struct Case {
        const char* name;
        uint32_t depthAddress;
        float left, right; // the triangle's top edge
        bool rectangleOverBorders;
    };
    const Case cases[] = {
        {"the triangle's rectangle over the borders", DepthAddress, 0.0f, 320.0f, true},
        {"the triangle's rectangle inside the clear", 0x280000, 8.0f, 312.0f, false},
    };
    // Distinct words with slope bits set, none 0.
    auto planted = [](uint32_t x, uint32_t y) {
        return uint16_t(0x8000u | (((x * 37u + y * 11u) & 0x7FFu) << 2) | ((x + y) % 3u + 1u));
    };
    constexpr uint32_t Clear = 0xFFFCu;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t y = 0; y < Height; y++) {
            for (uint32_t x = 0; x < Width; x++) putHalfword(c.depthAddress + (y * Width + x) * 2, planted(x, y));
        }
        rdp().setColorImage(0, 2, Width, c.depthAddress);
        rdp().setDepthImage(c.depthAddress);
        rdp().setScissor(0, 0, 0, Width << 2, Height << 2);
        rdp().setOtherMode((3u << 20) | NoDither, 0);
        rdp().setFillColor(Clear * 0x10001u);
        rdp().fillRect(2 << 2, 0, int32_t(Width - 3) << 2, int32_t(Height - 1) << 2);
        rdp().setColorImage(0, 2, Width, ColorAddress);
        rdp().setOtherMode(NoDither, 0x30); // z compare and update
        shadeCombine();
        const Prism::float4 positions[3] = {{c.left, 100, 0.5f, 1}, {c.right, 100, 0.5f, 1}, {160, 240, 0.5f, 1}};
        const Prism::float2 texcoords[3] = {};
        const Prism::float4 colours[3] = {{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
        rdp().drawTriangles(1, positions, texcoords, colours, 0, 0);
        fullSync();
        ASSERT_EQ(workloads.workload.fbPairCount, 2u);

        auto at = [&](uint32_t x, uint32_t y) { return pixel(c.depthAddress, x, y); };
        EXPECT_EQ(at(100, 50), Clear) << "the clear";
        EXPECT_NEAR(Prism::decodeN64Depth(at(160, 150)), 0.5f, 1.0f / 256.0f) << "the triangle's depth";
        for (uint32_t x : {0u, 1u, Width - 2, Width - 1}) {
            SCOPED_TRACE(x);
            EXPECT_EQ(at(x, 50), planted(x, 50)) << "above the triangle's rectangle";
            EXPECT_EQ(at(x, 150), c.rectangleOverBorders ? planted(x, 150) & 0xFFFCu : planted(x, 150));
            EXPECT_EQ(at(x, 239), c.rectangleOverBorders ? planted(x, 239) & 0xFFFCu : planted(x, 239));
        }
        nextFrame();
    }
}

// A frame drawn to console memory takes a description's specialised program
// once a compile thread has built it, which the host's load decides, and the
// two programs may differ in a pixel's last bit: the game would read
// different bytes from run to run. A run that must repeat sets
// `compile_shaders_before_ram_frames`, and the frame that first draws a
// description compiles it and draws with it. Here the cache has no compile
// thread at all, as a thread held back by a loaded machine: without the
// value the frame draws with the ubershader.
TEST_F(RenderToRam, ARepeatableRunCompilesADescriptionBeforeTheFrameThatFirstDrawsIt) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    struct Reset {
        ~Reset() { Prism::host_values::compile_shaders_before_ram_frames = 0; }
    } reset;
    shaderCache = std::make_unique<Prism::RasterShaderCache>(0, 2);
    shaderCache->setup(device.get(), rhi::RenderShaderFormat::SPIRV, library.get(), prismtest::multisampling(1));
    shaderCache->getUbershader()->waitForPipelineCreation();
    state->ext.rasterShaderCache = shaderCache.get();

    for (const bool repeatable : {false, true}) {
        SCOPED_TRACE(repeatable ? "a repeatable run" : "a run as players run it");
        Prism::host_values::compile_shaders_before_ram_frames = repeatable ? 1 : 0;
        // Each run's triangle a description not drawn before: with and
        // without the depth update.
        shadedTriangle(repeatable ? 0x30 : 0x10);
        fullSync();
        nextFrame();
        uint32_t draws = 0, specialised = 0;
        for (const Prism::DrawRecord& r : state->framebufferRenderer->records()) {
            if (r.kind < Prism::DrawRecord::Indexed3D || r.kind > Prism::DrawRecord::Rectangles) continue;
            draws++;
            const Prism::RenderParams& p = r.renderParams;
            const Prism::RasterShader* shader = shaderCache->getSpecializedShader({p.ccL, p.ccH, p.omL, p.omH, p.flags});
            if (shader != nullptr && r.pipeline == shader->pipeline.get()) specialised++;
        }
        EXPECT_EQ(draws, 1u);
        EXPECT_EQ(specialised, repeatable ? 1u : 0u);
        EXPECT_EQ(pixel(ColorAddress, 160, 80), 0x07C1);
    }
}

// The software device builds a pipeline's programs for a draw's state at
// its first draw, on its one queue, and every later frame and present waits
// behind it: a change of texture filtering sent every draw to the
// ubershader, whose programs for the scene it then built for seconds. There
// a frame takes up one new specialised program; a draw whose own it has not
// taken up yet draws with its other filtering's once the frame's path drew
// with that, else with the ubershader. The frames compile what they draw
// first (a repeatable run), so every program exists when it is looked for.
TEST_F(RenderToRam, OnTheSoftwareDeviceAFrameTakesUpOneNewProgramAndAFilterChangeDrawsWithTheLastFiltering) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    ASSERT_TRUE(device->getCapabilities().programsBuiltAtFirstDraw) << "the test device is the software device";
    struct Reset {
        ~Reset() { Prism::host_values::compile_shaders_before_ram_frames = 0; }
    } reset;
    Prism::host_values::compile_shaders_before_ram_frames = 1;
    // Two triangles of two descriptions: with and without the depth update.
    const auto frame = [&](bool threePoint) {
        userConfig.threePointFiltering = threePoint;
        shadedTriangle(0x30);
        shadedTriangle(0x10);
        fullSync();
        std::vector<std::string> drawn;
        for (const Prism::DrawRecord& r : state->framebufferRenderer->records()) {
            if (r.kind < Prism::DrawRecord::Indexed3D || r.kind > Prism::DrawRecord::Rectangles) continue;
            const Prism::RenderParams& p = r.renderParams;
            const Prism::ShaderDescription own{p.ccL, p.ccH, p.omL, p.omH, p.flags};
            Prism::ShaderDescription other = own;
            other.flags ^= Prism::ShaderDescription::FlagNativeFiltering;
            const Prism::RasterShader* mine = shaderCache->getSpecializedShader(own);
            const Prism::RasterShader* last = shaderCache->getSpecializedShader(other);
            drawn.push_back(mine != nullptr && r.pipeline == mine->pipeline.get()   ? "own"
                            : last != nullptr && r.pipeline == last->pipeline.get() ? "other filtering"
                                                                                    : "ubershader");
        }
        nextFrame();
        return drawn;
    };
    using Drawn = std::vector<std::string>;
    EXPECT_EQ(frame(true), (Drawn{"own", "ubershader"})) << "two new programs";
    EXPECT_EQ(frame(true), (Drawn{"own", "own"}));
    EXPECT_EQ(frame(false), (Drawn{"own", "other filtering"})) << "the filtering changed";
    EXPECT_EQ(frame(false), (Drawn{"own", "own"}));
    EXPECT_EQ(pixel(ColorAddress, 160, 80), 0x07C1);
}

// Pixel centres meet whole texels exactly, so a coordinate interpolated a
// hair short would read every texel one pixel late; odd rows are read
// word-swapped, as loaded with the line step. The frame's draws disable
// dither, or the write-back would dither the copied texels.
TEST_F(RenderToRam, ATextureCopiedOneToOneIsWrittenBackByteIdentical) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    useTextureCache();
    constexpr uint32_t Texture = 0x180000;
    auto texel = [](uint32_t i) { return uint16_t((i * 0x0842u + 0x1234u) | 1u); };
    for (uint32_t i = 0; i < 16 * 16; i++) putHalfword(Texture + 2 * i, texel(i));
    fill(ColorAddress, 0x00010001, 0, 0, Width, Height);
    rdp().setOtherMode((2u << 20) | NoDither, 0); // copy mode
    rdp().setTextureImage(0, 2, 16, Texture);
    rdp().setTile(7, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadBlock(7, 0, 0, 16 * 16 - 1, 2048 / 4); // a 32-byte row is four TMEM words
    rdp().setTile(0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().setTileSize(0, 0, 0, 15 << 2, 15 << 2);
    rdp().texRect(32 << 2, 32 << 2, 47 << 2, 47 << 2, 0, 0, 0, 4 << 10, 1 << 10, false);
    fullSync();

    uint32_t wrong = 0;
    for (uint32_t y = 0; y < 16; y++) {
        for (uint32_t x = 0; x < 16; x++) {
            if (pixel(ColorAddress, 32 + x, 32 + y) != texel(y * 16 + x) && wrong++ < 6) {
                ADD_FAILURE() << x << "," << y << ": " << std::hex << pixel(ColorAddress, 32 + x, 32 + y) << " for "
                              << texel(y * 16 + x);
            }
        }
    }
    EXPECT_EQ(wrong, 0u) << "first texel " << std::hex << pixel(ColorAddress, 32, 32) << " for " << texel(0);
    EXPECT_EQ(pixel(ColorAddress, 48, 32), 0x0001) << "nothing past the rectangle";
}

// A pair that loads a texture from the image an earlier pair of the frame
// drew gets the drawn pixels: with "Copy with GPU" through a copy on the
// device, without it through console memory, every pair rendering and
// writing back the ones before it first. A 16 x 16 image drawn before a
// 320 x 240 one also shares the depth stand-in sized for the larger.
TEST_F(RenderToRam, ALaterPairReadsTheTextureAnEarlierPairDrew) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    useTextureCache();
    constexpr uint32_t Drawn = 0x300000; // a 16 x 16 RGBA16 image
    for (const bool copyWithGPU : {true, false}) {
        SCOPED_TRACE(copyWithGPU ? "Copy with GPU" : "through console memory");
        std::fill(memory.begin() + Drawn, memory.begin() + Drawn + 16 * 16 * 2, 0);
        emulatorConfig.framebufferCopyWithGPU = copyWithGPU;
        drawGreenSquare(Drawn);

        fill(ColorAddress, 0x00010001, 0, 0, Width, Height);
        rdp().setOtherMode((2u << 20) | NoDither, 0); // copy mode
        rdp().setTextureImage(0, 2, 16, Drawn);
        rdp().setTile(7, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp().loadBlock(7, 0, 0, 16 * 16 - 1, 2048 / 4);
        rdp().setTile(0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp().setTileSize(0, 0, 0, 15 << 2, 15 << 2);
        rdp().texRect(32 << 2, 32 << 2, 47 << 2, 47 << 2, 0, 0, 0, 4 << 10, 1 << 10, false);
        fullSync();

        EXPECT_GE(workloads.workload.fbPairCount, 2u);
        EXPECT_EQ(pixel(ColorAddress, 32, 32), 0x07C1) << "the earlier pair's pixel";
        EXPECT_EQ(pixel(ColorAddress, 47, 47), 0x07C1);
        EXPECT_EQ(pixel(ColorAddress, 48, 32), 0x0001);
        workloads.cursor = 0;
        workloads.workload.begin(1);
    }
}

// An image drawn this frame read back as 8-bit colour indices through an
// RGBA16 palette: the copy on the device is reinterpreted, each byte of a
// drawn pixel picking its palette entry (the high byte for even texels, the
// low for odd ones), and the pixels written back are the palette's colours.
TEST_F(RenderToRam, AnImageReadAsColourIndicesShowsItsPalettesColours) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    useTextureCache();
    emulatorConfig.framebufferCopyWithGPU = true;
    constexpr uint32_t Drawn = 0x300000;   // a 16 x 16 RGBA16 image
    constexpr uint32_t Palette = 0x310000; // 256 RGBA16 entries
    constexpr uint32_t TlutRGBA16 = 0x8000;
    // Distinct entries, each a colour the write-back keeps exactly.
    auto entry = [](uint32_t i) { return uint16_t((i * 0x0843u + 0x1000u) | 1u); };
    for (uint32_t i = 0; i < 256; i++) putHalfword(Palette + 2 * i, entry(i));
    // Pure green's bytes 0x07 and 0xC1 pick two entries, whatever dither the
    // reinterpretation applies.
    drawGreenSquare(Drawn);

    fill(ColorAddress, 0x00010001, 0, 0, Width, Height);
    rdp().setOtherMode((2u << 20) | NoDither | TlutRGBA16, 0); // copy mode through the palette
    rdp().setTextureImage(0, 2, 256, Palette);
    rdp().setTile(7, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTLUT(7, 0, 0, 255 << 2, 0);
    rdp().setTextureImage(2, 1, 32, Drawn); // the 16-bit image as 32 x 16 indices
    rdp().setTile(7, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadBlock(7, 0, 0, 32 * 16 - 1, 2048 / 4);
    rdp().setTile(0, 2, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().setTileSize(0, 0, 0, 31 << 2, 15 << 2);
    rdp().texRect(32 << 2, 32 << 2, 63 << 2, 47 << 2, 0, 0, 0, 4 << 10, 1 << 10, false);
    fullSync();

    ASSERT_EQ(workloads.workload.drawData.drawTiles.size(), 1u);
    const Prism::DrawCallTile& tile = workloads.workload.drawData.drawTiles[0];
    EXPECT_EQ(tile.servedByTileCopy, 1u);
    EXPECT_EQ(tile.reinterpret, 1u);
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < 16; y++) {
        for (uint32_t x = 0; x < 32; x++) {
            const uint16_t expected = entry(x % 2 == 0 ? 0x07 : 0xC1);
            if (pixel(ColorAddress, 32 + x, 32 + y) != expected && wrong++ < 6) {
                ADD_FAILURE() << x << "," << y << ": " << std::hex << pixel(ColorAddress, 32 + x, 32 + y) << " for "
                              << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(pixel(ColorAddress, 64, 32), 0x0001) << "nothing past the rectangle";
}

// The noise dither of a write-back is seeded by the frame's own downloads:
// the same frame drawn again writes the same bytes, whatever was drawn
// before it (a loaded save state must go on exactly as the run that saved
// it, which had drawn other frames).
TEST_F(RenderToRam, TheSameFrameWithNoiseDitherWritesTheSameBytesEachTime) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    constexpr uint32_t NoiseDither = 2u << 6;
    std::vector<uint16_t> first;
    for (uint32_t frame = 0; frame < 3; frame++) {
        SCOPED_TRACE(frame);
        fill(ColorAddress, 0x00010001, 0, 0, Width, Height);
        rdp().setOtherMode(NoiseDither, 0);
        // Shade, of a gradient between the corners' colours.
        shadeCombine();
        const Prism::float4 positions[3] = {{0, 0, 0.5f, 1}, {320, 0, 0.5f, 1}, {0, 240, 0.5f, 1}};
        const Prism::float2 texcoords[3] = {};
        const Prism::float4 colours[3] = {{0.1f, 0.2f, 0.3f, 1}, {0.9f, 0.5f, 0.2f, 1}, {0.3f, 0.8f, 0.6f, 1}};
        rdp().drawTriangles(1, positions, texcoords, colours, 0, 0);
        fullSync();
        std::vector<uint16_t> image;
        for (uint32_t y = 0; y < Height; y += 7) {
            for (uint32_t x = 0; x < Width; x += 3) image.push_back(pixel(ColorAddress, x, y));
        }
        if (frame == 0) first = image;
        else EXPECT_TRUE(image == first) << "the frame wrote other bytes";
        nextFrame();
    }
}

// Frame after frame on one State, with one image drawn by two pairs of a
// batch around a pair of another image: every frame's rows come back, each
// from its own pair's download, and the image keeps the two readback slots
// of its two downloads (they once grew by one at every download). The first
// frame, which makes the targets, is not counted.
TEST_F(RenderToRam, RepeatedFramesReadEveryDownloadAndReuseTheirSlots) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    constexpr uint32_t Other = 0x300000;
    emulatorConfig.framebufferCopyWithGPU = true; // the three pairs in one batch
    size_t steadySlots = 0;
    for (uint32_t frame = 0; frame < 4; frame++) {
        SCOPED_TRACE(frame);
        const uint32_t top = 0x0801u + (frame << 11), bottom = 0x0041u + (frame << 6), other = 0x0003u + (frame << 1);
        fill(ColorAddress, top * 0x10001u, 0, 0, Width, 10);
        fill(Other, other * 0x10001u, 0, 0, Width, 4);
        fill(ColorAddress, bottom * 0x10001u, 0, 20, Width, 30);
        fullSync();
        EXPECT_EQ(pixel(ColorAddress, 5, 5), top);
        EXPECT_EQ(pixel(ColorAddress, 300, 25), bottom) << "the second pair's rows from its own download";
        EXPECT_EQ(pixel(Other, 7, 3), other);
        const Prism::Framebuffer* image = state->framebufferManager.find(ColorAddress);
        ASSERT_NE(image, nullptr);
        if (frame == 1) steadySlots = image->storage.readbackSlots.size();
        if (frame > 1) {
            EXPECT_EQ(image->storage.readbackSlots.size(), steadySlots);
        }
        workloads.cursor = 0;
        workloads.workload.begin(1);
    }
    EXPECT_EQ(steadySlots, 2u);
}

// A depth clear and a z-buffered triangle in one batch: the triangle's
// depth rows are written back after the clear's rows of the same image, so
// the clear's rows they cover need no download when they lie at its top or
// bottom. The picture and depth image must match, byte for byte, the same
// frame drawn next with every pair in a batch of its own ("Copy with GPU"
// off), where nothing is trimmed. The clear and the fill change from frame
// to frame until then, so rows left in a readback buffer by an earlier
// frame would show. A triangle in the middle rows trims nothing, nor does
// one narrower than the image: its depth rows leave the clear's columns
// beside it.
TEST_F(RenderToRam, ADepthClearSkipsTheRowsTheTrianglesDepthRowsWriteAgain) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    struct Case {
        const char* name;
        float top, bottom; // the triangle's rows
        float left, right; // its top edge's ends
        uint64_t trimmed;  // of the clear's download
    };
    const Case cases[] = {
        {"reaching the last row", 100.0f, 240.0f, 0.0f, 320.0f, 140},
        {"in the middle rows", 40.0f, 200.0f, 0.0f, 320.0f, 0},
        {"narrower than the image", 100.0f, 240.0f, 40.0f, 280.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> trimmedFrame;
        for (uint32_t frame = 0; frame < 4; frame++) {
            SCOPED_TRACE(frame);
            emulatorConfig.framebufferCopyWithGPU = frame != 3; // frame 3: a batch a pair
            const uint32_t v = std::min(frame, 2u); // frames 2 and 3 draw the same
            const uint32_t clear = 0xFFFCu - (v << 4), background = 0x0001u + (v << 1);
            const uint64_t before = state->ramRowsTrimmed;
            fill(DepthAddress, clear * 0x10001u, 0, 0, Width, Height);
            fill(ColorAddress, background * 0x10001u, 0, 0, Width, Height);
            rdp().setOtherMode(NoDither, 0x30); // z compare and update
            shadeCombine();
            const Prism::float4 positions[3] = {
                {c.left, c.top, 0.25f, 1}, {c.right, c.top, 0.5f, 1}, {160, c.bottom, 0.75f, 1}};
            const Prism::float2 texcoords[3] = {};
            const Prism::float4 colours[3] = {{0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}};
            rdp().drawTriangles(1, positions, texcoords, colours, 0, 0);
            fullSync();
            ASSERT_EQ(workloads.workload.fbPairCount, 2u);
            std::vector<uint8_t> images(memory.begin() + ColorAddress, memory.begin() + ColorAddress + Width * Height * 2);
            images.insert(images.end(), memory.begin() + DepthAddress, memory.begin() + DepthAddress + Width * Height * 2);
            if (frame == 2) {
                trimmedFrame = images;
                EXPECT_EQ(state->ramRowsTrimmed - before, c.trimmed);
                EXPECT_EQ(pixel(DepthAddress, 5, uint32_t(c.top) - 1), clear) << "the clear's rows above the triangle";
                EXPECT_NE(pixel(ColorAddress, 160, uint32_t(c.top + c.bottom) / 2), background) << "the triangle drawn";
            }
            if (frame == 3) {
                EXPECT_EQ(state->ramRowsTrimmed, before) << "nothing trimmed across batches";
                EXPECT_TRUE(images == trimmedFrame) << "the images differ from the frame drawn a pair a batch";
            }
            workloads.cursor = 0;
            workloads.workload.begin(1);
        }
    }
}

// Before a pair draws into a colour target whose image was last drawn as
// depth, the depth is copied in. A depth clear's fill over the whole image
// overwrites all of it first, so from the second frame on the copy is left
// out; a fill over part of what the depth drew keeps it, and the rows the
// pair writes back but does not draw show the copied depth (left out, they
// would show the depth clear's fill from earlier in the frame).
TEST_F(RenderToRam, AColourCopyLeftOutOnlyWhereThePairsFirstFillCoversIt) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    emulatorConfig.framebufferCopyWithGPU = true; // one batch: the entries stay to be asked
    const Prism::FramebufferRenderer& renderer = *state->framebufferRenderer;
    auto triangle = [&] {
        rdp().setOtherMode(NoDither, 0x30); // z compare and update
        shadeCombine();
        const Prism::float4 positions[3] = {{40, 100, 0.25f, 1}, {280, 100, 0.5f, 1}, {160, 240, 0.75f, 1}};
        const Prism::float2 texcoords[3] = {};
        const Prism::float4 colours[3] = {{0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}};
        rdp().drawTriangles(1, positions, texcoords, colours, 0, 0);
    };
    constexpr uint32_t Clear = 0xFFFCu, PartFill = 0x0842u, Mark = 0x7BDEu;
    for (bool partFill : {false, true}) {
        SCOPED_TRACE(partFill ? "a fill over part of the depth drawn" : "the depth clear alone");
        for (uint32_t frame = 0; frame < 3; frame++) {
            SCOPED_TRACE(frame);
            const uint64_t before = renderer.copiesFilledOver;
            fill(DepthAddress, Clear * 0x10001u, 0, 0, Width, Height);
            fill(ColorAddress, 0x00010001u, 0, 0, Width, Height);
            triangle();
            if (partFill) {
                // The depth image drawn as colour again: a fill of rows 0-119
                // first, then a mark in rows 180-199, so rows 0-199 are
                // written back.
                fill(DepthAddress, PartFill * 0x10001u, 0, 0, Width, 120);
                fill(DepthAddress, Mark * 0x10001u, 0, 180, 8, 200);
            }
            fullSync();
            ASSERT_EQ(workloads.workload.fbPairCount, partFill ? 3u : 2u);
            EXPECT_EQ(pixel(DepthAddress, 5, 50), partFill ? PartFill : Clear);
            if (partFill) {
                // Rows 120-179 inside the triangle hold its depth words.
                const uint16_t depth = pixel(DepthAddress, 160, 150);
                EXPECT_NE(depth, Clear) << "the copied depth, not the clear's fill";
                EXPECT_NEAR(Prism::decodeN64Depth(depth), 0.5f, 0.1f);
                EXPECT_EQ(pixel(DepthAddress, 3, 190), Mark);
                EXPECT_EQ(pixel(DepthAddress, 5, 150), Clear) << "outside the triangle, the clear's depth";
                // Each frame starts with the image last drawn as colour: its
                // clear copies nothing, and the part fill keeps its copy.
                EXPECT_EQ(renderer.copiesFilledOver, before);
            } else {
                EXPECT_EQ(renderer.copiesFilledOver - before, frame == 0 ? 0u : 1u);
            }
            workloads.cursor = 0;
            workloads.workload.begin(1);
        }
        // The last batch's entries: the depth clear's fill covers its whole
        // target and no more; the colour fill's entry is another target's;
        // the part fill covers rows 0-119 only.
        ASSERT_EQ(renderer.currentPairCount(), partFill ? 3u : 2u);
        const Prism::RenderTarget& depthAsColor = *renderer.entries()[0].framebuffer->colorTarget;
        const Prism::RenderTarget& colorTarget = *renderer.entries()[1].framebuffer->colorTarget;
        EXPECT_TRUE(renderer.firstDrawFillsOver(0, depthAsColor, {0, 0, 320, 240}));
        EXPECT_FALSE(renderer.firstDrawFillsOver(0, depthAsColor, {0, 0, 321, 240}));
        EXPECT_FALSE(renderer.firstDrawFillsOver(0, depthAsColor, {0, 0, 320, 241}));
        EXPECT_FALSE(renderer.firstDrawFillsOver(0, depthAsColor, {5, 5, 5, 9})) << "an empty rectangle";
        EXPECT_FALSE(renderer.firstDrawFillsOver(0, colorTarget, {0, 0, 8, 8})) << "another target";
        EXPECT_TRUE(renderer.firstDrawFillsOver(1, colorTarget, {0, 0, 320, 240}));
        EXPECT_FALSE(renderer.firstDrawFillsOver(partFill ? 3 : 2, depthAsColor, {0, 0, 8, 8})) << "no such entry";
        if (partFill) {
            EXPECT_TRUE(renderer.firstDrawFillsOver(2, depthAsColor, {0, 0, 320, 120}));
            EXPECT_FALSE(renderer.firstDrawFillsOver(2, depthAsColor, {0, 100, 320, 121}));
        }
    }
}

// The depth clear drawn as colour, then the image used as depth: the depth
// target's copy of it takes the fill's word without reading a pixel. A
// triangle drawn into the image after the fill keeps the pixel-by-pixel
// copy, and the depth written back shows the triangle's word where the
// z-buffered triangle's rectangle holds no pixel of it (with the draw
// ignored, the clear's).
TEST_F(RenderToRam, TheDepthCopyOfAFilledImageTakesTheFillsWordUntilADrawFollowsIt) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    constexpr uint32_t Clear = 0xFFFCu;
    for (bool drawAfterFill : {false, true}) {
        SCOPED_TRACE(drawAfterFill ? "a triangle drawn after the fill" : "the fill alone");
        for (uint32_t frame = 0; frame < 2; frame++) {
            SCOPED_TRACE(frame);
            const Prism::RenderTarget& depth =
                state->renderTargetManager.get({DepthAddress, Width, 2, uint32_t(Prism::RenderTarget::Depth)});
            const uint64_t before = depth.depthCopiesFilled;
            fill(DepthAddress, Clear * 0x10001u, 0, 0, Width, Height);
            if (drawAfterFill) {
                // Red over (50, 150), left of the z-buffered triangle inside
                // its rectangle.
                rdp().setOtherMode(NoDither, 0);
                shadeCombine();
                const Prism::float4 positions[3] = {{45, 140, 0.5f, 1}, {75, 140, 0.5f, 1}, {45, 170, 0.5f, 1}};
                const Prism::float2 texcoords[3] = {};
                const Prism::float4 colours[3] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
                rdp().drawTriangles(1, positions, texcoords, colours, 0, 0);
            }
            fill(ColorAddress, 0x00010001u, 0, 0, Width, Height);
            rdp().setColorImage(0, 2, Width, ColorAddress);
            rdp().setOtherMode(NoDither, 0x30); // z compare and update
            shadeCombine();
            const Prism::float4 positions[3] = {{40, 100, 0.25f, 1}, {280, 100, 0.5f, 1}, {160, 240, 0.75f, 1}};
            const Prism::float2 texcoords[3] = {};
            const Prism::float4 colours[3] = {{0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}};
            rdp().drawTriangles(1, positions, texcoords, colours, 0, 0);
            fullSync();
            ASSERT_EQ(workloads.workload.fbPairCount, 2u);
            ASSERT_FALSE(depth.isEmpty());
            EXPECT_EQ(depth.depthCopiesFilled - before, drawAfterFill ? 0u : 1u);
            EXPECT_EQ(pixel(DepthAddress, 50, 150), drawAfterFill ? 0xF800u : Clear);
            EXPECT_EQ(pixel(DepthAddress, 300, 150), Clear);
            EXPECT_NEAR(Prism::decodeN64Depth(pixel(DepthAddress, 160, 150)), 0.5f, 0.1f) << "the triangle's depth";
            workloads.cursor = 0;
            workloads.workload.begin(1);
        }
    }
}

// The State shows its images through a present queue.
class RenderToRamShown : public RenderToRam {
protected:
    void SetUp() override {
        RenderToRam::SetUp();
        if (state) state->ext.presentQueue = presents.get();
    }
    void releaseFramebufferObjects() override {
        RenderToRam::releaseFramebufferObjects();
        presents.reset(); // its pool holds textures of the device
    }
    std::unique_ptr<Prism::PresentQueue> presents = std::make_unique<Prism::PresentQueue>();
};

// The game's CPU draws into the image the screen shows: the screen update
// uploads it, and the memory check then finds nothing new. A later frame
// that draws into one of its rows writes the row back whole, and the pixel
// the CPU drew there must come back as the CPU drew it, not as the State's
// own target held it before.
TEST_F(RenderToRamShown, PixelsTheCPUDrewIntoTheShownImageSurviveTheNextFramesWriteBack) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    fill(ColorAddress, 0xF801F801, 0, 0, Width, Height);
    fullSync();
    ASSERT_EQ(pixel(ColorAddress, 200, 10), 0xF801);
    nextFrame();

    putHalfword(ColorAddress + (10 * Width + 200) * 2, 0x1234);
    state->updateScreen(test::ntscVi(ColorAddress), false);
    const Prism::PresentQueue::Present& shown = presents->presents[presents->previousWriteCursor()];
    ASSERT_EQ(shown.fbOperations.size(), 1u);
    EXPECT_EQ(shown.fbOperations[0].type, Prism::FramebufferOperation::WriteChanges);

    fill(ColorAddress, 0x07C107C1, 0, 10, 100, 11);
    fullSync();
    EXPECT_EQ(pixel(ColorAddress, 50, 10), 0x07C1) << "the new frame's fill";
    EXPECT_EQ(pixel(ColorAddress, 200, 10), 0x1234) << "the CPU's pixel in the row written back";
    EXPECT_EQ(pixel(ColorAddress, 201, 10), 0xF801);
}

TEST_F(RenderToRam, WithoutTheSettingTheWorkloadThreadDrawsAndMemoryStaysAsItWas) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    struct Case {
        const char* name;
        bool setting;
        uint8_t override;
        bool rendered;
    };
    const Case cases[] = {
        {"setting on", true, 0xFF, true},
        {"setting off", false, 0xFF, false},
        {"the display list turns it on", false, 1, true},
        {"the display list turns it off", true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(memory.begin() + ColorAddress, memory.begin() + ColorAddress + Width * Height * 2, 0);
        emulatorConfig.framebufferRenderToRAM = c.setting;
        fill(ColorAddress, 0xF801F801, 0, 0, Width, Height);
        state->setExtendedFlag(c.override);
        fullSync();
        EXPECT_EQ(pixel(ColorAddress, 160, 120) == 0xF801, c.rendered);
        workloads.cursor = 0;
        workloads.workload.begin(1);
    }
}

// Which rows of a batch's downloads a later download of the batch writes
// again: only the same framebuffer at the same width and pixel size, over
// all of the earlier one's columns, and only rows at the top or bottom of
// the earlier one.
TEST(OverwrittenDownloadRows, ALaterDownloadOfTheSameBytesTrimsTheEarlierOnesEdges) {
    Prism::Framebuffer a, b;
    using D = Prism::RamDownload;
    struct Case {
        const char* name;
        std::vector<D> downloads;
        std::vector<std::pair<uint32_t, uint32_t>> rows; // each download's rows after
        uint32_t trimmed;
    };
    const Case cases[] = {
        {"bottom rows written again", {{&a, 320, 2, 0, 240}, {&a, 320, 2, 60, 240}}, {{0, 60}, {60, 240}}, 180},
        {"top rows written again", {{&a, 320, 2, 0, 240}, {&a, 320, 2, 0, 100}}, {{100, 240}, {0, 100}}, 100},
        {"wholly written again", {{&a, 320, 2, 10, 20}, {&a, 320, 2, 0, 240}}, {{20, 20}, {0, 240}}, 10},
        {"two covers meeting", {{&a, 320, 2, 0, 240}, {&a, 320, 2, 0, 120}, {&a, 320, 2, 120, 240}},
         {{240, 240}, {0, 120}, {120, 240}}, 240},
        {"middle rows only", {{&a, 320, 2, 0, 240}, {&a, 320, 2, 60, 200}}, {{0, 240}, {60, 200}}, 0},
        {"an earlier download never trims a later one", {{&a, 320, 2, 60, 240}, {&a, 320, 2, 0, 240}},
         {{240, 240}, {0, 240}}, 180},
        {"another framebuffer", {{&a, 320, 2, 0, 240}, {&b, 320, 2, 0, 240}}, {{0, 240}, {0, 240}}, 0},
        {"another width", {{&a, 320, 2, 0, 240}, {&a, 160, 2, 0, 240}}, {{0, 240}, {0, 240}}, 0},
        {"another pixel size", {{&a, 320, 2, 0, 240}, {&a, 320, 3, 0, 240}}, {{0, 240}, {0, 240}}, 0},
        {"an empty later download", {{&a, 320, 2, 0, 240}, {&a, 320, 2, 240, 240}}, {{0, 240}, {240, 240}}, 0},
        {"a left-out download", {{&a, 320, 2, 0, 240}, {nullptr, 320, 2, 0, 240}}, {{0, 240}, {0, 240}}, 0},
        {"later columns narrower", {{&a, 320, 2, 0, 240, 0, 320}, {&a, 320, 2, 60, 240, 40, 280}},
         {{0, 240}, {60, 240}}, 0},
        {"later columns one short on the left", {{&a, 320, 2, 0, 240, 10, 320}, {&a, 320, 2, 60, 240, 11, 320}},
         {{0, 240}, {60, 240}}, 0},
        {"later columns wider", {{&a, 320, 2, 0, 240, 40, 280}, {&a, 320, 2, 60, 240, 0, 320}},
         {{0, 60}, {60, 240}}, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<D> downloads = c.downloads;
        EXPECT_EQ(Prism::trimOverwrittenRows(downloads), c.trimmed);
        for (size_t k = 0; k < downloads.size(); k++) {
            EXPECT_EQ(downloads[k].top, c.rows[k].first) << k;
            EXPECT_EQ(downloads[k].end, c.rows[k].second) << k;
        }
    }
}

} // namespace render_to_ram_gpu_test
