// Shader descriptions, the pipeline state derived from them, the ubershader
// job distribution and the raster shader cache's bookkeeping, without a
// device.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <xxhash.h>

#include "hostui/recording_kit.h"
#include "prism/framebuffers/target_formats.h"
#include "shaders/raster_shader.h"
#include "shaders/raster_shader_cache.h"
#include "shaders/raster_shader_uber.h"

namespace {

using Prism::RasterShader;
using Prism::ShaderDescription;

// Other-mode fields.
constexpr uint32_t cycleType(uint32_t type) { return type << 20; }
// Single-bit masks and fields of omL, the low other-mode word. cycleType above builds a field of
// omH instead, so the two kinds must go into different members of a description.
constexpr uint32_t ZCompare = 1u << 4, ZUpdate = 1u << 5, ForceBlend = 1u << 14;
// Two-bit field at bits 10 and 11: zMode(3) is 0xC00. Values above 3 would spill into the
// neighbouring bits, since nothing masks them; the same holds for the coverage field at bits 8 and
// 9.
constexpr uint32_t zMode(uint32_t mode) { return mode << 10; }
constexpr uint32_t coverageDestination(uint32_t dest) { return dest << 8; }
// Blender selectors of one cycle: P, A, M, B.
constexpr uint32_t blender(uint32_t cycle, uint32_t p, uint32_t a, uint32_t m, uint32_t b) {
    // Each selector has two bits per cycle, and cycle 1 lies two bits below cycle 0. P of memory
    // is blender(0, 1, 0, 0, 0) = 0x40000000 in cycle 0 and blender(1, 1, 0, 0, 0) = 0x10000000 in
    // cycle 1, so the words of both cycles can be joined with a bitwise or.
    const uint32_t shift = cycle == 0 ? 0 : 2;
    return p << (30 - shift) | a << (26 - shift) | m << (22 - shift) | b << (18 - shift);
}

TEST(ShaderDescriptionText, AllZeroAndLargeWords) {
    // Even zero fields are written out, so the text has the same five assignments for every
    // description here. The flags value alone carries no U suffix.
    EXPECT_EQ(ShaderDescription{}.specConstantsText(),
              "RenderParams rp;rp.omL = 0U;rp.omH = 0U;rp.ccL = 0U;rp.ccH = 0U;rp.flags = 0;");
    // Words are unsigned decimals in the order omL, omH, ccL, ccH, flags.
    const ShaderDescription d{1, 2, 3, 0xFFFFFFFFu, 0x80000008u};
    // The initialiser runs ccL, ccH, omL, omH, flags, while the text puts the other modes first:
    // the third value, 3, is printed first. Flags of 0x80000008 come out as 2147483656, so a set
    // top bit must not turn the number negative.
    EXPECT_EQ(d.specConstantsText(),
              "RenderParams rp;rp.omL = 3U;rp.omH = 4294967295U;rp.ccL = 1U;rp.ccH = 2U;rp.flags = 2147483656;");
}

TEST(ShaderDescriptionHash, IsXXH3OfTheTwentyBytes) {
    const ShaderDescription d{0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u, 0x12345678u};
    // The five words in member order, each with its lowest byte first: 0x11223344 becomes 44 33 22
    // 11. This pins the hash to the in-memory layout on a little-endian host, so reordering
    // members or adding padding changes it.
    const uint8_t bytes[20] = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0xCC, 0xBB,
                               0xAA, 0x99, 0x00, 0xFF, 0xEE, 0xDD, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(d.hash(), XXH3_64bits(bytes, sizeof(bytes)));
    // Every word takes part.
    for (int word = 0; word < 5; word++) {
        ShaderDescription changed = d;
        // Flips only the top bit of one word, on a fresh copy each round, so a hash that skipped a
        // word or cut it short would show up. The cast relies on the description being five
        // adjacent 32-bit words.
        reinterpret_cast<uint32_t*>(&changed)[word] ^= 1u << 31;
        EXPECT_NE(changed.hash(), d.hash()) << word;
    }
}

// Four empty lines that close the preamble, after the line break of its last brace.
const std::string preambleEnd = "\r\n\r\n\r\n\r\n";

TEST(ShaderDescriptionHLSL, SharedPreamble) {
    const auto texts = RasterShader::generateHLSL({});
    // The preamble is the first 976 bytes of both texts and does not depend on the stage. The
    // golden test below cuts at the same offset, so a change in the preamble's length has to be
    // made in both tests.
    const std::string preamble = texts.vertex.substr(0, 976);
    EXPECT_EQ(texts.pixel.substr(0, 976), preamble);
    EXPECT_EQ(std::count(preamble.begin(), preamble.end(), '\n'), 313);
    EXPECT_TRUE(preamble.ends_with("    };\r\n" + preambleEnd));
    std::vector<std::string> lines;
    // Splits at CRLF only. The preamble ends with one, so the last step puts start exactly at the
    // size and the loop ends. Getting as many lines as there are newline characters also shows
    // that no line ends in a bare newline.
    for (size_t start = 0; start < preamble.size();) {
        const size_t end = preamble.find("\r\n", start);
        lines.push_back(preamble.substr(start, end - start));
        start = end + 2;
    }
    // An assertion that stops the test, because the checks below index lines up to 307.
    ASSERT_EQ(lines.size(), 313u);
    EXPECT_EQ(lines[10], "#pragma once");
    EXPECT_EQ(lines[17], "#pragma once");
    EXPECT_EQ(lines[282], "uint select_uint(bool cond, uint val1, uint val2) {");
    EXPECT_EQ(lines[286], "int select_int(bool cond, int val1, int val2) {");
    EXPECT_EQ(lines[299], "    typedef uint RenderFlags;");
    EXPECT_EQ(lines[307], "        RenderFlags flags;");
    // The stage's own text starts directly after the preamble, with the 32 characters of the
    // accessor's opening.
    EXPECT_EQ(texts.vertex.substr(976, 32), "RenderParams getRenderParams() {");
}

TEST(ShaderDescriptionHLSL, GoldenTextsWithAndWithoutFlatColour) {
    // Stops right before the flags value, the only part of the accessor that differs between the
    // two descriptions. The expected texts go on with "0;; return rp; }" or "8;; return rp; }":
    // the first semicolon ends the constants' text, the second follows it in the accessor.
    const std::string accessor =
        "RenderParams getRenderParams() {RenderParams rp;rp.omL = 3U;rp.omH = 4U;rp.ccL = 1U;rp.ccH = 2U;rp.flags = ";
    // The vertex text is cut into pieces around the flat colour: this one ends where the optional
    // COLOR1 output goes, and the next resumes with the light outputs.
    const std::string vsDecl =
        "void RasterVS(const RenderParams, in float4, in float2, in float4, in float4, in float4, in float4, out "
        "float4, out float2, out float4, out float4, out float4, out float4, out float4, out float2);[shader(\"vertex\")]"
        "void VSMain(   in float4 iPosition : POSITION,   in float2 iUV : TEXCOORD,   in float4 iColor : COLOR,   in "
        "float4 iLightPos : TEXCOORD1,   in float4 iLightBase : TEXCOORD2,   in float4 iLightNorm : TEXCOORD3,   out "
        "float4 oPosition : SV_POSITION,   out float2 oUV : TEXCOORD,   out float4 oSmoothColor : COLOR0";
    const std::string vsOutputs = ", out float4 oLightPos : TEXCOORD1, out float4 oLightBase : TEXCOORD2, out float4 "
                                  "oLightNorm : TEXCOORD3, nointerpolation out float2 oLightInfo : TEXCOORD4) {";
    // The call passes oFlatColor in both variants, so the name has to exist either as an output or
    // as a local variable.
    const std::string vsCall = "   RasterVS(getRenderParams(), iPosition, iUV, iColor, iLightPos, iLightBase, "
                               "iLightNorm, oPosition, oUV, oSmoothColor, oFlatColor, oLightPos, oLightBase, "
                               "oLightNorm, oLightInfo);}";
    // The pixel text is split in the same way, before the optional flat colour input.
    const std::string psDecl =
        "bool RasterPS(const RenderParams, float4, float2, float4, float4, float4, float4, float4, float2, bool, out "
        "float4, out float4);[shader(\"pixel\")]void PSMain(  in float4 vertexPosition : SV_POSITION, in float2 "
        "vertexUV : TEXCOORD, in float4 vertexSmoothColor : COLOR0";
    const std::string psInputs = ", in float4 lightPos : TEXCOORD1, in float4 lightBase : TEXCOORD2, in float4 "
                                 "lightNorm : TEXCOORD3, nointerpolation in float2 lightInfo : TEXCOORD4, out float4 "
                                 "pixelColor : SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {";
    // RasterPS returns false for a pixel to drop, and the wrapper then discards before writing
    // either target. The second target's value is the blend factor for pipelines that blend with
    // memory.
    const std::string psBody = "   float4 resultColor;   float4 resultAlpha;   if (!RasterPS(getRenderParams(), "
                               "vertexPosition, vertexUV, vertexSmoothColor, vertexFlatColor, lightPos, lightBase, "
                               "lightNorm, lightInfo, false, resultColor, resultAlpha)) discard;   pixelColor = "
                               "resultColor;   pixelAlpha = resultAlpha;}";

    // Without flag 8 the flat colour travels between the stages as COLOR1, and the pixel input is
    // marked nointerpolation so that the triangle keeps one vertex's value.
    const auto flat = RasterShader::generateHLSL({1, 2, 3, 4, 0});
    EXPECT_EQ(flat.vertex.substr(976), accessor + "0;; return rp; }" + vsDecl + ", out float4 oFlatColor : COLOR1" +
                                           vsOutputs + vsCall);
    EXPECT_EQ(flat.pixel.substr(976), accessor + "0;; return rp; }" + psDecl +
                                          ", nointerpolation in float4 vertexFlatColor : COLOR1" + psInputs + psBody);

    // With flag 8 no COLOR1 passes between the stages: the vertex program writes the flat colour
    // to a local that goes nowhere, and the pixel program uses the smooth colour in its place.
    // Both stages must switch together, or their interfaces no longer match.
    const auto smooth = RasterShader::generateHLSL({1, 2, 3, 4, 8});
    EXPECT_EQ(smooth.vertex.substr(976),
              accessor + "8;; return rp; }" + vsDecl + vsOutputs + " float4 oFlatColor;" + vsCall);
    EXPECT_EQ(smooth.pixel.substr(976), accessor + "8;; return rp; }" + psDecl + psInputs +
                                            "float4 vertexFlatColor = vertexSmoothColor;" + psBody);
}

struct StateRow {
    const char* name;
    ShaderDescription description;
    // Expected state, filled by position in the rows below, so the order here must stay that of
    // the row values.
    bool alphaBlend, culling, disableDepthClip, zCmp, zUpd, cvgAdd, usesHDR;
};

TEST(RasterPipelineStateTest, FixedFunctionStateFollowsTheDescription) {
    // P selects memory with a weight other than zero, so this word asks for blending by itself.
    // The copy and fill rows use it to show that the cycle type overrides the request.
    const uint32_t memoryBlend = blender(0, 1, 0, 0, 0) | ForceBlend;
    // Depth mode 3 removes the test but keeps the write: ZCompare, ZUpdate and zMode(3) give omL
    // 0xC30, with zCmp false and zUpd true. Coverage destinations 1 and 3 turn on cvgAdd while 0
    // and 2 do not, and copy and fill modes leave that choice alone.
    const StateRow rows[] = {
        {"plain one-cycle", {0, 0, 0, cycleType(0), 0}, false, false, false, false, false, false, false},
        {"z compare and update", {0, 0, ZCompare | ZUpdate, 0, 0}, false, false, false, true, true, false, false},
        {"decal: no test, still writes", {0, 0, ZCompare | ZUpdate | zMode(3), 0, 0}, false, false, false, false, true,
         false, false},
        {"z mode 2 keeps the test", {0, 0, ZCompare | zMode(2), 0, 0}, false, false, false, true, false, false, false},
        {"coverage wrap", {0, 0, coverageDestination(1), 0, 0}, false, false, false, false, false, true, false},
        {"coverage full", {0, 0, coverageDestination(2), 0, 0}, false, false, false, false, false, false, false},
        {"coverage save", {0, 0, coverageDestination(3), 0, 0}, false, false, false, false, false, true, false},
        {"flags: clip, cull, HDR", {0, 0, 0, 0, 0x20000006u}, false, true, true, false, false, false, true},
        {"copy mode drops blend, cull and depth", {0, 0, ZCompare | ZUpdate | memoryBlend | coverageDestination(3),
                                                   cycleType(2), 0x20000006u},
         false, false, true, false, false, true, true},
        // A fill-mode triangle writes its fill colour with neither blend nor
        // depth, but its faces cull as every cycle type's do (the culling is
        // the geometry's).
        {"fill mode culls but drops blend and depth",
         {0, 0, ZCompare | ZUpdate | memoryBlend | coverageDestination(1), cycleType(3), 0x20000006u}, false, true,
         true, false, false, true, true},
        {"memory blend", {0, 0, memoryBlend, 0, 0}, true, false, false, false, false, false, false},
    };
    for (const StateRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Derives the state from the words alone; no device or loaded program is involved.
        const auto c = RasterShader::pipelineStateFor(row.description, {});
        EXPECT_EQ(c.alphaBlend, row.alphaBlend);
        EXPECT_EQ(c.culling, row.culling);
        EXPECT_EQ(c.disableDepthClip, row.disableDepthClip);
        EXPECT_EQ(c.zCmp, row.zCmp);
        EXPECT_EQ(c.zUpd, row.zUpd);
        EXPECT_EQ(c.cvgAdd, row.cvgAdd);
        EXPECT_EQ(c.usesHDR, row.usesHDR);
        // The derived state carries no specialisation constants, whatever words the description
        // holds.
        EXPECT_TRUE(c.specConstants.empty());
    }
}

// Keeps the description of the last graphics pipeline asked for.
struct PipelineDescDevice : hostui::test::RecordingDevice {
    using RecordingDevice::RecordingDevice;
    // Overwritten by each creation, so it has to be read before the next pipeline is made.
    rhi::RenderGraphicsPipelineDesc last;
    std::unique_ptr<rhi::RenderPipeline> createGraphicsPipeline(const rhi::RenderGraphicsPipelineDesc& desc) override {
        // Copied before the call is passed on, so the checks can read the description after the
        // caller's own has gone. The base class still supplies the pipeline that is returned.
        last = desc;
        return RecordingDevice::createGraphicsPipeline(desc);
    }
};

// The kit state each pipeline field becomes: depth function, test and
// write, clipping, culling, the target's format, and blending (the second
// pixel output as the factor; coverage adds alpha and keeps the colour
// factors).
TEST(RasterPipelineStateTest, CreatedPipelinesCarryTheirFixedFunctionState) {
    using B = rhi::RenderBlend;
    using Cmp = rhi::RenderComparisonFunction;
    // Declared before the device that is built on it, so it is also destroyed after it.
    hostui::test::KitLog log;
    PipelineDescDevice device(log, 1);
    // The seven flags after the name are the inputs; everything from depthFunction on is the
    // expected result. Depth is enabled if either the test or the write is on: a write alone needs
    // the ALWAYS function with depth enabled. Blending is likewise enabled by memory blending or
    // by coverage alone.
    const struct {
        const char* name;
        bool alphaBlend, culling, disableDepthClip, zCmp, zUpd, cvgAdd, usesHDR;
        Cmp depthFunction;
        bool depthEnabled, blendEnabled;
        B srcBlend, dstBlend, dstBlendAlpha;
        rhi::RenderCullMode cull;
    } rows[] = {
        {"nothing", false, false, false, false, false, false, false, Cmp::ALWAYS, false, false, B::ONE, B::ZERO, B::ZERO,
         rhi::RenderCullMode::NONE},
        {"depth test only", false, false, false, true, false, false, false, Cmp::LESS, true, false, B::ONE, B::ZERO,
         B::ZERO, rhi::RenderCullMode::NONE},
        {"depth write only", false, false, true, false, true, false, false, Cmp::ALWAYS, true, false, B::ONE, B::ZERO,
         B::ZERO, rhi::RenderCullMode::NONE},
        {"memory blend, culled, high precision", true, true, false, false, false, false, true, Cmp::ALWAYS, false, true,
         B::SRC1_COLOR, B::INV_SRC1_COLOR, B::ZERO, rhi::RenderCullMode::FRONT},
        {"coverage alone", false, false, false, false, false, true, false, Cmp::ALWAYS, false, true, B::ONE, B::ZERO,
         B::ONE, rhi::RenderCullMode::NONE},
        {"memory blend with coverage", true, false, false, false, false, true, false, Cmp::ALWAYS, false, true,
         B::SRC1_COLOR, B::INV_SRC1_COLOR, B::ONE, rhi::RenderCullMode::NONE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new object for each row, so no flag carries over from the row before.
        RasterShader::PipelineCreation c;
        c.device = &device;
        c.alphaBlend = row.alphaBlend;
        c.culling = row.culling;
        c.disableDepthClip = row.disableDepthClip;
        c.zCmp = row.zCmp;
        c.zUpd = row.zUpd;
        c.cvgAdd = row.cvgAdd;
        c.usesHDR = row.usesHDR;
        // Stops the test on failure, since device.last would otherwise still describe the previous
        // row's pipeline. The pipeline itself is released at once; only its description matters.
        ASSERT_NE(RasterShader::createPipeline(c), nullptr);
        const rhi::RenderGraphicsPipelineDesc& d = device.last;
        EXPECT_EQ(d.depthFunction, row.depthFunction);
        EXPECT_EQ(d.depthEnabled, row.depthEnabled);
        // Depth writing follows zUpd alone, so the row with only the test must have depth enabled
        // but not written.
        EXPECT_EQ(d.depthWriteEnabled, row.zUpd);
        EXPECT_EQ(d.depthClipEnabled, !row.disableDepthClip);
        EXPECT_EQ(d.depthTargetFormat, Prism::depthTargetFormat());
        EXPECT_EQ(d.cullMode, row.cull);
        EXPECT_EQ(d.primitiveTopology, rhi::RenderPrimitiveTopology::TRIANGLE_LIST);
        ASSERT_EQ(d.renderTargetCount, 1u);
        EXPECT_EQ(d.renderTargetFormat[0], Prism::colorTargetFormat(row.usesHDR));
        const rhi::RenderBlendDesc& blend = d.renderTargetBlend[0];
        EXPECT_EQ(blend.blendEnabled, row.blendEnabled);
        EXPECT_EQ(blend.srcBlend, row.srcBlend);
        EXPECT_EQ(blend.dstBlend, row.dstBlend);
        EXPECT_EQ(blend.blendOp, rhi::RenderBlendOperation::ADD);
        // Source alpha is taken whole in every row. With coverage the destination factor is also
        // ONE and alpha adds up; otherwise it is ZERO and alpha is replaced. Coverage alone keeps
        // ONE and ZERO for colour, which still overwrites it.
        EXPECT_EQ(blend.srcBlendAlpha, B::ONE);
        EXPECT_EQ(blend.dstBlendAlpha, row.dstBlendAlpha);
        EXPECT_EQ(blend.renderTargetWriteMask, rhi::RenderColorWriteEnable::ALL);
        EXPECT_EQ(d.inputElements.size(), 6u);
        EXPECT_EQ(d.inputSlots.size(), 6u);
    }
}

TEST(RasterPipelineStateTest, HardwareBlendingRule) {
    struct Row {
        const char* name;
        uint32_t omL;
        uint32_t cycle;
        bool blends;
    };
    // Without force blend the last cycle passes P through unweighted, so memory counts only as P,
    // even with A zero (selector 3). With force blend memory counts as P unless A is zero, and as
    // M unless B is zero (selector 3). In two-cycle mode cycle 0 blends whether or not the bit is
    // set; only cycle 1 obeys it.
    const Row rows[] = {
        {"one-cycle, P memory, A zero, no force blend", blender(0, 1, 3, 0, 0), 0, true},
        {"one-cycle, M memory only, no force blend", blender(0, 0, 0, 1, 0), 0, false},
        {"one-cycle, M memory with force blend", blender(0, 0, 0, 1, 0) | ForceBlend, 0, true},
        {"one-cycle, M memory but B zero", blender(0, 0, 0, 1, 3) | ForceBlend, 0, false},
        {"one-cycle, P memory but A zero, force blend", blender(0, 1, 3, 0, 0) | ForceBlend, 0, false},
        {"one-cycle ignores cycle 1", blender(1, 1, 0, 1, 0) | ForceBlend, 0, false},
        {"two-cycle, P of cycle 1 memory", blender(1, 1, 3, 0, 0), 1, true},
        {"two-cycle, cycle 0 reads memory without force blend", blender(0, 0, 0, 1, 0), 1, true},
        {"two-cycle, M of cycle 1 without force blend", blender(1, 0, 0, 1, 0), 1, false},
        {"two-cycle, M of cycle 1 with force blend", blender(1, 0, 0, 1, 0) | ForceBlend, 1, true},
        {"two-cycle, nothing reads memory", blender(0, 2, 0, 3, 0) | blender(1, 0, 0, 2, 0) | ForceBlend, 1, false},
        {"copy never blends", blender(0, 1, 0, 1, 0) | ForceBlend, 2, false},
        {"fill never blends", blender(0, 1, 0, 1, 0) | ForceBlend, 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rule takes both other-mode words as one 64-bit value with omH on top. The cast must
        // come before the shift, because shifting a 32-bit value by 32 is undefined.
        EXPECT_EQ(RasterShader::usesHardwareBlending(uint64_t(cycleType(row.cycle)) << 32 | row.omL), row.blends);
    }
    // The same word read with the last argument false and then true: P is memory and A is zero, so
    // memory shows when P passes through alone and vanishes once A weights it. The third check
    // asks about cycle 0, whose selectors are all zero although cycle 1 reads memory.
    EXPECT_TRUE(RasterShader::cycleReadsMemoryColor(blender(1, 1, 3, 0, 0), 1, false));
    EXPECT_FALSE(RasterShader::cycleReadsMemoryColor(blender(1, 1, 3, 0, 0), 1, true));
    EXPECT_FALSE(RasterShader::cycleReadsMemoryColor(blender(1, 1, 0, 0, 0), 0, false));
}

TEST(RasterPipelineStateTest, ModuleSlotsAndVertexLayout) {
    // The first slot follows flag 8 alone: 0 with it, 1 without. The second depends on the flag
    // and on whether there is more than one sample: 2 or 3 with the flag, 8 or 9 without. Two and
    // four samples both take the multisampled one.
    EXPECT_EQ(RasterShader::moduleSlotsFor({0, 0, 0, 0, 8}, 1), (std::array<uint32_t, 2>{0, 2}));
    EXPECT_EQ(RasterShader::moduleSlotsFor({0, 0, 0, 0, 8}, 4), (std::array<uint32_t, 2>{0, 3}));
    EXPECT_EQ(RasterShader::moduleSlotsFor({0, 0, 0, 0, 0}, 1), (std::array<uint32_t, 2>{1, 8}));
    EXPECT_EQ(RasterShader::moduleSlotsFor({0, 0, 0, 0, 0}, 2), (std::array<uint32_t, 2>{1, 9}));
    // One buffer per attribute, in the order of the vertex program's inputs: position, texture
    // coordinate, colour, then three light vectors. Only the texture coordinate has two floats,
    // hence 8 bytes among the 16s.
    const uint32_t strides[6] = {16, 8, 16, 16, 16, 16};
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(RasterShader::inputSlots()[i].stride, strides[i]);
        EXPECT_EQ(RasterShader::inputElements()[i].location, i);
        EXPECT_EQ(RasterShader::inputElements()[i].slotIndex, i);
    }
    EXPECT_EQ(RasterShader::inputElements()[1].format, rhi::RenderFormat::R32G32_FLOAT);
    EXPECT_STREQ(RasterShader::inputElements()[5].semanticName, "TEXCOORD");
    // Semantic name and index must match the generated HLSL, where the sixth input, iLightNorm, is
    // TEXCOORD3.
    EXPECT_EQ(RasterShader::inputElements()[5].semanticIndex, 3u);
}

TEST(RasterPipelineStateTest, ProgramsNotBuiltFromLoadedSpirvAreRefused) {
    try {
        // The device and the library are null, so the refusal has to come before either is used.
        // The line after it runs only if nothing was thrown.
        Prism::RasterShaderUber uber(nullptr, rhi::RenderShaderFormat::DXIL, {}, nullptr, 1);
        ADD_FAILURE() << "ubershaders built";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the raster ubershaders are built from SPIR-V only");
    }
    const Prism::RasterSpirvModules empty;
    struct Case {
        rhi::RenderShaderFormat format;
        const char* message;
    };
    // Both cases get the same empty module set, yet the first reports the format: the format is
    // checked before the modules are looked up.
    const Case cases[] = {
        {rhi::RenderShaderFormat::DXIL, "specialised raster shaders are built from SPIR-V only"},
        {rhi::RenderShaderFormat::SPIRV, "no vertex program is loaded for raster shaders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            RasterShader shader(nullptr, {}, nullptr, c.format, {}, nullptr, empty, 1);
            ADD_FAILURE() << "built";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(RasterPipelineStateTest, Multisampling) {
    using Positions = std::vector<std::pair<int, int>>;
    struct Row {
        uint32_t asked;
        bool supported;
        uint32_t count;
        bool custom;
        Positions positions;
    };
    // An unsupported request falls back to one sample without custom positions, and a single
    // sample has none either. Sixteen samples keep the custom flag, but every stored position is
    // expected to be zero.
    const Row rows[] = {
        {4, false, 1, false, {}},
        {1, true, 1, false, {}},
        {2, true, 2, true, {{2, 2}, {6, 6}}},
        {4, true, 4, true, {{3, 1}, {7, 3}, {1, 5}, {5, 7}}},
        {8, true, 8, true, {{4, 2}, {3, 5}, {6, 4}, {2, 1}, {1, 6}, {0, 3}, {5, 7}, {7, 0}}},
        {16, true, 16, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.asked << (row.supported ? " with" : " without") << " positions");
        const rhi::RenderMultisampling ms = Prism::makeMultisampling(row.asked, row.supported);
        EXPECT_EQ(ms.sampleCount, row.count);
        EXPECT_EQ(ms.sampleLocationsEnabled, row.custom);
        // Checks the whole array, not just the first sampleCount entries: unused positions must
        // stay at zero.
        for (uint32_t i = 0; i < rhi::RenderMultisampling::MaxLocations; i++) {
            const auto expected = i < row.positions.size() ? row.positions[i] : std::pair<int, int>{0, 0};
            EXPECT_EQ(std::make_pair(int(ms.sampleLocations[i].x), int(ms.sampleLocations[i].y)), expected) << i;
        }
    }
}

TEST(UbershaderJobs, PipelineIndicesAndThreadDistribution) {
    // The three flags form a binary number. The middle one is worth 2 and the outer two are worth
    // 1 and 4 between them, which gives eight pipelines, 0 to 7.
    EXPECT_EQ(Prism::RasterShaderUber::pipelineIndex(true, false, true), 5u);
    EXPECT_EQ(Prism::RasterShaderUber::pipelineIndex(false, true, false), 2u);
    using Lists = std::vector<std::vector<uint32_t>>;
    // Jobs are dealt out in turn: with three threads, thread 0 gets 0, 3 and 6. With more threads
    // than the eight pipelines there are only eight lists, so no thread is started without work.
    EXPECT_EQ(Prism::RasterShaderUber::jobDistribution(3), (Lists{{0, 3, 6}, {1, 4, 7}, {2, 5}}));
    EXPECT_EQ(Prism::RasterShaderUber::jobDistribution(1), (Lists{{0, 1, 2, 3, 4, 5, 6, 7}}));
    EXPECT_EQ(Prism::RasterShaderUber::jobDistribution(12), (Lists{{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}}));
}

TEST(RasterShaderCacheThreads, CountsFromHardwareThreads) {
    using Prism::RasterShaderCache;
    struct Row {
        uint32_t hardware, compile, ubershader;
    };
    // Compile threads are half the hardware threads and ubershader threads are two fewer than
    // them, each at least one: 8 gives 4 and 6, 3 gives 1 and 1. Zero, which the standard library
    // may report when the count is unknown, must not wrap around in the subtraction.
    for (const Row& row : {Row{0, 1, 1}, Row{1, 1, 1}, Row{2, 1, 1}, Row{3, 1, 1}, Row{8, 4, 6}, Row{16, 8, 14}}) {
        const auto counts = RasterShaderCache::threadCountsFor(row.hardware);
        EXPECT_EQ(counts.compile, row.compile) << row.hardware;
        EXPECT_EQ(counts.ubershader, row.ubershader) << row.hardware;
    }
}

// Waits until every queued description was taken and its compile ended.
void drain(Prism::RasterShaderCache& cache) {
    while (cache.queuedDescriptionCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // An empty queue only shows that the threads have taken the descriptions; this call also waits
    // for compiles still running. Calling it without the loop first would drop descriptions that
    // no thread had taken yet.
    cache.clearPendingQueue();
}

// Without a set-up device every compile fails: nothing is stored, and the
// threads go on serving the queue, so the failures count the compiles.
TEST(RasterShaderCacheQueue, SubmissionsQueueOncePerDescription) {
    // Starts before the cache exists, so that messages from its threads are caught from the
    // beginning.
    testing::internal::CaptureStderr();
    Prism::RasterShaderCache cache(2, 1);
    EXPECT_EQ(cache.specializedShaderCount(), 0u);
    // The two differ only in flags, which is enough to make them separate descriptions.
    const ShaderDescription a{1, 2, 3, 4, 5}, b{1, 2, 3, 4, 6};
    cache.submit(a);
    cache.submit(a);
    drain(cache);
    // Two submissions of one description gave one compile.
    EXPECT_EQ(cache.failedCompileCount(), 1u);
    cache.submit(b);
    cache.submit(a);
    drain(cache);
    // Only b was compiled. A description that failed is remembered and not tried again, so the
    // second drain adds one failure, not two.
    EXPECT_EQ(cache.failedCompileCount(), 2u);
    EXPECT_EQ(cache.getSpecializedShader(a), nullptr);
    // Clearing also forgets which descriptions were submitted, so a is compiled once more and the
    // count goes from 2 to 3.
    cache.clearSpecializedShaders();
    cache.submit(a);
    drain(cache);
    EXPECT_EQ(cache.failedCompileCount(), 3u);
    EXPECT_EQ(cache.specializedShaderCount(), 0u);
    // Ends the capture and returns everything written since it began.
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Prism Shader: no specialised shader for description"), std::string::npos) << errors;
}

TEST(RasterShaderCacheQueue, ClearingAnIdleQueueReturnsAndStoppedThreadsDropTheQueue) {
    Prism::RasterShaderCache cache(3, 1);
    // Nothing is queued or compiling, so this must return at once instead of waiting for a thread
    // to report.
    cache.clearPendingQueue();
    cache.stopCompilerThreads();
    // With the threads stopped the description is still accepted but stays in the queue. drain
    // must not be used here: its loop would wait forever for the queue to empty.
    cache.submit({});
    EXPECT_EQ(cache.queuedDescriptionCount(), 1u);
    // Drops the entry without compiling it, which is why the failure count below stays at zero.
    cache.clearPendingQueue();
    EXPECT_EQ(cache.queuedDescriptionCount(), 0u);
    EXPECT_EQ(cache.failedCompileCount(), 0u);
}

} // namespace
