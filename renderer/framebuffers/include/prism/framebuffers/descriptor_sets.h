#pragma once
// The descriptor-set layouts the renderer's GPU programs read, one class per
// layout. Built without a device a class only describes its layout (the
// pipeline layouts are made from these descriptions, so they always match
// the sets their users bind); built with a device it also creates the set.
// Each class keeps the descriptor index of every range it adds, named after
// the shader resource, for writing buffers and textures into the set.
#include <array>
#include <cstdint>
#include <memory>

#include "rhi/rhi.h"

namespace Prism {

struct DescriptorSetHolder {
    virtual ~DescriptorSetHolder() = default;

    rhi::RenderDescriptorSetBuilder builder;
    std::unique_ptr<rhi::RenderDescriptorSet> set; // null without a device

    const rhi::RenderDescriptorSetDesc& getDesc() const { return builder.getDesc(); }
    rhi::RenderDescriptorSet* get() const { return set.get(); }

protected:
    DescriptorSetHolder() { builder.begin(); }
    // Ends the description and creates the set when a device is given.
    void create(rhi::RenderDevice* device, bool lastRangeIsBoundless = false, uint32_t boundlessRangeSize = 0);
};

// The shader library's immutable samplers in the order set 0 binds them:
// linear, then nearest filtering; within each, U wrap/mirror/clamp by V
// wrap/mirror/clamp.
using RasterSamplers = std::array<const rhi::RenderSampler*, 18>;

// Set 0 of every raster pipeline.
struct RasterCommonDescriptorSet : DescriptorSetHolder {
    uint32_t FrParams = 0;
    uint32_t instanceRDPParams = 0;
    uint32_t RDPTiles = 0;
    uint32_t GPUTiles = 0;
    uint32_t instanceRenderIndices = 0;
    uint32_t DynamicRenderParams = 0;
    uint32_t FLNOPixelLightSets = 0;
    std::array<uint32_t, 18> samplers{};
    uint32_t RtParams = 0;
    uint32_t accelerationStructure = 0; // 0 without ray tracing: the range is absent
    std::array<uint32_t, 9> byteAddressBuffers{};        // bindings 27-35
    std::array<uint32_t, 5> structuredBuffers{};         // bindings 36-40
    std::array<uint32_t, 4> readWriteFormattedBuffers{}; // bindings 41-44
    std::array<uint32_t, 22> rayTracingImages{};         // bindings 45-66
    uint32_t texture = 0;                                // binding 67

    RasterCommonDescriptorSet(const RasterSamplers& samplerList, bool raytracing, rhi::RenderDevice* device);
};

// The texture array the raster programs read as both set 1 and set 2. Its
// size is the capacity asked for, at most textureArrayCapacityLimit of the
// device; without descriptor indexing every entry must be written before a
// draw reads the set.
struct TextureArrayDescriptorSet : DescriptorSetHolder {
    static constexpr uint32_t MaxTextures = 8192;
    uint32_t gTextures = 0;
    uint32_t capacity = 0;

    TextureArrayDescriptorSet(rhi::RenderDevice* device, uint32_t requestedCapacity);
};

// How many textures a raster pipeline's texture array may hold on a device
// with these capabilities: the array is bound twice (sets 1 and 2) beside
// the other sets' resources and the colour target, all within the per-stage
// limits of sampled images and of resources.
uint32_t textureArrayCapacityLimit(const rhi::RenderDeviceCapabilities& capabilities);

// Set 3 of the raster pipelines and set 1 of the vertex-test pass.
struct RasterFramebufferDescriptorSet : DescriptorSetHolder {
    uint32_t FbParams = 0;
    uint32_t gColor = 0; // the pair's colour, resolved
    uint32_t gBackgroundDepth = 0;

    explicit RasterFramebufferDescriptorSet(rhi::RenderDevice* device);
};

// Vertex-processing compute passes.
struct RSPProcessDescriptorSet : DescriptorSetHolder {
    uint32_t srcPos = 0, srcVel = 0, srcTc = 0, srcTcVel = 0, srcCol = 0, srcNorm = 0;
    uint32_t srcViewProjIndices = 0, srcWorldIndices = 0, srcFogIndices = 0, srcLightIndices = 0;
    uint32_t srcLightCounts = 0, srcLookAtIndices = 0;
    uint32_t rspViewportVector = 0, rspFogVector = 0, rspLightVector = 0, rspLookAtVector = 0;
    uint32_t viewProjTransforms = 0, worldTransforms = 0;
    uint32_t dstPos = 0, dstTc = 0, dstCol = 0;

    explicit RSPProcessDescriptorSet(rhi::RenderDevice* device);
};

struct RSPModifyDescriptorSet : DescriptorSetHolder {
    uint32_t srcModifyPos = 0;
    uint32_t screenPos = 0;

    explicit RSPModifyDescriptorSet(rhi::RenderDevice* device);
};

struct RSPWorldDescriptorSet : DescriptorSetHolder {
    uint32_t srcPos = 0, srcVel = 0, srcNorm = 0, srcIndices = 0;
    uint32_t worldMats = 0, invTWorldMats = 0, prevWorldMats = 0;
    uint32_t dstPos = 0, dstNorm = 0, dstVel = 0;

    explicit RSPWorldDescriptorSet(rhi::RenderDevice* device);
};

struct RSPVertexTestZDescriptorSet : DescriptorSetHolder {
    uint32_t screenPos = 0;
    uint32_t srcFaceIndices = 0;
    uint32_t dstFaceIndices = 0;

    explicit RSPVertexTestZDescriptorSet(rhi::RenderDevice* device);
};

struct RSPSmoothNormalDescriptorSet : DescriptorSetHolder {
    uint32_t srcWorldPos = 0, srcCol = 0, srcFaceIndices = 0;
    uint32_t dstWorldNorm = 0;

    explicit RSPSmoothNormalDescriptorSet(rhi::RenderDevice* device);
};

// The video-interface renderer's input and its fixed sampler.
struct VIRendererDescriptorSet : DescriptorSetHolder {
    uint32_t gInput = 0;
    uint32_t gSampler = 0;

    VIRendererDescriptorSet(const rhi::RenderSampler* sampler, rhi::RenderDevice* device);
};

// A pool texture and its change marks, sampled while changes are drawn into
// a target.
struct TexturePoolUploadDescriptorSet : DescriptorSetHolder {
    uint32_t gColor = 0, gDepth = 0, gBoolean = 0;

    explicit TexturePoolUploadDescriptorSet(rhi::RenderDevice* device);
};

// The same, written by the console-memory decoding programs.
struct TexturePoolTextureDescriptorSet : DescriptorSetHolder {
    uint32_t gOutputChangeColor = 0, gOutputChangeDepth = 0, gOutputChangeBoolean = 0;

    explicit TexturePoolTextureDescriptorSet(rhi::RenderDevice* device);
};

// Framebuffer storage: change counting, comparison and writes to console memory.
struct FramebufferStorageDescriptorSetA : DescriptorSetHolder {
    uint32_t gOutputCount = 0;

    explicit FramebufferStorageDescriptorSetA(rhi::RenderDevice* device);
};

struct FramebufferStorageDescriptorSetB : DescriptorSetHolder {
    uint32_t gNewInput = 0, gCurInput = 0, gOutputCount = 0;

    explicit FramebufferStorageDescriptorSetB(rhi::RenderDevice* device);
};

struct FramebufferStorageDescriptorSetC : DescriptorSetHolder {
    uint32_t gOutput = 0;

    explicit FramebufferStorageDescriptorSetC(rhi::RenderDevice* device);
};

struct FramebufferStorageDescriptorSetD : DescriptorSetHolder {
    uint32_t gInput = 0;

    explicit FramebufferStorageDescriptorSetD(rhi::RenderDevice* device);
};

// Render targets: copies, sampling and downsampling.
struct RenderTargetCopyDescriptorSet : DescriptorSetHolder {
    uint32_t gInput = 0;

    explicit RenderTargetCopyDescriptorSet(rhi::RenderDevice* device);
};

struct RenderTargetTextureDescriptorSet : DescriptorSetHolder {
    uint32_t gInput = 0;

    explicit RenderTargetTextureDescriptorSet(rhi::RenderDevice* device);
};

struct RenderTargetDownsampleDescriptorSet : DescriptorSetHolder {
    uint32_t gInput = 0, gOutput = 0;

    explicit RenderTargetDownsampleDescriptorSet(rhi::RenderDevice* device);
};

// Tile reinterpretation: the source tile, its palette (a 1-D texture) and
// the destination.
struct FramebufferOperationDescriptorSet : DescriptorSetHolder {
    uint32_t gInputColor = 0, gInputTLUT = 0, gOutput = 0;

    explicit FramebufferOperationDescriptorSet(rhi::RenderDevice* device);
};

// The texture cache's decoding pass: texture memory as a 1-D texture of
// bytes and the decoded colours.
struct TextureCacheDescriptorSet : DescriptorSetHolder {
    uint32_t TMEM = 0, RGBA32 = 0;

    explicit TextureCacheDescriptorSet(rhi::RenderDevice* device);
};

// Programs of the shader library that no pass of the renderer dispatches
// yet; their layouts are built with the library. The samplers are the
// library's immutable ones.
struct BicubicScalingDescriptorSet : DescriptorSetHolder {
    uint32_t gInput = 0, gOutput = 0, gSampler = 0;

    BicubicScalingDescriptorSet(const rhi::RenderSampler* sampler, rhi::RenderDevice* device);
};

struct TextureFilterDescriptorSet : DescriptorSetHolder {
    uint32_t gInput = 0, gOutput = 0, gSampler = 0;

    TextureFilterDescriptorSet(const rhi::RenderSampler* sampler, rhi::RenderDevice* device);
};

// The sampler, then seven lighting images at bindings 1 to 7 (binding 1 is
// read by no program).
struct ComposeDescriptorSet : DescriptorSetHolder {
    uint32_t gSampler = 0;
    std::array<uint32_t, 7> textures{};

    ComposeDescriptorSet(const rhi::RenderSampler* sampler, rhi::RenderDevice* device);
};

struct RaytracingOutputDescriptorSet : DescriptorSetHolder {
    uint32_t RtParams = 0, gInput = 0, gFlow = 0, gLumaAvg = 0, gSampler = 0;

    RaytracingOutputDescriptorSet(const rhi::RenderSampler* sampler, rhi::RenderDevice* device);
};

struct HistogramAverageDescriptorSet : DescriptorSetHolder {
    uint32_t LuminanceHistogram = 0, LuminanceOutput = 0;

    explicit HistogramAverageDescriptorSet(rhi::RenderDevice* device);
};

struct HistogramClearDescriptorSet : DescriptorSetHolder {
    uint32_t LuminanceHistogram = 0;

    explicit HistogramClearDescriptorSet(rhi::RenderDevice* device);
};

struct HistogramSetDescriptorSet : DescriptorSetHolder {
    uint32_t LuminanceOutput = 0;

    explicit HistogramSetDescriptorSet(rhi::RenderDevice* device);
};

struct LuminanceHistogramDescriptorSet : DescriptorSetHolder {
    uint32_t HDRTexture = 0, LuminanceHistogram = 0;

    explicit LuminanceHistogramDescriptorSet(rhi::RenderDevice* device);
};

} // namespace Prism
