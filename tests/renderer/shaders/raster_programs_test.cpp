// The raster programs on the software device: the combiner and blender
// against their formulas, the dither noise against its hash, specialised
// pipelines against the ubershaders, and the shader cache's threads.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <fstream>
#include <string>

#include "raster_fixture.h"

namespace {

using prismtest::RasterDraw;
using Prism::float4;

constexpr uint32_t cycleType(uint32_t type) { return type << 20; }
constexpr uint32_t ForceBlend = 1u << 14;
constexpr uint32_t blender(uint32_t cycle, uint32_t p, uint32_t a, uint32_t m, uint32_t b) {
    const uint32_t shift = cycle == 0 ? 0 : 2;
    return p << (30 - shift) | a << (26 - shift) | m << (22 - shift) | b << (18 - shift);
}

// Raw selectors of one combiner cycle: colour A, B, C, D, alpha A, B, C, D.
struct Cycle {
    uint32_t a, b, c, d, aa, ab, ac, ad;
};
// The combine command's two words, high word first as the console stores them.
std::pair<uint32_t, uint32_t> combineWords(Cycle c0, Cycle c1) {
    const uint32_t high = c0.a << 20 | c0.c << 15 | c0.aa << 12 | c0.ac << 9 | c1.a << 5 | c1.c;
    const uint32_t low = c0.b << 28 | c1.b << 24 | c1.aa << 21 | c1.ac << 18 | c0.d << 15 | c0.ab << 12 |
                         c0.ad << 9 | c1.d << 6 | c1.ab << 3 | c1.ad;
    return {low, high};
}
Prism::RenderParams params(Cycle c0, Cycle c1, uint32_t omL, uint32_t omH, uint32_t flags) {
    const auto [ccL, ccH] = combineWords(c0, c1);
    return {ccL, ccH, omL, omH, flags};
}

Prism::RDPParams rdpParams() {
    Prism::RDPParams rdp;
    rdp.primColor = {0.8f, 0.3f, 0.5f, 0.7f};
    rdp.primLOD = {0.25f, 0.0f};
    rdp.primDepth = {0.3f, 0.0f};
    rdp.envColor = {0.1f, 0.6f, 0.9f, 0.4f};
    rdp.fogColor = {0.5f, 0.45f, 0.2f, 0.6f};
    rdp.blendColor = {0.9f, 0.1f, 0.3f, 0.35f};
    rdp.keyCenter = {0.2f, 0.4f, 0.6f};
    rdp.keyScale = {0.5f, 0.25f, 0.75f};
    rdp.convertK[4] = 40;
    rdp.convertK[5] = 200;
    return rdp;
}

const float4 shadeColor{0.25f, 0.5f, 0.75f, 0.6f};

RasterDraw constantDraw(const Prism::RenderParams& p) {
    return {p, rdpParams(), {shadeColor, shadeColor, shadeColor, shadeColor}};
}

float channel(const float4& c, int i) { return i == 0 ? c.x : i == 1 ? c.y : i == 2 ? c.z : c.w; }

// The constant colour inputs by raw selector of each slot, as the console
// numbers them; 0 marks an input the reference rows do not use.
enum Slot { A, B, C, D };
float colorInput(Slot slot, uint32_t selector, int ch) {
    const Prism::RDPParams rdp = rdpParams();
    if (selector == 3) return channel(rdp.primColor, ch);
    if (selector == 4) return channel(shadeColor, ch);
    if (selector == 5) return channel(rdp.envColor, ch);
    switch (slot) {
    case A: return selector == 6 ? 1.0f : 0.0f;
    case B: return 0.0f;
    case C:
        if (selector == 10) return rdp.primColor.w;
        if (selector == 11) return shadeColor.w;
        if (selector == 12) return rdp.envColor.w;
        if (selector == 14) return rdp.primLOD.x;
        if (selector == 15) return rdp.convertK[5] / 255.0f;
        return 0.0f;
    case D: return selector == 6 ? 1.0f : 0.0f;
    }
    return 0.0f;
}
float alphaInput(Slot slot, uint32_t selector) {
    const Prism::RDPParams rdp = rdpParams();
    if (selector == 3) return rdp.primColor.w;
    if (selector == 4) return shadeColor.w;
    if (selector == 5) return rdp.envColor.w;
    if (slot == C) return selector == 6 ? rdp.primLOD.x : 0.0f;
    return selector == 6 ? 1.0f : 0.0f;
}

// Vertex colours that differ in every channel.
const std::array<float4, 4> shadedCorners = {float4{1, 0, 0, 1}, float4{0, 1, 0, 0.5f}, float4{0, 0, 1, 0.25f},
                                             float4{1, 1, 1, 0.75f}};

class RasterProgramsTest : public prismtest::RasterGpuTest {
protected:
    // Every draw by its specialised pipeline gives the ubershader's pixels,
    // a row of cells at a time.
    void expectSpecialisedPipelinesDrawAsTheUbershaders(const std::vector<RasterDraw>& draws) {
        for (const RasterDraw& d : draws) cache->submit(descriptionOf(d.params));
        waitForCompiles(uint32_t(draws.size()));
        ASSERT_EQ(cache->failedCompileCount(), 0u);
        ASSERT_EQ(cache->specializedShaderCount(), draws.size());
        for (size_t first = 0; first < draws.size(); first += MaxCells) {
            const std::vector<RasterDraw> row(draws.begin() + first,
                                              draws.begin() + std::min(draws.size(), first + MaxCells));
            std::vector<const rhi::RenderPipeline*> uber, specialised;
            for (const RasterDraw& d : row) {
                uber.push_back(ubershaderPipeline(d.params));
                const Prism::RasterShader* shader = cache->getSpecializedShader(descriptionOf(d.params));
                ASSERT_NE(shader, nullptr);
                specialised.push_back(shader->pipeline.get());
            }
            const auto expected = drawCells(row, uber);
            const auto actual = drawCells(row, specialised);
            for (uint32_t cell = 0; cell < row.size(); cell++) {
                const Prism::RenderParams& p = row[cell].params;
                for (uint32_t y = 0; y < CellSize; y++) {
                    for (uint32_t x = 0; x < CellSize; x++) {
                        for (uint32_t ch = 0; ch < 4; ch++) {
                            ASSERT_EQ(int(at(actual, cell, x, y, ch)), int(at(expected, cell, x, y, ch)))
                                << "description " << first + cell << std::hex << " (" << p.ccL << " " << p.ccH << " "
                                << p.omL << " " << p.omH << " " << p.flags << std::dec << ") pixel " << x << ","
                                << y << " channel " << ch;
                        }
                    }
                }
            }
        }
    }
};

TEST_F(RasterProgramsTest, OneCycleCombinerGivesTheFormula) {
    setUpCache(1, 4);
    const Cycle rows[] = {
        {3, 5, 4, 5, 3, 5, 4, 5},    // (prim - env) x shade + env
        {6, 4, 10, 3, 6, 4, 3, 7},   // (1 - shade) x prim alpha + prim
        {4, 8, 12, 7, 4, 7, 6, 7},   // shade x env alpha; alpha shade x prim LOD fraction
        {5, 3, 11, 6, 5, 3, 4, 6},   // clamps above one
        {8, 4, 5, 7, 7, 4, 5, 7},    // clamps below zero
        {3, 7, 15, 7, 3, 5, 3, 4},   // K4 as B, K5 as C
        {3, 8, 14, 4, 6, 3, 0, 5},   // prim LOD fraction as C; alpha C 0 is the LOD fraction, 0 here
    };
    std::vector<RasterDraw> draws;
    for (const Cycle& c : rows) draws.push_back(constantDraw(params(c, c, 0, cycleType(0), 8)));
    std::vector<const rhi::RenderPipeline*> pipelines;
    for (const RasterDraw& d : draws) pipelines.push_back(ubershaderPipeline(d.params));
    const auto pixels = drawCells(draws, pipelines);
    const Prism::RDPParams rdp = rdpParams();
    for (size_t r = 0; r < std::size(rows); r++) {
        const Cycle& c = rows[r];
        // K4 (B = 7) is the convert constant.
        for (int ch = 0; ch < 3; ch++) {
            const float b = c.b == 7 ? rdp.convertK[4] / 255.0f : colorInput(B, c.b, ch);
            const float value = (colorInput(A, c.a, ch) - b) * colorInput(C, c.c, ch) + colorInput(D, c.d, ch);
            const float expected = std::round(std::clamp(value, 0.0f, 1.0f) * 255.0f);
            EXPECT_NEAR(prismtest::RasterGpuTest::at(pixels, uint32_t(r), 1, 2, ch), expected, 1.0) << "row " << r << " channel " << ch;
        }
        const float alpha = (alphaInput(A, c.aa) - alphaInput(B, c.ab)) * alphaInput(C, c.ac) + alphaInput(D, c.ad);
        EXPECT_NEAR(at(pixels, uint32_t(r), 2, 1, 3), std::round(std::clamp(alpha, 0.0f, 1.0f) * 255.0f), 1.0) << "row " << r;
    }
}

TEST_F(RasterProgramsTest, BlenderRowsGiveTheirFormula) {
    setUpCache(1, 4);
    const Cycle shade{8, 8, 16, 4, 7, 7, 7, 4};
    const Cycle passCombined{8, 8, 16, 0, 7, 7, 7, 0};
    const Prism::RDPParams rdp = rdpParams();
    const float4 mem = memoryColor;
    struct Row {
        const char* name;
        Prism::RenderParams params;
        std::function<float(int)> expected;
    };
    const float a = shadeColor.w, fa = rdp.fogColor.w;
    const auto shadeOf = [](int ch) { return channel(shadeColor, ch); };
    const auto memOf = [&](int ch) { return channel(mem, ch); };
    const auto fogOf = [&](int ch) { return channel(rdp.fogColor, ch); };
    const Row rows[] = {
        {"pixel over memory by its alpha", params(shade, shade, blender(0, 0, 0, 1, 0) | ForceBlend, cycleType(0), 8),
         [&](int ch) { return shadeOf(ch) * a + memOf(ch) * (1 - a); }},
        {"fog over the pixel by fog alpha", params(shade, shade, blender(0, 3, 1, 0, 0) | ForceBlend, cycleType(0), 8),
         [&](int ch) { return fogOf(ch) * fa + shadeOf(ch) * (1 - fa); }},
        {"blend colour plus memory, normalised",
         params(shade, shade, blender(0, 2, 2, 1, 2) | ForceBlend, cycleType(0), 8),
         [&](int ch) { return (channel(rdp.blendColor, ch) * a + memOf(ch)) / (a + 1); }},
        {"memory as P without force blend", params(shade, shade, blender(0, 1, 3, 0, 0), cycleType(0), 8),
         [&](int ch) { return memOf(ch); }},
        {"M ignored without force blend", params(shade, shade, blender(0, 0, 0, 1, 0), cycleType(0), 8),
         [&](int ch) { return shadeOf(ch); }},
        {"pixel darkened by its alpha", params(shade, shade, blender(0, 0, 0, 3, 3) | ForceBlend, cycleType(0), 8),
         [&](int ch) { return shadeOf(ch) * a; }},
        {"two cycles: memory blend, then fog",
         params(shade, passCombined, blender(0, 0, 0, 1, 0) | blender(1, 0, 1, 3, 0) | ForceBlend, cycleType(1), 8),
         [&](int ch) { return (shadeOf(ch) * a + memOf(ch) * (1 - a)) * fa + fogOf(ch) * (1 - fa); }},
    };
    std::vector<RasterDraw> draws;
    std::vector<const rhi::RenderPipeline*> pipelines;
    for (const Row& row : rows) {
        draws.push_back(constantDraw(row.params));
        pipelines.push_back(ubershaderPipeline(row.params));
    }
    const auto pixels = drawCells(draws, pipelines);
    for (size_t r = 0; r < std::size(rows); r++) {
        for (int ch = 0; ch < 3; ch++) {
            EXPECT_NEAR(at(pixels, uint32_t(r), 2, 2, ch), std::round(rows[r].expected(ch) * 255.0f), 1.0)
                << rows[r].name << ", channel " << ch;
        }
        // The blender leaves alpha to the combiner.
        EXPECT_NEAR(at(pixels, uint32_t(r), 2, 2, 3), std::round(a * 255.0f), 1.0) << rows[r].name;
    }
}

// Texels of the fixture's two tiles: tile 0 clamps at full scale, tile 1
// reads at half scale one texel in, mirrored every four texels in S and
// wrapped every two in T.
TEST_F(RasterProgramsTest, TilesClampWrapAndMirrorTexels) {
    setUpCache(1, 4);
    const Cycle texel0{8, 8, 16, 1, 7, 7, 7, 1}, texel1{8, 8, 16, 2, 7, 7, 7, 2};
    const std::vector<RasterDraw> draws = {constantDraw(params(texel0, texel0, 0, cycleType(0), 8)),
                                           constantDraw(params(texel1, texel1, 0, cycleType(0), 8))};
    const auto pixels = drawCells(draws, {ubershaderPipeline(draws[0].params), ubershaderPipeline(draws[1].params)});
    const std::vector<uint8_t> texels = prismtest::RasterGpuTest::textureTexels();
    // Pixel centres read texture coordinates -0.25, 1.25, 2.75 and 4.25.
    const int tile0[4] = {0, 1, 2, 3};
    const int tile1S[4] = {1, 0, 0, 1}; // texels -2, -1, 0, 1 mirrored
    const int tile1T[4] = {1, 0, 1, 0}; // texels -1, 0, 1, 2 wrapped
    for (uint32_t y = 0; y < CellSize; y++) {
        for (uint32_t x = 0; x < CellSize; x++) {
            for (uint32_t ch = 0; ch < 4; ch++) {
                EXPECT_EQ(at(pixels, 0, x, y, ch), texels[(tile0[y] * 4 + tile0[x]) * 4 + ch]) << x << "," << y;
                EXPECT_EQ(at(pixels, 1, x, y, ch), texels[(tile1T[y] * 4 + tile1S[x]) * 4 + ch]) << x << "," << y;
            }
        }
    }
}

// Without smooth shading every triangle takes its first vertex's colour.
TEST_F(RasterProgramsTest, FlatShadingTakesTheFirstVertexColour) {
    setUpCache(1, 4);
    const Cycle shade{8, 8, 16, 4, 7, 7, 7, 4};
    const std::vector<RasterDraw> draws = {{params(shade, shade, 0, cycleType(0), 0), rdpParams(), shadedCorners},
                                           {params(shade, shade, 0, cycleType(0), 8), rdpParams(), shadedCorners}};
    const auto pixels = drawCells(draws, {ubershaderPipeline(draws[0].params), ubershaderPipeline(draws[1].params)});
    // The upper-left triangle starts at the top-left corner, the other at the top-right one.
    const uint8_t topLeft[4] = {255, 0, 0, 255}, topRight[4] = {0, 255, 0, 128};
    for (uint32_t ch = 0; ch < 4; ch++) {
        EXPECT_EQ(at(pixels, 0, 1, 1, ch), topLeft[ch]);
        EXPECT_EQ(at(pixels, 0, 3, 3, ch), topRight[ch]);
    }
    EXPECT_NE(at(pixels, 1, 1, 1, 1), 0);
    EXPECT_NE(at(pixels, 1, 1, 1, 2), 0);
}

// The noise hash as the dither-noise programs compute it.
float noiseChannels(uint32_t frame, uint32_t index, uint32_t x, uint32_t y, int ch) {
    uint32_t v0 = frame, v1 = index * (y * 65536u + x), sum = 0;
    const uint32_t key[4] = {0xA341316Cu, 0xC8013EA4u, 0xAD90777Du, 0x7E95761Eu};
    for (int round = 0; round < 16; round++) {
        sum += 0x9E3779B9u;
        v0 += ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
        v1 += ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
    }
    uint32_t state = v0;
    float value = 0;
    for (int i = 0; i <= ch; i++) {
        state = state * 1664525u + 1013904223u;
        value = float(state & 0xFFFFFFu) / 16777216.0f;
    }
    return value;
}

TEST_F(RasterProgramsTest, DitherNoiseAddsAndSubtractsItsHash) {
    setUpCache(1, 4);
    const Prism::RasterShaderUber* uber = cache->getUbershader();
    const std::vector<RasterDraw> draws(3, constantDraw({}));
    const auto pixels = drawCells(draws, {uber->ditherNoiseAddPipeline.get(), uber->ditherNoiseSubtractPipeline.get(),
                                          uber->ditherNoiseDarkenPipeline.get()});
    const float amplitude = ditherNoiseStrength * 7.0f / 255.0f;
    for (uint32_t cell = 0; cell < 3; cell++) {
        for (uint32_t y = 0; y < CellSize; y++) {
            for (uint32_t x = 0; x < CellSize; x++) {
                for (int ch = 0; ch < 3; ch++) {
                    // Cell 0 draws with render index 0, so its noise seed is the frame alone.
                    const float n = noiseChannels(frameCount, cell, cell * CellSize + x, y, ch) * amplitude;
                    const float offset = cell == 0 ? std::max(n - amplitude / 2, 0.0f)
                                         : cell == 1 ? -std::max(amplitude / 2 - n, 0.0f)
                                                     : -std::max(amplitude - n, 0.0f);
                    const float expected = std::round((channel(memoryColor, ch) + offset) * 255.0f);
                    EXPECT_NEAR(at(pixels, cell, x, y, ch), expected, 1.0) << cell << " " << x << "," << y;
                }
                EXPECT_EQ(at(pixels, cell, x, y, 3), std::lround(memoryColor.w * 255.0f));
            }
        }
    }
}

// About fifty descriptions over combine modes, other modes and flags, and
// one of the game's: each drawn by its specialised pipeline gives the
// ubershader's pixels.
TEST_F(RasterProgramsTest, SpecialisedPipelinesDrawWhatTheUbershadersDraw) {
    setUpCache(2, 4);
    const std::pair<Cycle, Cycle> combines[] = {
        {{1, 8, 4, 7, 1, 7, 4, 7}, {1, 8, 4, 7, 1, 7, 4, 7}},        // texel 0 x shade
        {{3, 5, 1, 5, 3, 5, 1, 5}, {3, 5, 1, 5, 3, 5, 1, 5}},        // (prim - env) x texel 0 + env
        {{2, 1, 13, 1, 2, 1, 0, 1}, {2, 1, 13, 1, 2, 1, 0, 1}},      // texel 1 to texel 0 by LOD fraction
        {{7, 6, 6, 6, 4, 7, 6, 3}, {7, 6, 6, 6, 4, 7, 6, 3}},        // noise and the key
        {{6, 4, 12, 3, 6, 3, 6, 4}, {6, 4, 12, 3, 6, 3, 6, 4}},      // one minus shade
        {{1, 7, 15, 2, 2, 4, 5, 1}, {1, 7, 15, 2, 2, 4, 5, 1}},      // K4, K5, texel 1
        {{1, 8, 3, 7, 1, 7, 3, 7}, {0, 8, 4, 7, 0, 7, 4, 7}},        // two cycles: texel x prim, then x shade
        {{1, 8, 10, 7, 1, 7, 2, 7}, {0, 5, 7, 5, 0, 5, 0, 5}},       // combined alpha in cycle 1
        {{4, 1, 9, 0, 4, 1, 1, 0}, {4, 1, 9, 0, 4, 1, 1, 0}},        // texel alphas as C
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},        // all zero selectors
    };
    struct OtherMode {
        uint32_t omL, omH;
    };
    const OtherMode otherModes[] = {
        {0, cycleType(0)},
        {blender(0, 0, 0, 1, 0) | ForceBlend | 0x30, cycleType(0)},
        {blender(0, 0, 0, 1, 0) | blender(1, 0, 1, 3, 0) | ForceBlend, cycleType(1) | 2u << 12},
        {1u | 1u << 12 | 1u << 13 | 1u << 8, cycleType(0) | 2u << 12},
        {1u, cycleType(2)},
        {3u | 4u, cycleType(0) | 1u << 16},
        {blender(1, 1, 0, 0, 0), cycleType(1) | 1u << 16},
    };
    const uint32_t flagChoices[] = {0, 8, 0x10 | 8 | 0x20000};
    std::vector<RasterDraw> draws;
    for (uint32_t i = 0; i < 50; i++) {
        const auto& [c0, c1] = combines[i % std::size(combines)];
        const OtherMode& om = otherModes[i % std::size(otherModes)];
        draws.push_back({params(c0, c1, om.omL, om.omH, flagChoices[i % std::size(flagChoices)]), rdpParams(), shadedCorners});
    }
    // Primitive x texel 0, filtered, over memory by its alpha: at pixel
    // (1, 0) the filter meets its diagonal and the alpha lies on a half step
    // of the target, where arithmetic fused or ordered otherwise in one of
    // the programs rounds a step the other way.
    for (const uint32_t flags : {0u, 8u, 0x10u | 8u}) {
        draws.push_back({{0xFF67FFFFu, 0xFC30B261u, 0x00504A44u, 0x00002C0Fu, flags}, rdpParams(), shadedCorners});
    }
    // Every cell drew something of its own: not all of one colour.
    const auto first = drawCells({draws[0], draws[1]}, {ubershaderPipeline(draws[0].params), ubershaderPipeline(draws[1].params)});
    EXPECT_NE(at(first, 0, 0, 0, 0), at(first, 1, 0, 0, 0));
    expectSpecialisedPipelinesDrawAsTheUbershaders(draws);
}

// Every description the test cartridge's whole-game runs (boot, play, the
// arena and the host's run) hand the shader cache, as it receives them:
// combine words, other mode and flags. Front-face culling is left out: it
// is pipeline state, which the ubershaders never set, and the fixture's
// quads face the front (two descriptions that differ only there are one).
TEST_F(RasterProgramsTest, TheGamesDescriptionsDrawInSpecialisedPipelinesWhatTheUbershadersDraw) {
    setUpCache(2, 4);
    const Prism::RenderParams descriptions[] = {
        {0x00000000, 0xFC000000, 0x00504850, 0x00082CAF, 0x0800000A},
        {0x5536FF7F, 0xFC309A61, 0x00504854, 0x00002CAF, 0x0CCF540B},
        {0x882FFFFF, 0xFC119623, 0x00504854, 0x00002CAF, 0x0CCF540B},
        {0xFF2FFFFF, 0xFCFF97FF, 0x00504DD8, 0x00080C00, 0x0CCF540A},
        {0xFF2FFFFF, 0xFCFF97FF, 0x00504DD8, 0x00082C3F, 0x0CCF540A},
        {0xFF33FFFF, 0xFC121824, 0x00504DDC, 0x00002CAF, 0x088E000E},
        {0xFF33FFFF, 0xFC121824, 0x00552078, 0x00080C00, 0x088E000E},
        {0xFF33FFFF, 0xFC121824, 0x00552078, 0x00082C3F, 0x088E000A},
        {0xFF33FFFF, 0xFC121824, 0x00552078, 0x00082C3F, 0x088E000E},
        {0xFF67FFFF, 0xFC30B261, 0x00504A44, 0x00002C0F, 0x04CF540B},
        {0xFF67FFFF, 0xFC30B261, 0x00504A44, 0x00002C0F, 0x0CCF540B},
        {0xFFFCF279, 0xFCFFFFFF, 0x00000000, 0x00202CFF, 0x0003540B},
        {0xFFFCF279, 0xFCFFFFFF, 0x00552230, 0x00080C00, 0x088E0006},
        {0xFFFDF6FB, 0xFCFFFFFF, 0x00504344, 0x00002CFF, 0x0800000B},
        {0xFFFDF6FB, 0xFCFFFFFF, 0x0F0A4004, 0x00000CFF, 0x0800000B},
        {0xFFFE793C, 0xFCFFFFFF, 0x00000000, 0x00202CFF, 0x0001540B},
        {0xFFFE793C, 0xFCFFFFFF, 0x00552230, 0x00082C3F, 0x08000006},
        {0xFFFEFB7D, 0xFCFFFFFF, 0x00504340, 0x00082C3F, 0x0800000B},
        {0xFFFFF3F9, 0xFCFFFFFF, 0x005011C4, 0x00002CFF, 0x0CCF540B},
    };
    std::vector<RasterDraw> draws;
    for (Prism::RenderParams p : descriptions) {
        p.flags &= ~Prism::ShaderDescription::FlagCullFront;
        const auto same = [&p](const RasterDraw& d) { return descriptionOf(d.params).hash() == descriptionOf(p).hash(); };
        if (std::none_of(draws.begin(), draws.end(), same)) draws.push_back({p, rdpParams(), shadedCorners});
    }
    expectSpecialisedPipelinesDrawAsTheUbershaders(draws);
}

class UbershaderSetTest : public prismtest::RasterGpuTest {};

TEST_F(UbershaderSetTest, EveryPipelineExistsForOneAndFourSamples) {
    EXPECT_STREQ(Prism::RasterShaderUber::pixelProgramFor(1), "raster/uber.frag");
    EXPECT_STREQ(Prism::RasterShaderUber::pixelProgramFor(4), "raster/uber_ms.frag");
    for (uint32_t samples : {1u, 4u}) {
        if ((device->getSampleCountsSupported(rhi::RenderFormat::R8G8B8A8_UNORM) & samples) == 0) continue;
        SCOPED_TRACE(samples);
        auto multisampled = makeLibrary(false, samples);
        Prism::RasterShaderUber uber(device.get(), rhi::RenderShaderFormat::SPIRV, prismtest::multisampling(samples),
                                     multisampled.get(), 3);
        uber.waitForPipelineCreation();
        uber.waitForPipelineCreation();
        for (uint32_t i = 0; i < Prism::RasterShaderUber::PipelineCount; i++) EXPECT_NE(uber.pipelines[i], nullptr) << i;
        EXPECT_EQ(uber.pipelineFor(true, false, true), uber.pipelines[5].get());
        EXPECT_NE(uber.ditherNoiseAddPipeline, nullptr);
        EXPECT_NE(uber.ditherNoiseSubtractPipeline, nullptr);
        EXPECT_NE(uber.ditherNoiseDarkenPipeline, nullptr);
        EXPECT_EQ(uber.textureArraySize, Prism::textureArrayCapacityLimit(device->getCapabilities()));
    }
}

class RasterShaderCacheGpuTest : public prismtest::RasterGpuTest {};

// How many of this process's threads carry the name.
long threadsNamed(const std::string& wanted) {
    long count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return count;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        count += name == wanted;
    }
    closedir(tasks);
    return count;
}

// A started thread names itself a moment after it starts, and the kernel
// lists a joined thread in /proc for a moment after the join has returned,
// so a count that must change is read again for up to a second.
long threadsNamedOnceSettled(const std::string& wanted, long expected) {
    long count = threadsNamed(wanted);
    for (int i = 0; i < 100 && count != expected; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = threadsNamed(wanted);
    }
    return count;
}

TEST_F(RasterShaderCacheGpuTest, CompilesInProgressAreStoredAndStoppingEndsAfterOneMore) {
    setUpCache(2, 2);
    EXPECT_EQ(threadsNamedOnceSettled("Prism Shader", 2), 2);
    // A compile taken from the queue is stored before clearPendingQueue returns.
    const Prism::ShaderDescription first{0, 0, 0, cycleType(0), 8};
    cache->submit(first);
    while (cache->queuedDescriptionCount() > 0) std::this_thread::yield();
    cache->clearPendingQueue();
    EXPECT_EQ(cache->specializedShaderCount(), 1u);
    EXPECT_NE(cache->getSpecializedShader(first), nullptr);
    EXPECT_EQ(cache->getSpecializedShader({1, 0, 0, cycleType(0), 8}), nullptr);

    // With a full queue each thread ends after the compile it has begun.
    for (uint32_t i = 1; i <= 12; i++) cache->submit({i, 0, 0, cycleType(0), 8});
    while (cache->queuedDescriptionCount() > 10) std::this_thread::yield();
    cache->stopCompilerThreads();
    EXPECT_LE(cache->specializedShaderCount(), 1u + 2u + 2u);
    EXPECT_EQ(cache->queuedDescriptionCount(), 0u);
    EXPECT_EQ(threadsNamedOnceSettled("Prism Shader", 0), 0);
    cache->clearSpecializedShaders();
    EXPECT_EQ(cache->specializedShaderCount(), 0u);
}

} // namespace
