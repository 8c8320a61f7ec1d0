// The renderer against the console's own rules, through small command lists
// drawn on the software device into a 32-bit image in console memory: the
// three-point filter and the native filter a player may choose instead,
// tiles that reach past texture memory, the combiner's two cycles,
// triangles in fill mode and the texture coordinates of raw triangles.
// Every expected pixel is worked out here, by the console's rule, from the
// texels the test plants.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "prism/dl/display_list_interpreter.h"
#include "render_to_ram_fixture.h"
#include "support/combiner_words.h"
#include "support/needs.h"

namespace console_rules_gpu_test {

constexpr uint32_t ColorAddress = 0x100000;
constexpr uint32_t TextureAddress = 0x180000;
constexpr uint32_t SecondTextureAddress = 0x190000;
constexpr uint32_t PaletteAddress = 0x1A0000;
constexpr uint32_t CommandAddress = 0x1B0000;
constexpr uint32_t Width = 320, Height = 240;
constexpr uint32_t Background = 0x10203040u;

// Other-mode high words.
constexpr uint32_t NoDither = 3u << 6;
constexpr uint32_t Bilinear = 2u << 12;
constexpr uint32_t PaletteRGBA16 = 2u << 14;
constexpr uint32_t OneCycle = 0, TwoCycle = 1u << 20, CopyMode = 2u << 20, FillMode = 3u << 20;
// Tile modes.
constexpr uint8_t Wrap = 0, Clamp = 2;

// Channels in 8-bit steps: red, green, blue, alpha.
using Colour = std::array<float, 4>;

Colour bytesOf(uint32_t rgba) {
    return {float(rgba >> 24), float((rgba >> 16) & 255), float((rgba >> 8) & 255), float(rgba & 255)};
}
// An RGBA16 texel as texture memory reads it: each 5-bit channel widened
// by its top bits.
Colour widened(uint16_t v) {
    const auto channel = [v](int shift) {
        const uint32_t c = (v >> shift) & 31;
        return float((c << 3) | (c >> 2));
    };
    return {channel(11), channel(6), channel(1), (v & 1) != 0 ? 255.0f : 0.0f};
}

// Texel (s, t) of a 4x4 test texture: neighbours differ in every channel,
// and the seed gives another texture.
uint16_t smallTexel(uint32_t s, uint32_t t, uint32_t seed, bool opaque = true) {
    const uint32_t r = (s * 10 + t * 3 + seed) & 31, g = (t * 11 + s * 5 + seed * 7) & 31,
                   b = (s * t * 7 + 3 + seed * 13) & 31;
    return uint16_t(r << 11 | g << 6 | b << 1 | (opaque ? 1 : 0));
}

// The console's filter: from the texel the coordinate falls in, towards its
// right and lower neighbours, or past the diagonal from the lower-right one.
Colour threePoint(const Colour& t00, const Colour& t10, const Colour& t01, const Colour& t11, float fs, float ft) {
    Colour c;
    for (int i = 0; i < 4; i++) {
        c[i] = fs + ft < 1.0f ? t00[i] + fs * (t10[i] - t00[i]) + ft * (t01[i] - t00[i])
                              : t11[i] + (1 - fs) * (t01[i] - t11[i]) + (1 - ft) * (t10[i] - t11[i]);
    }
    return c;
}
// The GPU's filter: the four texels whose centres surround the coordinate.
Colour fourTap(const Colour& t00, const Colour& t10, const Colour& t01, const Colour& t11, float fs, float ft) {
    Colour c;
    for (int i = 0; i < 4; i++) {
        const float top = t00[i] + fs * (t10[i] - t00[i]), bottom = t01[i] + fs * (t11[i] - t01[i]);
        c[i] = top + ft * (bottom - top);
    }
    return c;
}

class ConsoleRules : public prismtest::RenderToRam {
protected:
    void SetUp() override {
        prismtest::RenderToRam::SetUp();
        if (!device) return;
        useTextureCache();
        interpreter.setState(state.get());
    }

    Colour pixel(uint32_t x, uint32_t y) const {
        uint32_t word;
        std::memcpy(&word, consoleMemory + ColorAddress + (y * Width + x) * 4, 4);
        return bytesOf(word);
    }
    void expectPixel(uint32_t x, uint32_t y, const Colour& expected, const char* what) {
        const Colour got = pixel(x, y);
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(got[i], std::round(expected[i]), 1.0) << what << " at " << x << "," << y << " channel " << i;
        }
    }
    void plantHalfword(uint32_t address, uint16_t value) {
        const uint32_t a = address ^ 2;
        consoleMemory[a] = uint8_t(value), consoleMemory[a + 1] = uint8_t(value >> 8);
    }
    void plantByte(uint32_t address, uint8_t value) { consoleMemory[address ^ 3] = value; }

    // A 32-bit image of the background colour, and the modes that draw next.
    void begin(uint32_t otherModeHigh, const test::CombinerCycle& c0, const test::CombinerCycle& c1) {
        rdp().setColorImage(0, 3, Width, ColorAddress);
        rdp().setScissor(0, 0, 0, Width << 2, Height << 2);
        rdp().setOtherMode(FillMode | NoDither, 0);
        rdp().setFillColor(Background);
        rdp().fillRect(0, 0, (Width - 1) << 2, (Height - 1) << 2);
        rdp().setOtherMode(otherModeHigh | NoDither, 0);
        rdp().setCombine(test::combineWord(c0, c1));
    }
    // `words` 64-bit words of 16-bit texels at `address` into texture
    // memory at word `tmem`, a row every `rowWords` words (the block load
    // swaps odd rows' words, as the line step asks).
    void loadBlock(uint32_t address, uint32_t words, uint32_t rowWords, uint16_t tmem) {
        rdp().setTextureImage(0, 2, 1, address);
        rdp().setTile(7, 0, 2, 0, tmem, 0, 0, 0, 0, 0, 0, 0);
        rdp().loadBlock(7, 0, 0, uint16_t(words * 4 - 1), uint16_t(2048 / rowWords));
    }
    // A 4x4 RGBA16 texture of `smallTexel` at `address`, loaded at `tmem`
    // and drawn through `tile`.
    void smallTexture(uint32_t address, uint32_t seed, bool opaque, uint8_t tile, uint16_t tmem, uint8_t mode) {
        for (uint32_t i = 0; i < 16; i++) plantHalfword(address + 2 * i, smallTexel(i % 4, i / 4, seed, opaque));
        loadBlock(address, 4, 1, tmem);
        const uint8_t mask = mode == Wrap ? 2 : 0;
        rdp().setTile(tile, 0, 2, 1, tmem, 0, mode, mode, mask, mask, 0, 0);
        rdp().setTileSize(tile, 0, 0, 3 << 2, 3 << 2);
    }
    void nextFrame() {
        workloads.cursor = 0;
        workloads.workload.begin(1);
    }

    Prism::DisplayListInterpreter interpreter;
};

// The texel every colour and alpha input of the combine reads: TEXEL0 in
// both cycles.
const test::CombinerCycle texel0Only{15, 15, 31, 1, 7, 7, 7, 1};

// A 4x4 texture magnified four times: pixel (i, j) of the rectangle reads
// (i / 4, j / 4), fractions 0 to 3/4. The option's "N64" setting filters as
// the console does; "Smooth" asks for native filtering, the GPU's four taps
// half a texel over. Each tap clamps to the tile.
TEST_F(ConsoleRules, BilinearTexturesFilterAtThreePointsUnlessNativeFilteringIsChosen) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    const auto tap = [](int s, int t) { return widened(smallTexel(std::clamp(s, 0, 3), std::clamp(t, 0, 3), 0)); };
    std::vector<Colour> pictures[2];
    for (const bool threePoint : {true, false}) {
        SCOPED_TRACE(threePoint ? "N64" : "Smooth");
        userConfig.threePointFiltering = threePoint;
        begin(OneCycle | Bilinear, texel0Only, texel0Only);
        smallTexture(TextureAddress, 0, true, 0, 0, Clamp);
        rdp().texRect(40 << 2, 40 << 2, 56 << 2, 56 << 2, 0, 0, 0, 256, 256, false);
        fullSync();
        for (uint32_t j = 0; j < 16; j++) {
            for (uint32_t i = 0; i < 16; i++) {
                const float s = float(i) / 4, t = float(j) / 4;
                Colour expected;
                if (threePoint) {
                    const int s0 = int(std::floor(s)), t0 = int(std::floor(t));
                    expected = console_rules_gpu_test::threePoint(tap(s0, t0), tap(s0 + 1, t0), tap(s0, t0 + 1),
                                                                  tap(s0 + 1, t0 + 1), s - float(s0), t - float(t0));
                } else {
                    const int s0 = int(std::floor(s - 0.5f)), t0 = int(std::floor(t - 0.5f));
                    expected = fourTap(tap(s0, t0), tap(s0 + 1, t0), tap(s0, t0 + 1), tap(s0 + 1, t0 + 1),
                                       s - 0.5f - float(s0), t - 0.5f - float(t0));
                }
                expectPixel(40 + i, 40 + j, expected, threePoint ? "three-point" : "four taps");
                pictures[threePoint ? 0 : 1].push_back(pixel(40 + i, 40 + j));
            }
        }
        nextFrame();
    }
    uint32_t differing = 0;
    for (size_t k = 0; k < pictures[0].size(); k++) differing += pictures[0][k] != pictures[1][k] ? 1 : 0;
    EXPECT_GT(differing, 128u) << "the option changes the picture";
}

// A tile larger than texture memory reads it as the console does: its rows
// go on past the end of the 4,096 bytes from the start again (past 2,048
// from the lower half's start for a palettised tile, whose palette lies in
// the upper half).
TEST_F(ConsoleRules, ATileReachingPastTextureMemoryWrapsAtItsEnd) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    // 16 x 128 RGBA16 texels, every row its own; the tile is 16 x 256
    // (8,192 bytes) and 240 of its rows are drawn one to a pixel.
    const auto big = [](uint32_t s, uint32_t t) {
        return uint16_t((s * 2) << 11 | (t & 31) << 6 | ((t >> 5) * 4 + s) << 1 | 1);
    };
    for (uint32_t t = 0; t < 128; t++) {
        for (uint32_t s = 0; s < 16; s++) plantHalfword(TextureAddress + (t * 16 + s) * 2, big(s, t));
    }
    begin(OneCycle, texel0Only, texel0Only);
    loadBlock(TextureAddress, 16 * 128 / 4, 4, 0);
    rdp().setTile(0, 0, 2, 4, 0, 0, Clamp, Clamp, 0, 0, 0, 0);
    rdp().setTileSize(0, 0, 0, 15 << 2, 255 << 2);
    rdp().texRect(100 << 2, 0, 116 << 2, 240 << 2, 0, 0, 0, 1 << 10, 1 << 10, false);
    fullSync();
    for (uint32_t y = 0; y < 240; y += 7) {
        for (uint32_t s = 0; s < 16; s += 5) expectPixel(100 + s, y, widened(big(s, y % 128)), "RGBA16 past the end");
    }
    nextFrame();

    // A 32 x 64 CI8 image and a palette of 256 RGBA16 colours loaded with a
    // palette load; the tile is 32 x 128 (4,096 bytes).
    const auto index = [](uint32_t s, uint32_t t) { return uint8_t(s * 8 + t * 5); };
    const auto colour = [](uint32_t i) { return uint16_t((i & 31) << 11 | ((i >> 3) & 31) << 6 | ((i * 7) & 31) << 1 | 1); };
    for (uint32_t t = 0; t < 64; t++) {
        for (uint32_t s = 0; s < 32; s++) plantByte(TextureAddress + t * 32 + s, index(s, t));
    }
    for (uint32_t i = 0; i < 256; i++) plantHalfword(PaletteAddress + 2 * i, colour(i));
    begin(OneCycle | PaletteRGBA16, texel0Only, texel0Only);
    rdp().setTextureImage(0, 2, 1, PaletteAddress);
    rdp().setTile(7, 0, 2, 0, 256, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTLUT(7, 0, 0, 255 << 2, 0);
    loadBlock(TextureAddress, 32 * 64 / 8, 4, 0);
    rdp().setTile(0, 2, 1, 4, 0, 0, Clamp, Clamp, 0, 0, 0, 0);
    rdp().setTileSize(0, 0, 0, 31 << 2, 127 << 2);
    rdp().texRect(200 << 2, 20 << 2, 232 << 2, 148 << 2, 0, 0, 0, 1 << 10, 1 << 10, false);
    fullSync();
    for (uint32_t t = 0; t < 128; t += 3) {
        for (uint32_t s = 0; s < 32; s += 7) {
            expectPixel(200 + s, 20 + t, widened(colour(index(s, t % 64))), "CI8 past the lower half");
        }
    }
}

// One cycle combines with the second cycle's selectors; in the second of
// two cycles TEXEL0 is the next tile's texel and TEXEL1 the first's.
TEST_F(ConsoleRules, TheCombinersCyclesReadTheirOwnSelectorsAndTexels) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    constexpr uint32_t Prim = 0xC0603040u, Env = 0x2090D0F0u;
    // One cycle: the primitive colour in the first cycle's fields, the
    // environment's in the second's.
    begin(OneCycle, {15, 15, 31, 3, 7, 7, 7, 3}, {15, 15, 31, 5, 7, 7, 7, 5});
    rdp().setPrimColor(0, 0, Prim);
    rdp().setEnvColor(Env);
    const Prism::float4 positions[3] = {{20, 20, 0.5f, 1}, {120, 20, 0.5f, 1}, {20, 120, 0.5f, 1}};
    const Prism::float2 texcoords[3] = {};
    const Prism::float4 colours[3] = {};
    rdp().drawTriangles(1, positions, texcoords, colours, 0, 0);
    fullSync();
    expectPixel(40, 40, bytesOf(Env), "one cycle");
    nextFrame();

    // Two cycles over texture A (tile 0, opaque) and texture B (tile 1,
    // transparent). Cycle 0 passes TEXEL1, B; cycle 1 is (COMBINED -
    // TEXEL1) x primitive alpha + TEXEL1, with TEXEL1 now A: A + (B - A) /
    // 4, alpha 255 - 255 / 4. Read without the swap it would be B.
    const test::CombinerCycle first{15, 15, 31, 2, 7, 7, 7, 2}, second{0, 2, 10, 2, 0, 2, 3, 2};
    begin(TwoCycle, first, second);
    rdp().setPrimColor(0, 0, 0xFFFFFF40u); // alpha 64: a quarter, as the combiner's 8-bit factor
    smallTexture(TextureAddress, 0, true, 0, 0, Clamp);
    smallTexture(SecondTextureAddress, 9, false, 1, 64, Clamp);
    rdp().texRect(60 << 2, 60 << 2, 64 << 2, 64 << 2, 0, 0, 0, 1 << 10, 1 << 10, false);
    fullSync();
    for (uint32_t t = 0; t < 4; t++) {
        for (uint32_t s = 0; s < 4; s++) {
            const Colour a = widened(smallTexel(s, t, 0, true)), b = widened(smallTexel(s, t, 9, false));
            Colour expected;
            for (int i = 0; i < 4; i++) expected[i] = a[i] + (b[i] - a[i]) * 64 / 256;
            expectPixel(60 + s, 60 + t, expected, "two cycles");
        }
    }
}

// A triangle in fill mode writes the fill colour over its own pixels and
// nothing else (it has no rectangle to clear).
TEST_F(ConsoleRules, AFillModeTriangleFillsItsOwnPixels) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    constexpr uint32_t Fill = 0xE0A06080u;
    begin(FillMode, {}, {});
    rdp().setFillColor(Fill);
    const Prism::float4 positions[3] = {{60, 60, 0.5f, 1}, {200, 60, 0.5f, 1}, {60, 200, 0.5f, 1}};
    const Prism::float2 texcoords[3] = {};
    const Prism::float4 colours[3] = {{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
    rdp().drawTriangles(1, positions, texcoords, colours, 0, 0);
    fullSync();
    expectPixel(80, 80, bytesOf(Fill), "inside the triangle");
    expectPixel(180, 70, bytesOf(Fill), "inside the triangle");
    expectPixel(190, 190, bytesOf(Background), "past its long edge");
    expectPixel(300, 20, bytesOf(Background), "outside it");
}

// A raw textured triangle (command 0x0A) over the 4x4 texture wrapped every
// four texels: S and T are S10.5 (32 a texel), one texel a pixel to the
// right and down from the corner at (20, 20), so pixel (x, y) reads texel
// ((x - 20) mod 4, (y - 20) mod 4). In copy mode the S step is per four
// pixels, as a copy-mode rectangle's: 4.0 there is one texel a pixel.
TEST_F(ConsoleRules, RawTrianglesReadTheirTextureCoordinatesAsTheFormatIs) {
    if (!device) SKIP_FOR_MISSING_NEED("no software device");
    struct Case {
        const char* name;
        uint32_t cycle;
        uint32_t sStep; // S10.5 a pixel
    };
    const Case cases[] = {{"one cycle", OneCycle, 32}, {"copy mode", CopyMode, 4 * 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.cycle, texel0Only, texel0Only);
        smallTexture(TextureAddress, 0, true, 0, 0, Wrap);
        // Vertices (20, 20), (20, 60) on the major edge and (60, 60); the
        // edge block, then the texture block's S, T and W with their x and
        // edge steps (integer halves; fractions 0).
        uint32_t w[24] = {};
        w[0] = (0x0Au << 24) | (60u << 2); // yl 60
        w[1] = (60u << 2) << 16 | (20u << 2); // ym 60, yh 20
        w[2] = 60u << 16;                  // xl
        w[4] = 20u << 16;                  // xh; dxh/dy 0
        uint32_t* texture = w + 8;
        texture[1] = 0x7FFFu << 16;        // W 1.0
        texture[2] = c.sStep << 16;        // DsDx; DtDx 0
        texture[8] = 32u;                  // DtDe one texel a row; DsDe 0
        std::memcpy(consoleMemory + CommandAddress, w, sizeof w);
        interpreter.runRDP(CommandAddress, consoleMemory + CommandAddress, consoleMemory + CommandAddress + sizeof w);
        fullSync();
        for (uint32_t y = 24; y < 58; y += 3) {
            for (uint32_t x = 21; x + 3 < y; x += 2) {
                expectPixel(x, y, widened(smallTexel((x - 20) % 4, (y - 20) % 4, 0)), "a raw triangle");
            }
        }
        nextFrame();
    }
}

} // namespace console_rules_gpu_test
