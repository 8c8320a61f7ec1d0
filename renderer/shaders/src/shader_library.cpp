/*
 * Builds the renderer's fixed pipelines and samplers from a table of records. Each record names a
 * member of the library, a shader program, its descriptor sets and its target state, and one build
 * routine turns it into a layout and pipeline stored through the member pointer. Common setup
 * creates the samplers, then the common group, then reads back a table of depths drawn by the
 * device. Multisampling setup builds the second group for a given sample count and borrows
 * samplers that common setup made, so common setup has to run first.
 */
#include "shaders/shader_library.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "prism/frame/draw_records.h"
#include "prism/framebuffers/target_formats.h"
#include "shaders/embedded_spirv.h"
#include "shaders/library_constants.h"

namespace Prism {

// Creates ten samplers that differ only in their U and V addressing, by walking a table that pairs
// each member pointer with its two modes. A new combination needs both a member and a row here.
void SamplerSet::setup(rhi::RenderDevice* device, rhi::RenderFilter filter, bool anisotropyEnabled) {
    using Mode = rhi::RenderTextureAddressMode;
    const struct {
        std::unique_ptr<rhi::RenderSampler> SamplerSet::*member;
        Mode u, v;
    } members[] = {
        {&SamplerSet::wrapWrap, Mode::WRAP, Mode::WRAP},       {&SamplerSet::wrapMirror, Mode::WRAP, Mode::MIRROR},
        {&SamplerSet::wrapClamp, Mode::WRAP, Mode::CLAMP},     {&SamplerSet::mirrorWrap, Mode::MIRROR, Mode::WRAP},
        {&SamplerSet::mirrorMirror, Mode::MIRROR, Mode::MIRROR}, {&SamplerSet::mirrorClamp, Mode::MIRROR, Mode::CLAMP},
        {&SamplerSet::clampWrap, Mode::CLAMP, Mode::WRAP},     {&SamplerSet::clampMirror, Mode::CLAMP, Mode::MIRROR},
        {&SamplerSet::clampClamp, Mode::CLAMP, Mode::CLAMP},   {&SamplerSet::borderBorder, Mode::BORDER, Mode::BORDER},
    };
    for (const auto& m : members) {
        rhi::RenderSamplerDesc desc;
        desc.minFilter = desc.magFilter = filter;
        desc.mipmapMode = rhi::RenderMipmapMode::LINEAR;
        desc.addressU = m.u;
        desc.addressV = m.v;
        desc.addressW = Mode::CLAMP;
        // A negative bias makes sampling choose slightly more detailed mip levels than the plain
        // calculation would.
        desc.mipLODBias = -0.25f;
        desc.maxAnisotropy = 16;
        // The limit of 16 above matters only when this is on; the nearest set is created with it
        // off, the linear set with it on.
        desc.anisotropyEnabled = anisotropyEnabled;
        desc.comparisonEnabled = false;
        desc.comparisonFunc = rhi::RenderComparisonFunction::NEVER;
        desc.borderColor = rhi::RenderBorderColor::OPAQUE_BLACK;
        desc.minLOD = 0.0f;
        desc.maxLOD = FLT_MAX;
        // Assigning through the member pointer replaces any sampler left by an earlier setup.
        this->*m.member = device->createSampler(desc);
    }
}

// The order is a numbering: with wrap, mirror and clamp as 0, 1 and 2, the index is 3 * U + V, so
// mirrorClamp sits at 3 * 1 + 2 = 5. The border sampler is left out. Changing the order changes
// which sampler each index selects.
std::array<const rhi::RenderSampler*, 9> SamplerSet::rasterSamplers() const {
    return {wrapWrap.get(),   wrapMirror.get(),   wrapClamp.get(), mirrorWrap.get(), mirrorMirror.get(),
            mirrorClamp.get(), clampWrap.get(), clampMirror.get(), clampClamp.get()};
}

namespace {

using SetDescs = std::vector<rhi::RenderDescriptorSetDesc>;
using SetsOf = SetDescs (*)(const ShaderLibrary&, const rhi::RenderDeviceCapabilities&);

// Collects the layout description of each set in argument order. That order becomes the set
// numbering of the pipeline layout, so arguments cannot be swapped freely.
template <typename... Sets>
SetDescs descs(const Sets&... sets) {
    return {sets.getDesc()...};
}

// Decides which setup call builds a record: common records are built with default multisampling,
// the others with the multisampling passed by the caller.
enum class Group : uint8_t { Common, Multisampling };
// What a graphics record draws into; compute records have no target.
enum class Target : uint8_t { None, Color, ColorAndDepth, Float4, Presentation };
// One leaves the pipeline's default multisampling untouched; Current copies in the setting given
// to the build.
enum class Samples : uint8_t { One, Current };

// Everything the build routine needs to know about one pipeline. The table fills records by
// position, so inserting or reordering fields shifts the meaning of existing rows; new fields
// belong at the end with a default.
struct Record {
    // Where the finished pipeline is stored. The group loop dereferences it, while the build
    // routine ignores it, which lets the one-off depth record leave it null.
    LibraryPipeline ShaderLibrary::*member;
    Group group;
    const char* program; // below glsl/; the extension gives the stage
    // A function rather than a ready list, because some layouts need the library's samplers or the
    // device's capabilities, which are known only at setup time.
    SetsOf sets;
    // Zero means the layout declares no push constant range at all.
    uint32_t pushConstantBytes = 0;
    Target target = Target::None;
    bool alphaBlend = false;
    Samples samples = Samples::One;
    // Reads a multisampled input: built only for 2, 4 or 8 samples, with the
    // count as specialization constant 0.
    bool perSampleCount = false;
    bool rayTracing = false;
    // Writes depth alone: the colour attachment (a depth target's stand-in,
    // never read) is left as it is.
    bool depthOnly = false;
};

using S = ShaderLibrary;
using Caps = rhi::RenderDeviceCapabilities;

SetDescs noSets(const S&, const Caps&) { return {}; }
// For layouts that need neither samplers nor capabilities. The set is constructed with null merely
// to obtain its description, and the temporary is gone when the function returns.
template <typename Set>
SetDescs oneSet(const S&, const Caps&) {
    return descs(Set(nullptr));
}
SetDescs storageUploadSets(const S&, const Caps&) {
    return descs(FramebufferStorageDescriptorSetB(nullptr), TexturePoolTextureDescriptorSet(nullptr));
}
SetDescs storageDownloadSets(const S&, const Caps&) {
    return descs(FramebufferStorageDescriptorSetC(nullptr), FramebufferStorageDescriptorSetD(nullptr));
}
SetDescs vertexTestSets(const S&, const Caps&) {
    return descs(RSPVertexTestZDescriptorSet(nullptr), RasterFramebufferDescriptorSet(nullptr));
}
// The layout of every raster pipeline: the texture array is read as sets 1 and 2.
SetDescs rasterSets(const S& library, const Caps& caps) {
    // The texture array's size follows the device's limit, so this layout can differ between
    // devices. The one object is then listed twice to fill both set positions.
    const TextureArrayDescriptorSet textures(nullptr, textureArrayCapacityLimit(caps));
    return descs(RasterCommonDescriptorSet(library.rasterSamplers(), caps.raytracing, nullptr), textures, textures,
                 RasterFramebufferDescriptorSet(nullptr));
}
// Like the other functions that take a sampler from the library, this one reads a raw pointer at
// build time. The sampler has to exist already, otherwise the description would carry null.
SetDescs bicubicSets(const S& library, const Caps&) {
    return descs(BicubicScalingDescriptorSet(library.nearestSamplers.clampClamp.get(), nullptr));
}
SetDescs textureFilterSets(const S& library, const Caps&) {
    return descs(TextureFilterDescriptorSet(library.nearestSamplers.clampClamp.get(), nullptr));
}
SetDescs composeSets(const S& library, const Caps&) {
    return descs(ComposeDescriptorSet(library.linearSamplers.clampClamp.get(), nullptr));
}
SetDescs raytracingOutputSets(const S& library, const Caps&) {
    return descs(RaytracingOutputDescriptorSet(library.linearSamplers.clampClamp.get(), nullptr));
}
// The border samplers return opaque black outside the image instead of repeating or stretching its
// edge. The nearest variant below differs only in filtering.
SetDescs viLinearSets(const S& library, const Caps&) {
    return descs(VIRendererDescriptorSet(library.linearSamplers.borderBorder.get(), nullptr));
}
SetDescs viNearestSets(const S& library, const Caps&) {
    return descs(VIRendererDescriptorSet(library.nearestSamplers.borderBorder.get(), nullptr));
}

// One-letter names keep the table rows short.
constexpr Group C = Group::Common;
constexpr Group M = Group::Multisampling;

// The 41 records in member order.
const Record records[] = {
    {&S::bicubicScaling, C, "library/bicubic_scaling.comp", bicubicSets, sizeof(BicubicCB)},
    {&S::boxFilter, C, "library/box_filter.comp", oneSet<RenderTargetDownsampleDescriptorSet>, sizeof(BoxFilterCB)},
    {&S::compose, C, "library/compose.frag", composeSets, 0, Target::Float4, true},
    {&S::raytracingBuffers, M, "library/raytracing_buffers.frag", rasterSets, 0, Target::Color, true, Samples::Current,
     false, true},
    {&S::changeCountClear, C, "library/change_count_clear.comp", oneSet<FramebufferStorageDescriptorSetA>},
    {&S::ramChangesDrawColor, M, "library/ram_changes_draw_color.frag", oneSet<TexturePoolUploadDescriptorSet>,
     sizeof(FbChangesDrawCommonCB), Target::Color, false, Samples::Current},
    {&S::ramChangesDrawDepth, M, "library/ram_changes_draw_depth.frag", oneSet<TexturePoolUploadDescriptorSet>,
     sizeof(FbChangesDrawCommonCB), Target::ColorAndDepth, false, Samples::Current},
    {&S::ramToChangesCompare, C, "library/ram_to_changes_compare.comp", storageUploadSets, sizeof(FbCommonCB)},
    {&S::ramToChanges, C, "library/ram_to_changes.comp", storageUploadSets, sizeof(FbCommonCB)},
    {&S::reinterpret, C, "library/reinterpret.comp", oneSet<FramebufferOperationDescriptorSet>, sizeof(FbReinterpretCB)},
    {&S::colorToRam, C, "library/color_to_ram.comp", storageDownloadSets, sizeof(FbCommonCB)},
    {&S::colorToRamRGBA16, C, "library/color_to_ram_rgba16.comp", storageDownloadSets, sizeof(FbCommonCB)},
    {&S::colorToRamRGBA16Pairs, C, "library/color_to_ram_rgba16_pairs.comp", storageDownloadSets, sizeof(FbCommonCB)},
    {&S::colorToRamRGBA16Wide, C, "library/color_to_ram_rgba16_wide.comp", storageDownloadSets, sizeof(FbCommonCB)},
    {&S::depthToRam, C, "library/depth_to_ram.comp", storageDownloadSets, sizeof(FbCommonCB)},
    {&S::depthToRamPairs, C, "library/depth_to_ram_pairs.comp", storageDownloadSets, sizeof(FbCommonCB)},
    {&S::depthToRamWide, C, "library/depth_to_ram_wide.comp", storageDownloadSets, sizeof(FbCommonCB)},
    {&S::depthToRamMS, C, "library/depth_to_ram_ms.comp", storageDownloadSets, sizeof(FbCommonCB)},
    {&S::textureFilter, C, "library/texture_filter.comp", textureFilterSets, sizeof(TextureCB)},
    {&S::histogramAverage, C, "library/histogram_average.comp", oneSet<HistogramAverageDescriptorSet>,
     sizeof(HistogramAverageCB)},
    {&S::histogramClear, C, "library/histogram_clear.comp", oneSet<HistogramClearDescriptorSet>},
    {&S::histogramSet, C, "library/histogram_set.comp", oneSet<HistogramSetDescriptorSet>, sizeof(HistogramSetCB)},
    {&S::idle, C, "library/idle.comp", noSets},
    {&S::luminanceHistogram, C, "library/luminance_histogram.comp", oneSet<LuminanceHistogramDescriptorSet>,
     sizeof(LuminanceHistogramCB)},
    {&S::raytracingOutput, M, "library/raytracing_output.frag", raytracingOutputSets, 0, Target::Color, true,
     Samples::Current, false, true},
    {&S::rspModify, C, "library/rsp_modify.comp", oneSet<RSPModifyDescriptorSet>, sizeof(RSPModifyCB)},
    {&S::rspProcess, C, "library/rsp_process.comp", oneSet<RSPProcessDescriptorSet>, sizeof(RSPProcessCB)},
    {&S::rspSmoothNormal, C, "library/rsp_smooth_normal.comp", oneSet<RSPSmoothNormalDescriptorSet>,
     sizeof(RSPSmoothNormalCB)},
    {&S::vertexTestZ, M, "library/vertex_test_z.comp", vertexTestSets, sizeof(RSPVertexTestZCB)},
    {&S::vertexTestZMS, M, "library/vertex_test_z_ms.comp", vertexTestSets, sizeof(RSPVertexTestZCB)},
    {&S::rspWorld, C, "library/rsp_world.comp", oneSet<RSPWorldDescriptorSet>, sizeof(RSPWorldCB)},
    {&S::depthFromColor, M, "library/depth_from_color.frag", oneSet<RenderTargetCopyDescriptorSet>,
     sizeof(RenderTargetCopyCB), Target::ColorAndDepth},
    {&S::colorFromDepth, M, "library/color_from_depth.frag", oneSet<RenderTargetCopyDescriptorSet>,
     sizeof(RenderTargetCopyCB), Target::Color},
    {&S::depthFromColorMS, M, "library/depth_from_color_ms.frag", oneSet<RenderTargetCopyDescriptorSet>,
     sizeof(RenderTargetCopyCB), Target::ColorAndDepth, false, Samples::Current, true},
    {&S::colorFromDepthMS, M, "library/color_from_depth_ms.frag", oneSet<RenderTargetCopyDescriptorSet>,
     sizeof(RenderTargetCopyCB), Target::Color, false, Samples::Current, true},
    {&S::textureDecode, C, "library/texture_decode.comp", oneSet<TextureCacheDescriptorSet>, sizeof(TextureDecodeCB)},
    {&S::textureCopy, C, "library/texture_copy.frag", oneSet<RenderTargetTextureDescriptorSet>, sizeof(TextureCopyCB),
     Target::Color},
    {&S::msaaResolve, M, "library/msaa_resolve.frag", oneSet<RenderTargetTextureDescriptorSet>, sizeof(TextureCopyCB),
     Target::Color, false, Samples::One, true},
    {&S::viLinear, C, "library/vi.frag", viLinearSets, sizeof(VideoInterfaceCB), Target::Presentation},
    {&S::viNearest, C, "library/vi.frag", viNearestSets, sizeof(VideoInterfaceCB), Target::Presentation},
    {&S::viPixelScaling, C, "library/vi_pixel_scaling.frag", viLinearSets, sizeof(VideoInterfaceCB),
     Target::Presentation},
};

// The vertex stage shared by all graphics records; a record names just its pixel program.
constexpr const char* fullScreenProgram = "library/fullscreen.vert";

// The file extension is the sole sign of a record's kind, and it selects both the pipeline type
// and the push constant stage.
bool isCompute(std::string_view program) { return program.ends_with(".comp"); }

// The name has to match the entry point stored in the SPIR-V module, or pipeline creation cannot
// find it. Anything that is neither .vert nor .frag is treated as compute.
const char* entryPoint(std::string_view program) {
    if (program.ends_with(".vert")) return "VSMain";
    if (program.ends_with(".frag")) return "PSMain";
    return "CSMain";
}

// The programs one setup step creates; released when the step's pipelines exist.
class Programs {
public:
    Programs(rhi::RenderInterface* renderInterface, rhi::RenderDevice* device)
        : device_(device), format_(renderInterface->getCapabilities().shaderFormat) {}

    // Returns the shader for a program name, creating it on first use. The two vi.frag records
    // therefore share one shader, and the full-screen vertex program is created once per setup
    // step. The map keeps ownership, so the pointer is good for as long as this object lives.
    const rhi::RenderShader* get(const char* name) {
        auto it = programs_.find(name);
        if (it != programs_.end()) return it->second.get();
        // Only SPIR-V forms are embedded; any other format gets no bytes.
        const EmbeddedSpirv* embedded = format_ == rhi::RenderShaderFormat::SPIRV ? findEmbeddedSpirv(name) : nullptr;
        const void* data = embedded != nullptr ? embedded->words.data() : nullptr;
        const uint64_t size = embedded != nullptr ? embedded->words.size_bytes() : 0;
        // Whatever the device returns is stored, including null, so a failed creation is not tried
        // again within the same step.
        return (programs_[name] = device_->createShader(data, size, entryPoint(name), format_)).get();
    }

private:
    rhi::RenderDevice* device_;
    rhi::RenderShaderFormat format_;
    // The transparent comparator lets a lookup by C string avoid building a temporary std::string.
    std::map<std::string, std::unique_ptr<rhi::RenderShader>, std::less<>> programs_;
};

rhi::RenderFormat targetFormat(Target target, bool usesHDR) {
    switch (target) {
    case Target::Float4: return rhi::RenderFormat::R32G32B32A32_FLOAT;
    case Target::Presentation: return rhi::RenderFormat::B8G8R8A8_UNORM;
    // Color and ColorAndDepth share the colour format, which depends on whether the library
    // renders in HDR.
    default: return colorTargetFormat(usesHDR);
    }
}

// Creates the layout first, then the pipeline that refers to it. Both are returned together
// because the pipeline description holds a raw pointer to the layout. Compute records return
// early, so target, blend, depth and sample settings have no effect on them.
LibraryPipeline build(const ShaderLibrary& library, const Record& record, rhi::RenderDevice* device, Programs& programs,
                      const rhi::RenderMultisampling& multisampling) {
    const bool compute = isCompute(record.program);
    rhi::RenderPipelineLayoutBuilder layout;
    layout.begin();
    if (record.pushConstantBytes > 0) {
        // In graphics pipelines the range is visible to the pixel stage alone; the shared vertex
        // program cannot read it.
        layout.addPushConstant(0, 0, record.pushConstantBytes,
                               compute ? rhi::RenderShaderStageFlag::COMPUTE : rhi::RenderShaderStageFlag::PIXEL);
    }
    // Sets are added in list order, so the first description becomes set 0.
    for (const rhi::RenderDescriptorSetDesc& set : record.sets(library, device->getCapabilities())) layout.addDescriptorSet(set);
    layout.end();

    LibraryPipeline built;
    built.pipelineLayout = device->createPipelineLayout(layout.getDesc());
    if (compute) {
        rhi::RenderComputePipelineDesc desc;
        desc.pipelineLayout = built.pipelineLayout.get();
        desc.computeShader = programs.get(record.program);
        built.pipeline = device->createComputePipeline(desc);
        return built;
    }
    rhi::RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = built.pipelineLayout.get();
    desc.vertexShader = programs.get(fullScreenProgram);
    desc.pixelShader = programs.get(record.program);
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = targetFormat(record.target, library.usesHDR);
    desc.renderTargetBlend[0] = record.alphaBlend ? rhi::RenderBlendDesc::AlphaBlend() : rhi::RenderBlendDesc::Copy();
    // A zero write mask keeps the attachment bound while discarding colour output. It has to
    // follow the blend assignment, which would otherwise overwrite it.
    if (record.depthOnly) desc.renderTargetBlend[0].renderTargetWriteMask = 0;
    if (record.target == Target::ColorAndDepth) {
        desc.depthTargetFormat = depthTargetFormat();
        desc.depthEnabled = true;
        desc.depthWriteEnabled = true;
        // Depth writes need the depth test enabled, so the test is turned on with a comparison
        // that passes for every fragment. The shader's depth thus replaces the old value whatever
        // that was.
        desc.depthFunction = rhi::RenderComparisonFunction::ALWAYS;
    }
    if (record.samples == Samples::Current) desc.multisampling = multisampling;
    // Specialization constant 0 receives the sample count of the input being read, which is
    // separate from the pipeline's own multisampling: msaaResolve reads several samples but draws
    // with one.
    if (record.perSampleCount) desc.specConstants.push_back({0, multisampling.sampleCount});
    built.pipeline = device->createGraphicsPipeline(desc);
    return built;
}

// Builds the table rows of one group into the library. Shaders are cached for the duration of the
// call and released at its end, once the pipelines made from them exist.
void buildGroup(ShaderLibrary& library, Group group, rhi::RenderInterface* renderInterface, rhi::RenderDevice* device,
                const rhi::RenderMultisampling& multisampling) {
    Programs programs(renderInterface, device);
    const uint32_t samples = multisampling.sampleCount;
    // With a count of 4 the per-sample records are built; with 1 they are skipped.
    const bool multisampled = samples == 2 || samples == 4 || samples == 8;
    for (const Record& record : records) {
        // A skipped record leaves its member as it was, so on a device without ray tracing those
        // members are not filled here and callers must expect that.
        if (record.group != group || (record.rayTracing && !device->getCapabilities().raytracing)) continue;
        if (record.perSampleCount && !multisampled) continue;
        // Building again with a new sample count replaces the previous layout and pipeline
        // together.
        library.*record.member = build(library, record, device, programs, multisampling);
    }
}

// The device's depth of every console depth word: one draw of
// console_depths into a 128x128 depth target, read back. Empty when the
// device gives no program or target for it.
std::vector<float> readConsoleDepths(const ShaderLibrary& library, rhi::RenderInterface* renderInterface,
                                     rhi::RenderDevice* device) {
    // Each texel takes four bytes, so a row is 128 * 4 = 512 bytes and the whole readback is 512 *
    // 128 = 65536 bytes, holding 16384 depths.
    constexpr uint32_t side = 128, rowPitch = side * 4;
    // Not part of the table: the pipeline serves this one draw and is destroyed on return. The
    // final flag masks colour writes.
    const Record record{nullptr, Group::Common, "library/console_depths.frag", noSets, 0, Target::ColorAndDepth, false,
                        Samples::One, false, false, true};
    Programs programs(renderInterface, device);
    const LibraryPipeline drawn = build(library, record, device, programs, {});
    auto depth = device->createTexture(rhi::RenderTextureDesc::DepthTarget(side, side, depthTargetFormat()));
    // The pipeline declares one colour target, so the framebuffer supplies one of the same size
    // and of the format the pipeline was built with.
    auto color = device->createTexture(rhi::RenderTextureDesc::ColorTarget(side, side, colorTargetFormat(library.usesHDR)));
    auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(rowPitch * side));
    // All the objects the draw depends on are checked together, before any command is recorded.
    if (!drawn.pipeline || !depth || !color || !readback) return {};
    rhi::RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments.push_back(color.get());
    framebufferDesc.depthAttachment = depth.get();
    auto framebuffer = device->createFramebuffer(framebufferDesc);
    auto queue = device->createCommandQueue(rhi::RenderCommandListType::DIRECT);
    auto list = queue->createCommandList(rhi::RenderCommandListType::DIRECT);
    auto fence = device->createCommandFence();
    list->begin();
    const rhi::RenderTextureBarrier toDraw[] = {{depth.get(), rhi::RenderTextureLayout::DEPTH_WRITE},
                                                {color.get(), rhi::RenderTextureLayout::COLOR_WRITE}};
    // Both attachments are moved to writable layouts before the framebuffer is bound; a new
    // texture's contents are in no layout that can be drawn to.
    list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, toDraw, 2);
    list->setFramebuffer(framebuffer.get());
    list->setPipeline(drawn.pipeline.get());
    list->setGraphicsPipelineLayout(drawn.pipelineLayout.get());
    const rhi::RenderViewport viewport{0.0f, 0.0f, float(side), float(side), 0.0f, 1.0f};
    const rhi::RenderRect scissor{0, 0, int32_t(side), int32_t(side)};
    list->setViewports(viewport);
    list->setScissors(scissor);
    // Three vertices with no vertex buffer: the full-screen program derives its positions from the
    // vertex index. One triangle is enough to cover the target.
    list->drawInstanced(3, 1, 0, 0);
    // The copy may read the depth texture only after the draw has finished and its layout has
    // changed, so this barrier has to stand between the two.
    list->barriers(rhi::RenderBarrierStage::COPY,
                   rhi::RenderTextureBarrier::Layout(depth.get(), rhi::RenderTextureLayout::COPY_SOURCE));
    // The buffer footprint is given a row width of 128 texels, equal to the image width, so rows
    // lie back to back without padding.
    list->copyTextureRegion(rhi::RenderTextureCopyLocation::PlacedFootprint(readback.get(), depthTargetFormat(), side, side, 1, side),
                            rhi::RenderTextureCopyLocation::Subresource(depth.get()));
    list->end();
    queue->executeCommandLists(list.get(), fence.get());
    // Waiting here has two purposes: the mapped data is complete, and the textures, buffer and
    // pipeline, all local to this function, are no longer in use by the GPU when they are
    // destroyed.
    queue->waitForCommandFence(fence.get());
    std::vector<float> depths(side * side);
    const void* mapped = readback->map();
    if (mapped == nullptr) return {};
    // One copy suffices because rows are unpadded: 16384 floats of four bytes match the buffer's
    // 65536 bytes. Entry y * 128 + x belongs to texel (x, y).
    std::memcpy(depths.data(), mapped, depths.size() * sizeof(float));
    readback->unmap();
    return depths;
}

} // namespace

ShaderLibrary::ShaderLibrary(bool usesHDR, bool usesHardwareResolve)
    : usesHDR(usesHDR), usesHardwareResolve(usesHardwareResolve) {}

// The samplers come first because several layouts built by the next step take pointers to them.
void ShaderLibrary::setupCommonShaders(rhi::RenderInterface* renderInterface, rhi::RenderDevice* device) {
    nearestSamplers.setup(device, rhi::RenderFilter::NEAREST, false);
    linearSamplers.setup(device, rhi::RenderFilter::LINEAR, true);
    // Default multisampling is enough here, since no common record asks for the current sample
    // setting or a sample count constant.
    buildGroup(*this, Group::Common, renderInterface, device, {});
    consoleDepths = readConsoleDepths(*this, renderInterface, device);
}

// Can be called again when the sample count changes. The raster and ray tracing output layouts
// read the samplers, so these must already be set up.
void ShaderLibrary::setupMultisamplingShaders(rhi::RenderInterface* renderInterface, rhi::RenderDevice* device,
                                              const rhi::RenderMultisampling& multisampling) {
    buildGroup(*this, Group::Multisampling, renderInterface, device, multisampling);
}

// Joins both filter sets into one array: linear at 0 to 8, nearest at 9 to 17, each in the same
// addressing order. The nearest mirrorClamp is therefore at 9 + 5 = 14.
RasterSamplers ShaderLibrary::rasterSamplers() const {
    RasterSamplers samplers{};
    const auto linear = linearSamplers.rasterSamplers();
    const auto nearest = nearestSamplers.rasterSamplers();
    std::copy(linear.begin(), linear.end(), samplers.begin());
    std::copy(nearest.begin(), nearest.end(), samplers.begin() + linear.size());
    return samplers;
}

} // namespace Prism
