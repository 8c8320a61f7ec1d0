/*
 * Declares the binding layout of each descriptor set and, when a device is given, creates the set
 * from it. Each constructor adds its ranges to the builder, keeps the index returned for each one
 * and finishes with create. Binding numbers are a contract with the shaders, so a range can't be
 * moved or inserted here alone. The capacity of the texture arrays is worked out from the layouts
 * of the other sets that a raster pipeline binds, built without a device for that purpose.
 */
#include "prism/framebuffers/descriptor_sets.h"

#include <algorithm>

namespace Prism {

// Has to be the last step of a constructor, because it ends the builder and takes the finished
// description. With a null device only the layout exists and no set is made, which is all that
// textureArrayCapacityLimit needs.
void DescriptorSetHolder::create(rhi::RenderDevice* device, bool lastRangeIsBoundless, uint32_t boundlessRangeSize) {
    builder.end(lastRangeIsBoundless, boundlessRangeSize);
    if (device != nullptr) set = device->createDescriptorSet(builder.getDesc());
}

RasterCommonDescriptorSet::RasterCommonDescriptorSet(const RasterSamplers& samplerList, bool raytracing,
                                                     rhi::RenderDevice* device) {
    FrParams = builder.addConstantBuffer(1);
    instanceRDPParams = builder.addStructuredBuffer(2);
    RDPTiles = builder.addStructuredBuffer(3);
    GPUTiles = builder.addStructuredBuffer(4);
    instanceRenderIndices = builder.addStructuredBuffer(5);
    DynamicRenderParams = builder.addStructuredBuffer(6);
    // Binding 68 is out of sequence: the running count that starts at 27 further down has to stop
    // before it.
    FLNOPixelLightSets = builder.addStructuredBuffer(68);
    // Samplers take the bindings from 7 upwards and must end before RtParams at 25, which leaves
    // room for at most 18.
    for (uint32_t i = 0; i < samplers.size(); i++) samplers[i] = builder.addImmutableSampler(7 + i, samplerList[i]);
    RtParams = builder.addConstantBuffer(25);
    // Without raytracing binding 26 is left empty rather than closed up, so the buffers after it
    // start at 27 in both cases and shaders see the same numbers.
    if (raytracing) accelerationStructure = builder.addRange(rhi::RenderDescriptorRangeType::ACCELERATION_STRUCTURE, 26);
    // From here the numbers follow the array sizes: making one of these arrays longer moves every
    // binding after it, the single texture at the end included.
    uint32_t binding = 27;
    for (uint32_t& index : byteAddressBuffers) index = builder.addByteAddressBuffer(binding++);
    for (uint32_t& index : structuredBuffers) index = builder.addStructuredBuffer(binding++);
    for (uint32_t& index : readWriteFormattedBuffers) index = builder.addReadWriteFormattedBuffer(binding++);
    for (uint32_t& index : rayTracingImages) index = builder.addReadWriteTexture(binding++);
    texture = builder.addTexture(binding);
    create(device);
}

// The layout declares the range with MaxTextures, while the set itself is created with the smaller
// capacity. That capacity is the least of the request, MaxTextures and, with a device, the limit
// worked out from its capabilities; callers must keep their indices below it.
TextureArrayDescriptorSet::TextureArrayDescriptorSet(rhi::RenderDevice* device, uint32_t requestedCapacity) {
    capacity = std::min(requestedCapacity, MaxTextures);
    if (device != nullptr) capacity = std::min(capacity, textureArrayCapacityLimit(device->getCapabilities()));
    gTextures = builder.addTexture(0, MaxTextures);
    create(device, true, capacity);
}

namespace {

// Descriptors of a set that count against the per-stage limits: sampled
// images (textures and formatted read-only buffers) and resources of every
// kind but samplers.
struct StageUse {
    uint32_t sampledImages = 0;
    uint32_t resources = 0;

    // Adds up descriptor counts rather than ranges, so a range of 8 textures uses 8. Calls
    // accumulate, which lets several sets be summed into one StageUse.
    void add(const rhi::RenderDescriptorSetDesc& desc) {
        for (const rhi::RenderDescriptorRange& range : desc.ranges) {
            if (range.type == rhi::RenderDescriptorRangeType::TEXTURE ||
                range.type == rhi::RenderDescriptorRangeType::FORMATTED_BUFFER)
                sampledImages += range.count;
            // Samplers are left out, so the default sampler list passed by
            // textureArrayCapacityLimit has no effect on the totals.
            if (range.type != rhi::RenderDescriptorRangeType::SAMPLER) resources += range.count;
        }
    }
};

// Two texture arrays share what the other descriptors leave, hence the half: a limit of 1000 with
// 3 used gives 498 for each. The comparison keeps the unsigned subtraction from wrapping when the
// others already use up the limit, and the result is then 0.
uint32_t halfOfRemainder(uint32_t limit, uint32_t used) { return limit > used ? (limit - used) / 2 : 0; }

} // namespace

// Finds how many textures each of the two arrays may hold. The other sets are built with a null
// device, so only their descriptions are made, and a range added to either of them lowers the
// limit without a change here. The raytracing flag is passed on because it adds a descriptor to
// the common set.
uint32_t textureArrayCapacityLimit(const rhi::RenderDeviceCapabilities& capabilities) {
    // Sets 0 and 3 of a raster pipeline read these beside the two arrays.
    StageUse others;
    others.add(RasterCommonDescriptorSet(RasterSamplers{}, capabilities.raytracing, nullptr).getDesc());
    others.add(RasterFramebufferDescriptorSet(nullptr).getDesc());
    uint32_t limit = std::min(TextureArrayDescriptorSet::MaxTextures,
                              halfOfRemainder(capabilities.maxTextureArraySize, others.sampledImages));
    // The pixel stage's colour target counts as a resource too.
    constexpr uint32_t colorTargets = 1;
    // A reported maximum of 0 is taken as no limit; applied as a number it would bring the
    // capacity down to 0.
    if (capabilities.maxPerStageResources != 0)
        limit = std::min(limit, halfOfRemainder(capabilities.maxPerStageResources, others.resources + colorTargets));
    return limit;
}

RasterFramebufferDescriptorSet::RasterFramebufferDescriptorSet(rhi::RenderDevice* device) {
    FbParams = builder.addConstantBuffer(0);
    gColor = builder.addTexture(1);
    gBackgroundDepth = builder.addTexture(2);
    create(device);
}

RSPProcessDescriptorSet::RSPProcessDescriptorSet(rhi::RenderDevice* device) {
    // The order of the names in the lists decides the bindings: formatted inputs take 1 to 12,
    // structured inputs 13 to 18 and the writable outputs 19 to 21. A name added in the middle
    // shifts all that follow.
    uint32_t binding = 1;
    for (uint32_t* index : {&srcPos, &srcVel, &srcTc, &srcTcVel, &srcCol, &srcNorm, &srcViewProjIndices, &srcWorldIndices,
                            &srcFogIndices, &srcLightIndices, &srcLightCounts, &srcLookAtIndices})
        *index = builder.addFormattedBuffer(binding++);
    for (uint32_t* index : {&rspViewportVector, &rspFogVector, &rspLightVector, &rspLookAtVector, &viewProjTransforms,
                            &worldTransforms})
        *index = builder.addStructuredBuffer(binding++);
    for (uint32_t* index : {&dstPos, &dstTc, &dstCol}) *index = builder.addReadWriteStructuredBuffer(binding++);
    create(device);
}

RSPModifyDescriptorSet::RSPModifyDescriptorSet(rhi::RenderDevice* device) {
    srcModifyPos = builder.addFormattedBuffer(1);
    screenPos = builder.addReadWriteStructuredBuffer(2);
    create(device);
}

RSPWorldDescriptorSet::RSPWorldDescriptorSet(rhi::RenderDevice* device) {
    // Counted in the same way as for RSPProcessDescriptorSet: formatted inputs at 1 to 4, matrices
    // at 5 to 7, outputs at 8 to 10.
    uint32_t binding = 1;
    for (uint32_t* index : {&srcPos, &srcVel, &srcNorm, &srcIndices}) *index = builder.addFormattedBuffer(binding++);
    for (uint32_t* index : {&worldMats, &invTWorldMats, &prevWorldMats}) *index = builder.addStructuredBuffer(binding++);
    for (uint32_t* index : {&dstPos, &dstNorm, &dstVel}) *index = builder.addReadWriteStructuredBuffer(binding++);
    create(device);
}

RSPVertexTestZDescriptorSet::RSPVertexTestZDescriptorSet(rhi::RenderDevice* device) {
    screenPos = builder.addStructuredBuffer(1);
    srcFaceIndices = builder.addStructuredBuffer(2);
    dstFaceIndices = builder.addReadWriteStructuredBuffer(3);
    create(device);
}

RSPSmoothNormalDescriptorSet::RSPSmoothNormalDescriptorSet(rhi::RenderDevice* device) {
    srcWorldPos = builder.addStructuredBuffer(1);
    srcCol = builder.addStructuredBuffer(2);
    srcFaceIndices = builder.addStructuredBuffer(3);
    dstWorldNorm = builder.addReadWriteStructuredBuffer(4);
    create(device);
}

VIRendererDescriptorSet::VIRendererDescriptorSet(const rhi::RenderSampler* sampler, rhi::RenderDevice* device) {
    gInput = builder.addTexture(1);
    gSampler = builder.addImmutableSampler(2, sampler);
    create(device);
}

TexturePoolUploadDescriptorSet::TexturePoolUploadDescriptorSet(rhi::RenderDevice* device) {
    gColor = builder.addTexture(1);
    gDepth = builder.addTexture(2);
    gBoolean = builder.addTexture(3);
    create(device);
}

// Writable counterparts of the three textures in TexturePoolUploadDescriptorSet, in the same order
// but numbered from 0 instead of 1.
TexturePoolTextureDescriptorSet::TexturePoolTextureDescriptorSet(rhi::RenderDevice* device) {
    gOutputChangeColor = builder.addReadWriteTexture(0);
    gOutputChangeDepth = builder.addReadWriteTexture(1);
    gOutputChangeBoolean = builder.addReadWriteTexture(2);
    create(device);
}

FramebufferStorageDescriptorSetA::FramebufferStorageDescriptorSetA(rhi::RenderDevice* device) {
    gOutputCount = builder.addReadWriteStructuredBuffer(0);
    create(device);
}

// Both inputs are read-only and only the count is written, at binding 3; set A has its count at
// binding 0, so the two can't stand in for each other.
FramebufferStorageDescriptorSetB::FramebufferStorageDescriptorSetB(rhi::RenderDevice* device) {
    gNewInput = builder.addFormattedBuffer(1);
    gCurInput = builder.addFormattedBuffer(2);
    gOutputCount = builder.addReadWriteStructuredBuffer(3);
    create(device);
}

FramebufferStorageDescriptorSetC::FramebufferStorageDescriptorSetC(rhi::RenderDevice* device) {
    gOutput = builder.addReadWriteFormattedBuffer(1);
    create(device);
}

FramebufferStorageDescriptorSetD::FramebufferStorageDescriptorSetD(rhi::RenderDevice* device) {
    gInput = builder.addTexture(0);
    create(device);
}

RenderTargetCopyDescriptorSet::RenderTargetCopyDescriptorSet(rhi::RenderDevice* device) {
    gInput = builder.addTexture(1);
    create(device);
}

// Bound as set 0 by the tile copy pass, which rebinds it only when the next draw uses another one.
RenderTargetTextureDescriptorSet::RenderTargetTextureDescriptorSet(rhi::RenderDevice* device) {
    gInput = builder.addTexture(1);
    create(device);
}

RenderTargetDownsampleDescriptorSet::RenderTargetDownsampleDescriptorSet(rhi::RenderDevice* device) {
    gInput = builder.addTexture(1);
    gOutput = builder.addReadWriteTexture(2);
    create(device);
}

// Bound as set 0 for each reinterpret dispatch. The pass puts gOutput in the GENERAL layout for
// writing and gInputColor in SHADER_READ before it dispatches.
FramebufferOperationDescriptorSet::FramebufferOperationDescriptorSet(rhi::RenderDevice* device) {
    gInputColor = builder.addTexture(1);
    gInputTLUT = builder.addTexture(2);
    gOutput = builder.addReadWriteTexture(3);
    create(device);
}

TextureCacheDescriptorSet::TextureCacheDescriptorSet(rhi::RenderDevice* device) {
    TMEM = builder.addTexture(1);
    RGBA32 = builder.addReadWriteTexture(2);
    create(device);
}

BicubicScalingDescriptorSet::BicubicScalingDescriptorSet(const rhi::RenderSampler* sampler, rhi::RenderDevice* device) {
    gInput = builder.addTexture(1);
    gOutput = builder.addReadWriteTexture(2);
    gSampler = builder.addImmutableSampler(3, sampler);
    create(device);
}

TextureFilterDescriptorSet::TextureFilterDescriptorSet(const rhi::RenderSampler* sampler, rhi::RenderDevice* device) {
    gInput = builder.addTexture(1);
    gOutput = builder.addReadWriteTexture(2);
    gSampler = builder.addImmutableSampler(3, sampler);
    create(device);
}

ComposeDescriptorSet::ComposeDescriptorSet(const rhi::RenderSampler* sampler, rhi::RenderDevice* device) {
    gSampler = builder.addImmutableSampler(0, sampler);
    // The sampler holds binding 0, so the textures follow from 1 in array order.
    uint32_t binding = 1;
    for (uint32_t& index : textures) index = builder.addTexture(binding++);
    create(device);
}

RaytracingOutputDescriptorSet::RaytracingOutputDescriptorSet(const rhi::RenderSampler* sampler, rhi::RenderDevice* device) {
    RtParams = builder.addConstantBuffer(0);
    gInput = builder.addTexture(1);
    gFlow = builder.addTexture(2);
    gLumaAvg = builder.addTexture(3);
    gSampler = builder.addImmutableSampler(4, sampler);
    create(device);
}

// Reads the histogram through a read-only view, while the clear and build sets bind it for
// writing.
HistogramAverageDescriptorSet::HistogramAverageDescriptorSet(rhi::RenderDevice* device) {
    LuminanceHistogram = builder.addByteAddressBuffer(1);
    LuminanceOutput = builder.addReadWriteTexture(2);
    create(device);
}

HistogramClearDescriptorSet::HistogramClearDescriptorSet(rhi::RenderDevice* device) {
    LuminanceHistogram = builder.addReadWriteByteAddressBuffer(0);
    create(device);
}

// LuminanceOutput is at binding 1 here but at 2 in HistogramAverageDescriptorSet, so each set fits
// only its own layout.
HistogramSetDescriptorSet::HistogramSetDescriptorSet(rhi::RenderDevice* device) {
    LuminanceOutput = builder.addReadWriteTexture(1);
    create(device);
}

LuminanceHistogramDescriptorSet::LuminanceHistogramDescriptorSet(rhi::RenderDevice* device) {
    HDRTexture = builder.addTexture(1);
    LuminanceHistogram = builder.addReadWriteByteAddressBuffer(2);
    create(device);
}

} // namespace Prism
