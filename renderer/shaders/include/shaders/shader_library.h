#pragma once
// The renderer's fixed GPU programs, each a ready pipeline with its layout,
// and the two sampler sets the raster and presentation programs read.
// Programs are compiled at build time (glsl/library) and only turned into
// pipelines here. Built once on the application's thread; records are then
// read without locks (the hardware-resolve switch is atomic). The records of
// the multisampling group are replaced by setupMultisamplingShaders, which
// may run only while no GPU work that uses them is in flight.
#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "prism/framebuffers/descriptor_sets.h"
#include "rhi/rhi.h"

namespace Prism {

// Ten samplers: address modes in U then V (wrap repeats, mirror repeats
// mirrored, clamp clamps to the edge, border gives opaque black).
struct SamplerSet {
    std::unique_ptr<rhi::RenderSampler> wrapWrap, wrapMirror, wrapClamp;
    std::unique_ptr<rhi::RenderSampler> mirrorWrap, mirrorMirror, mirrorClamp;
    std::unique_ptr<rhi::RenderSampler> clampWrap, clampMirror, clampClamp;
    std::unique_ptr<rhi::RenderSampler> borderBorder;

    void setup(rhi::RenderDevice* device, rhi::RenderFilter filter, bool anisotropyEnabled);
    // Every member but borderBorder, in declaration order.
    std::array<const rhi::RenderSampler*, 9> rasterSamplers() const;
};

// Destroyed layout first, then pipeline.
struct LibraryPipeline {
    std::unique_ptr<rhi::RenderPipeline> pipeline;
    std::unique_ptr<rhi::RenderPipelineLayout> pipelineLayout;
};

struct ShaderLibrary {
    SamplerSet linearSamplers;  // anisotropy on
    SamplerSet nearestSamplers; // anisotropy off
    bool usesHDR = false;       // colour targets in the high-precision format
    // Resolves of multisampled targets by the device rather than a shader.
    // The inspector may switch it while the render threads read it; each
    // resolve reads it once.
    std::atomic<bool> usesHardwareResolve{false};

    // In this order; records are destroyed in reverse, then the samplers.
    LibraryPipeline bicubicScaling;
    LibraryPipeline boxFilter;
    LibraryPipeline compose;
    LibraryPipeline raytracingBuffers; // only on devices with ray tracing
    LibraryPipeline changeCountClear;
    LibraryPipeline ramChangesDrawColor;
    LibraryPipeline ramChangesDrawDepth;
    LibraryPipeline ramToChangesCompare;
    LibraryPipeline ramToChanges;
    LibraryPipeline reinterpret;
    LibraryPipeline colorToRam;
    LibraryPipeline colorToRamRGBA16; // colorToRam for 16-bit RGBA without noise dither
    // The same and depthToRam, two pixels (one 32-bit word) an invocation:
    // for images of even width, written through a 32-bit view. The Wide
    // forms store four such words an invocation, for widths a multiple of 8.
    LibraryPipeline colorToRamRGBA16Pairs;
    LibraryPipeline colorToRamRGBA16Wide;
    LibraryPipeline depthToRam;
    LibraryPipeline depthToRamPairs;
    LibraryPipeline depthToRamWide;
    LibraryPipeline depthToRamMS;
    LibraryPipeline textureFilter;
    LibraryPipeline histogramAverage;
    LibraryPipeline histogramClear;
    LibraryPipeline histogramSet;
    LibraryPipeline idle;
    LibraryPipeline luminanceHistogram;
    LibraryPipeline raytracingOutput; // only on devices with ray tracing
    LibraryPipeline rspModify;
    LibraryPipeline rspProcess;
    LibraryPipeline rspSmoothNormal;
    LibraryPipeline vertexTestZ;
    LibraryPipeline vertexTestZMS;
    LibraryPipeline rspWorld;
    LibraryPipeline depthFromColor;
    LibraryPipeline colorFromDepth;
    // Built only for 2, 4 or 8 samples; other counts keep what was built.
    LibraryPipeline depthFromColorMS;
    LibraryPipeline colorFromDepthMS;
    LibraryPipeline textureDecode;
    LibraryPipeline textureCopy;
    LibraryPipeline msaaResolve; // built as the two above
    LibraryPipeline viLinear;
    LibraryPipeline viNearest;
    LibraryPipeline viPixelScaling;

    // The depth the device stores for each console depth word (index: the
    // word without its two slope bits, word >> 2) as the colour-to-depth
    // copy decodes it: read once by setupCommonShaders, bit for bit what the
    // copy's shader writes into a depth target, so a depth clear of that
    // value stands for the copy of a one-word rectangle. Empty when it could
    // not be read.
    std::vector<float> consoleDepths;

    ShaderLibrary(bool usesHDR, bool usesHardwareResolve);
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // The samplers, then every record that does not depend on multisampling.
    void setupCommonShaders(rhi::RenderInterface* renderInterface, rhi::RenderDevice* device);
    // (Re)builds the records whose targets or inputs depend on the sample count.
    void setupMultisamplingShaders(rhi::RenderInterface* renderInterface, rhi::RenderDevice* device,
                                   const rhi::RenderMultisampling& multisampling);
    // The eighteen immutable samplers of the raster pipelines: linear, then nearest.
    RasterSamplers rasterSamplers() const;
};

} // namespace Prism
