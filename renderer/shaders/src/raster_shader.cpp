/*
 * Builds one graphics pipeline for one exact set of render modes. The constructor picks a vertex
 * and a pixel module by shading and sample count, writes the description's five words into
 * per-thread scratch, specialises both modules with them and hands the resulting bytes to the
 * device. Fixed-function state is derived from the same words by pipelineStateFor and turned into
 * a pipeline by createPipeline, which the ubershader set calls too. The modules must have been
 * filled by loadSpirvModules beforehand. A refusal at any of these steps throws, so a constructed
 * object holds a pipeline. generateHLSL stands apart and only writes shader source text.
 */
#include "shaders/raster_shader.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <stdexcept>

#ifndef NDEBUG
#include <spirv-tools/libspirv.hpp>
#endif

#include "prism/framebuffers/target_formats.h"
#include "shaders/embedded_spirv.h"
#include "shaders/spirv_specializer.h"

namespace Prism {

namespace {

// Fields of the other-mode words.
uint32_t cycleTypeOf(uint32_t omH) { return (omH >> 20) & 3u; }
// The two-bit field can also hold 3, which has no name here; pipelineStateFor catches it by
// testing for CycleCopy or above.
constexpr uint32_t CycleOne = 0, CycleTwo = 1, CycleCopy = 2;
constexpr uint32_t ZCompare = 1u << 4, ZUpdate = 1u << 5, ForceBlend = 1u << 14;
// Bits 10 and 11: a word of 0xC00 gives 3, the one mode for which pipelineStateFor leaves the
// depth comparison off.
uint32_t zModeOf(uint32_t omL) { return (omL >> 10) & 3u; }
uint32_t coverageDestinationOf(uint32_t omL) { return (omL >> 8) & 3u; }

// What one "Prism Shader" thread writes while specialising: created on
// first use, its buffers keep their capacity.
struct SpecializationScratch {
    // Entry i carries specialization id i and already has its one word, because the constructor
    // writes constants[id].values[0] without resizing.
    std::vector<SpecConstantValue> constants{{0, {0}}, {1, {0}}, {2, {0}}, {3, {0}}, {4, {0}}};
    std::vector<uint8_t> vertexOutput;
    std::vector<uint8_t> pixelOutput;
};
// One instance per thread lets several threads specialise at once without a lock. Its contents
// last only until the same thread builds its next shader.
thread_local SpecializationScratch specializationScratch;

#ifndef NDEBUG
// Debug builds check every specialised program before the device sees it.
void validateSpecialized(const std::vector<uint8_t>& bytes, const char* stage) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
    std::string messages;
    // The messages are gathered rather than printed, so that the exception below can carry them.
    tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* text) {
        messages += text;
        messages += '\n';
    });
    spvtools::ValidatorOptions options;
    options.SetScalarBlockLayout(true);
    // Validate counts 32-bit words, hence the division of the byte size by four.
    if (!tools.Validate(reinterpret_cast<const uint32_t*>(bytes.data()), bytes.size() / 4, options))
        throw std::runtime_error(std::string("specialised ") + stage + " program is not valid SPIR-V: " + messages);
}
#endif

// Takes the constants from this thread's scratch, so the caller must have filled them on the same
// thread first. `stage` only words the error messages.
void specializeInto(const SpirvModule& module, std::vector<uint8_t>& output, const char* stage) {
    SpecializationScratch& s = specializationScratch;
    // A module that was cleared or never parsed has no instructions; stopping here names the stage
    // that lacks its program.
    if (module.instructions.empty())
        throw std::runtime_error(std::string("no ") + stage + " program is loaded for raster shaders");
    if (!SpirvSpecializer::specialize(module, s.constants.data(), uint32_t(s.constants.size()), output, true))
        throw std::runtime_error(std::string("the ") + stage + " program could not be specialised");
#ifndef NDEBUG
    validateSpecialized(output, stage);
#endif
}

// Pairs of line number and text for the lines of the preamble that are not blank. hlslPreamble
// walks the table once, so the numbers must ascend and stay within 1 to 313; an entry out of order
// would block all those after it.
const char* const preambleLines[][2] = {
    {"11", "#pragma once"},
    {"18", "#pragma once"},
    {"283", "uint select_uint(bool cond, uint val1, uint val2) {"},
    {"284", "    return select(cond, val1, val2);"},
    {"285", "}"},
    {"287", "int select_int(bool cond, int val1, int val2) {"},
    {"288", "    return select(cond, val1, val2);"},
    {"289", "}"},
    {"300", "    typedef uint RenderFlags;"},
    {"303", "    struct RenderParams {"},
    {"304", "        uint ccL;"},
    {"305", "        uint ccH;"},
    {"306", "        uint omL;"},
    {"307", "        uint omH;"},
    {"308", "        RenderFlags flags;"},
    {"309", "    };"},
};

// The shared text both entry texts start with: 313 lines ended by CR LF.
const std::string& hlslPreamble() {
    // Built on the first call and shared afterwards; the language makes this initialisation happen
    // once even when threads race to it.
    static const std::string text = [] {
        std::string out;
        size_t next = 0;
        for (int line = 1; line <= 313; line++) {
            if (next < std::size(preambleLines) && std::stoi(preambleLines[next][0]) == line) out += preambleLines[next++][1];
            out += "\r\n";
        }
        return out;
    }();
    return text;
}

} // namespace

// Slot numbers have a gap between 3 and 8 and must agree with those moduleSlotsFor returns. A slot
// returned there but absent here would never be loaded, and specializeInto would refuse it.
const std::array<RasterShader::ModuleSlot, 6> RasterShader::spirvModuleSlots = {{
    {0, "raster/specialized_smooth.vert"},
    {1, "raster/specialized.vert"},
    {2, "raster/specialized_smooth.frag"},
    {3, "raster/specialized_smooth_ms.frag"},
    {8, "raster/specialized.frag"},
    {9, "raster/specialized_ms.frag"},
}};

// Tells whether one blender cycle takes the colour already in the target as an input. Each
// selector is two bits wide, and cycle 1 keeps its selectors two bits below those of cycle 0: the
// first is at bits 30-31 for cycle 0 and at bits 28-29 for cycle 1.
bool RasterShader::cycleReadsMemoryColor(uint32_t omL, uint32_t cycle, bool forceBlend) {
    const uint32_t shift = cycle == 0 ? 0 : 2;
    const bool pMemory = ((omL >> (30 - shift)) & 3u) == 1;
    // Without force blend only the first selector counts; the other three are not looked at.
    if (!forceBlend) return pMemory;
    const bool aZero = ((omL >> (26 - shift)) & 3u) == 3;
    const bool mMemory = ((omL >> (22 - shift)) & 3u) == 1;
    const bool bZero = ((omL >> (18 - shift)) & 3u) == 3;
    // A memory input whose factor is zero contributes nothing, so it does not count. With force
    // blend, omL 0x00404000 has the third selector at 1 and the fourth at 0, which gives true;
    // setting bits 18 and 19 as well makes the fourth 3 and the result false.
    return (pMemory && !aZero) || (mMemory && !bZero);
}

// Expects omH in the upper 32 bits and omL in the lower, as pipelineStateFor packs them.
bool RasterShader::usesHardwareBlending(uint64_t otherMode) {
    const uint32_t omL = uint32_t(otherMode);
    const uint32_t omH = uint32_t(otherMode >> 32);
    const bool forceBlend = (omL & ForceBlend) != 0;
    switch (cycleTypeOf(omH)) {
    case CycleOne: return cycleReadsMemoryColor(omL, 0, forceBlend);
    // The first of two cycles is judged by the force-blend rule whatever the flag says. With omL
    // 0x4C000000 its first selector is memory but its factor is zero, so two-cycle mode needs no
    // blending, while one-cycle mode with the same word does.
    case CycleTwo: return cycleReadsMemoryColor(omL, 1, forceBlend) || cycleReadsMemoryColor(omL, 0, true);
    default: return false;
    }
}

RasterShader::PipelineCreation RasterShader::pipelineStateFor(const ShaderDescription& description,
                                                              const rhi::RenderMultisampling& multisampling) {
    // Copies and fill-mode triangles write their pixels as they are, with
    // neither blending nor depth. Culling is the geometry's: a fill-mode
    // triangle's faces cull as any other's; copies never cull.
    const uint32_t cycle = cycleTypeOf(description.omH);
    const bool writesAsIs = cycle >= CycleCopy;
    // Only the state that follows from the description is set here; the caller still has to add
    // the device, layout, shaders and specialization constants before createPipeline.
    PipelineCreation c;
    c.alphaBlend = !writesAsIs && usesHardwareBlending(uint64_t(description.omH) << 32 | description.omL);
    c.culling = cycle != CycleCopy && (description.flags & ShaderDescription::FlagCullFront) != 0;
    c.disableDepthClip = (description.flags & ShaderDescription::FlagNoDepthClip) != 0;
    // Mode 3 drops the comparison even when its bit is set: omL 0xC10 gives zCmp false, 0x810
    // gives true.
    c.zCmp = !writesAsIs && (description.omL & ZCompare) != 0 && zModeOf(description.omL) != 3;
    c.zUpd = !writesAsIs && (description.omL & ZUpdate) != 0;
    const uint32_t coverage = coverageDestinationOf(description.omL);
    // Unlike blending and depth, this is taken from omL in copy and fill modes too.
    c.cvgAdd = coverage == 1 || coverage == 3;
    c.usesHDR = (description.flags & ShaderDescription::FlagHighPrecisionColor) != 0;
    c.multisampling = multisampling;
    return c;
}

const std::array<rhi::RenderInputSlot, 6>& RasterShader::inputSlots() {
    // Pairs of slot index and stride in bytes: four floats take 16, two take 8. Strides and the
    // formats in inputElements must change together.
    static const std::array<rhi::RenderInputSlot, 6> slots = {{{0, 16}, {1, 8}, {2, 16}, {3, 16}, {4, 16}, {5, 16}}};
    return slots;
}

const std::array<rhi::RenderInputElement, 6>& RasterShader::inputElements() {
    using F = rhi::RenderFormat;
    // Every attribute has a slot of its own and starts at offset 0, so slot and location are
    // equal. Name and index join into the HLSL semantic: TEXCOORD with index 1 is TEXCOORD1.
    static const std::array<rhi::RenderInputElement, 6> elements = {{
        {"POSITION", 0, 0, F::R32G32B32A32_FLOAT, 0, 0},
        {"TEXCOORD", 0, 1, F::R32G32_FLOAT, 1, 0},
        {"COLOR", 0, 2, F::R32G32B32A32_FLOAT, 2, 0},
        {"TEXCOORD", 1, 3, F::R32G32B32A32_FLOAT, 3, 0},
        {"TEXCOORD", 2, 4, F::R32G32B32A32_FLOAT, 4, 0},
        {"TEXCOORD", 3, 5, F::R32G32B32A32_FLOAT, 5, 0},
    }};
    return elements;
}

// The shaders and the layout are borrowed through raw pointers and must live until this returns.
// The device's answer is passed on unchecked, so a caller that cannot use null must test it.
std::unique_ptr<rhi::RenderPipeline> RasterShader::createPipeline(const PipelineCreation& c) {
    rhi::RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = c.pipelineLayout;
    desc.vertexShader = c.vertexShader;
    desc.pixelShader = c.pixelShader;
    desc.specConstants = c.specConstants;
    desc.inputSlots.assign(inputSlots().begin(), inputSlots().end());
    desc.inputElements.assign(inputElements().begin(), inputElements().end());
    desc.primitiveTopology = rhi::RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.depthTargetFormat = depthTargetFormat();
    desc.depthFunction = c.zCmp ? rhi::RenderComparisonFunction::LESS : rhi::RenderComparisonFunction::ALWAYS;
    // Depth writes take effect only while the depth test is on, so a pipeline that updates without
    // comparing enables the test with ALWAYS.
    desc.depthEnabled = c.zCmp || c.zUpd;
    desc.depthWriteEnabled = c.zUpd;
    desc.depthClipEnabled = !c.disableDepthClip;
    desc.cullMode = c.culling ? rhi::RenderCullMode::FRONT : rhi::RenderCullMode::NONE;
    desc.renderTargetFormat[0] = colorTargetFormat(c.usesHDR);
    desc.renderTargetCount = 1;
    rhi::RenderBlendDesc& blend = desc.renderTargetBlend[0];
    blend = rhi::RenderBlendDesc::Copy();
    if (c.alphaBlend) {
        blend.blendEnabled = true;
        // Dual-source blending: the pixel program's second output weighs each channel. A colour of
        // 0.8 with weight 0.25 over a target of 0.4 gives 0.8 * 0.25 + 0.4 * 0.75 = 0.5.
        blend.srcBlend = rhi::RenderBlend::SRC1_COLOR;
        blend.dstBlend = rhi::RenderBlend::INV_SRC1_COLOR;
    }
    if (c.cvgAdd) {
        // Enabled here as well because coverage can add up without colour blending; in that case
        // the colour factors stay as Copy set them.
        blend.blendEnabled = true;
        blend.dstBlendAlpha = rhi::RenderBlend::ONE;
    }
    desc.multisampling = c.multisampling;
    return c.device->createGraphicsPipeline(desc);
}

// Returns the vertex slot, then the pixel slot. Sample count affects the pixel program only:
// smooth shading at 4 samples gives {0, 3}, flat shading at 1 sample gives {1, 8}.
std::array<uint32_t, 2> RasterShader::moduleSlotsFor(const ShaderDescription& description, uint32_t sampleCount) {
    const bool smooth = (description.flags & ShaderDescription::FlagSmoothShading) != 0;
    const bool multisampled = sampleCount > 1;
    if (smooth) return {0, multisampled ? 3u : 2u};
    return {1, multisampled ? 9u : 8u};
}

RasterShader::RasterShader(rhi::RenderDevice* device, const ShaderDescription& description,
                           const rhi::RenderPipelineLayout* pipelineLayout, rhi::RenderShaderFormat shaderFormat,
                           const rhi::RenderMultisampling& multisampling, const ShaderCompiler*,
                           const RasterSpirvModules& spirvModules, uint32_t textureArraySize)
    : description(description), device(device) {
    if (shaderFormat != rhi::RenderShaderFormat::SPIRV)
        throw std::runtime_error("specialised raster shaders are built from SPIR-V only");
    const auto slots = moduleSlotsFor(description, multisampling.sampleCount);
    SpecializationScratch& s = specializationScratch;
    // The position in this array is the specialization id, so the order must match the ids the
    // programs declare.
    const uint32_t values[5] = {description.omL, description.omH, description.ccL, description.ccH, description.flags};
    for (uint32_t id = 0; id < 5; id++) s.constants[id].values[0] = values[id];
    specializeInto(spirvModules[slots[0]], s.vertexOutput, "vertex");
    specializeInto(spirvModules[slots[1]], s.pixelOutput, "pixel");
    auto vertexShader = device->createShader(s.vertexOutput.data(), s.vertexOutput.size(), "VSMain", shaderFormat);
    auto pixelShader = device->createShader(s.pixelOutput.data(), s.pixelOutput.size(), "PSMain", shaderFormat);
    if (!vertexShader || !pixelShader) throw std::runtime_error("the device refused a specialised raster program");
    // Blend and depth state come from the same description as the constants folded into the
    // programs, which keeps the two in step.
    PipelineCreation creation = pipelineStateFor(description, multisampling);
    creation.device = device;
    creation.pipelineLayout = pipelineLayout;
    creation.vertexShader = vertexShader.get();
    creation.pixelShader = pixelShader.get();
    // The array size is not among the five folded words; it is handed over at pipeline creation
    // instead.
    creation.specConstants = {{TextureArraySizeSpecId, textureArraySize}};
    pipeline = createPipeline(creation);
    if (!pipeline) throw std::runtime_error("the device refused a specialised raster pipeline");
}

bool RasterShader::loadSpirvModules(RasterSpirvModules& spirvModules) {
    bool result = false;
    for (const ModuleSlot& entry : spirvModuleSlots) {
        const EmbeddedSpirv* program = findEmbeddedSpirv(entry.program);
        SpirvModule& module = spirvModules[entry.slot];
        // Cleared before the lookup, so a program that is not found leaves an empty module, which
        // specializeInto recognises, rather than an earlier one.
        module.clear();
        if (program == nullptr) {
            std::fprintf(stderr, "Raster program %s is not embedded.\n", entry.program);
            result = false;
            continue;
        }
        result = module.parse(program->words.data(), program->words.size_bytes());
    }
    return result;
}

// Produces a vertex and a pixel text that differ between descriptions only in the constants inside
// getRenderParams and in how the flat colour travels.
RasterShader::Texts RasterShader::generateHLSL(const ShaderDescription& description) {
    const bool smooth = (description.flags & ShaderDescription::FlagSmoothShading) != 0;
    const std::string accessor = "RenderParams getRenderParams() {" + description.specConstantsText() + "; return rp; }";
    Texts texts;
    texts.vertex = hlslPreamble() + accessor;
    texts.vertex +=
        "void RasterVS(const RenderParams, in float4, in float2, in float4, in float4, in float4, in float4, out float4, "
        "out float2, out float4, out float4, out float4, out float4, out float4, out float2);";
    texts.vertex +=
        "[shader(\"vertex\")]void VSMain(   in float4 iPosition : POSITION,   in float2 iUV : TEXCOORD,   in float4 "
        "iColor : COLOR,   in float4 iLightPos : TEXCOORD1,   in float4 iLightBase : TEXCOORD2,   in float4 "
        "iLightNorm : TEXCOORD3,   out float4 oPosition : SV_POSITION,   out float2 oUV : TEXCOORD,   out float4 "
        "oSmoothColor : COLOR0";
    // Flat shading passes a second colour between the stages as COLOR1. The pixel text declares
    // its input under the same condition, and both must change together.
    if (!smooth) texts.vertex += ", out float4 oFlatColor : COLOR1";
    texts.vertex += ", out float4 oLightPos : TEXCOORD1, out float4 oLightBase : TEXCOORD2, out float4 oLightNorm : "
                    "TEXCOORD3, nointerpolation out float2 oLightInfo : TEXCOORD4) {";
    // With smooth shading the flat colour is only a local, there to give RasterVS its full
    // argument list.
    if (smooth) texts.vertex += " float4 oFlatColor;";
    texts.vertex += "   RasterVS(getRenderParams(), iPosition, iUV, iColor, iLightPos, iLightBase, iLightNorm, "
                    "oPosition, oUV, oSmoothColor, oFlatColor, oLightPos, oLightBase, oLightNorm, oLightInfo);}";

    texts.pixel = hlslPreamble() + accessor;
    texts.pixel += "bool RasterPS(const RenderParams, float4, float2, float4, float4, float4, float4, float4, float2, "
                   "bool, out float4, out float4);";
    texts.pixel += "[shader(\"pixel\")]void PSMain(  in float4 vertexPosition : SV_POSITION, in float2 vertexUV : "
                   "TEXCOORD, in float4 vertexSmoothColor : COLOR0";
    if (!smooth) texts.pixel += ", nointerpolation in float4 vertexFlatColor : COLOR1";
    texts.pixel += ", in float4 lightPos : TEXCOORD1, in float4 lightBase : TEXCOORD2, in float4 lightNorm : "
                   "TEXCOORD3, nointerpolation in float2 lightInfo : TEXCOORD4";
    texts.pixel += ", out float4 pixelColor : SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {";
    // No flat colour arrives in this case, so the interpolated one stands in for it.
    if (smooth) texts.pixel += "float4 vertexFlatColor = vertexSmoothColor;";
    texts.pixel += "   float4 resultColor;   float4 resultAlpha;   if (!RasterPS(getRenderParams(), vertexPosition, "
                   "vertexUV, vertexSmoothColor, vertexFlatColor, lightPos, lightBase, lightNorm, lightInfo, false, "
                   "resultColor, resultAlpha)) discard;   pixelColor = resultColor;   pixelAlpha = resultAlpha;}";
    return texts;
}

rhi::RenderMultisampling makeMultisampling(uint32_t sampleCount, bool samplePositionsSupported) {
    rhi::RenderMultisampling ms;
    // Without support for sample positions the default settings are returned and the requested
    // count is not applied.
    if (!samplePositionsSupported) return ms;
    ms.sampleCount = sampleCount;
    if (sampleCount <= 1) return ms;
    ms.sampleLocationsEnabled = true;
    static const rhi::RenderMultisamplingLocation two[] = {{2, 2}, {6, 6}};
    static const rhi::RenderMultisamplingLocation four[] = {{3, 1}, {7, 3}, {1, 5}, {5, 7}};
    static const rhi::RenderMultisamplingLocation eight[] = {{4, 2}, {3, 5}, {6, 4}, {2, 1},
                                                            {1, 6}, {0, 3}, {5, 7}, {7, 0}};
    // The empty span has the same type as the others, which lets one expression choose among them;
    // for counts other than 2, 4 and 8 nothing is copied.
    const std::span<const rhi::RenderMultisamplingLocation> positions =
        sampleCount == 2 ? std::span(two) : sampleCount == 4 ? std::span(four) : sampleCount == 8 ? std::span(eight)
                                                                                                    : std::span(two, 0);
    std::copy(positions.begin(), positions.end(), ms.sampleLocations);
    return ms;
}

} // namespace Prism
