#pragma once
// The ubershader set: raster pipelines that draw any draw call, reading the
// combiner and other-mode words per draw. Eight pipelines differ in depth
// test, depth write and coverage accumulation; three more draw post-blend
// dither noise. The set owns the raster pipeline layout every raster
// pipeline is created with.
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "rhi/rhi.h"
#include "shaders/raster_shader.h"

namespace Prism {

struct ShaderLibrary;

class RasterShaderUber {
public:
    static constexpr uint32_t PipelineCount = 8;
    static constexpr uint32_t MaxThreads = 8;

    // threadCount is at least 1; at most eight threads are started.
    RasterShaderUber(rhi::RenderDevice* device, rhi::RenderShaderFormat shaderFormat,
                     const rhi::RenderMultisampling& multisampling, const ShaderLibrary* shaderLibrary,
                     uint32_t threadCount);
    ~RasterShaderUber();
    RasterShaderUber(const RasterShaderUber&) = delete;
    RasterShaderUber& operator=(const RasterShaderUber&) = delete;

    // Joins the creation threads once; `pipelines` may be read afterwards.
    void waitForPipelineCreation();
    static constexpr uint32_t pipelineIndex(bool zCmp, bool zUpd, bool cvgAdd) {
        return (cvgAdd ? 4u : 0u) + (zUpd ? 2u : 0u) + (zCmp ? 1u : 0u);
    }
    const rhi::RenderPipeline* pipelineFor(bool zCmp, bool zUpd, bool cvgAdd) const {
        return pipelines[pipelineIndex(zCmp, zUpd, cvgAdd)].get();
    }
    // The embedded ubershader pixel program for a sample count.
    static const char* pixelProgramFor(uint32_t sampleCount) {
        return sampleCount > 1 ? "raster/uber_ms.frag" : "raster/uber.frag";
    }
    // The pipeline indices each creation thread builds, in order.
    static std::vector<std::vector<uint32_t>> jobDistribution(uint32_t threadCount);

    std::array<std::unique_ptr<rhi::RenderPipeline>, PipelineCount> pipelines;
    std::unique_ptr<rhi::RenderPipeline> ditherNoiseAddPipeline;
    std::unique_ptr<rhi::RenderPipeline> ditherNoiseSubtractPipeline;
    std::unique_ptr<rhi::RenderPipeline> ditherNoiseDarkenPipeline;
    std::unique_ptr<rhi::RenderPipelineLayout> pipelineLayout;
    // Size of the texture arrays (sets 1 and 2) in the layout and programs.
    uint32_t textureArraySize = 1;
    bool usesHDR = false;

private:
    void pipelineThreadLoop(uint32_t threadIndex);
    void createDitherNoisePipeline(rhi::RenderDevice* device, const char* name, rhi::RenderBlendOperation operation,
                                   std::unique_ptr<rhi::RenderPipeline>& pipeline,
                                   const rhi::RenderMultisampling& multisampling);

    std::mutex mutex;
    std::condition_variable pipelineZeroCreated;
    bool pipelineZeroDone = false;
    bool pipelinesCreated = false;
    std::vector<std::vector<RasterShader::PipelineCreation>> pipelineJobs;
    std::vector<std::thread> pipelineThreads;
    std::unique_ptr<rhi::RenderShader> vertexShader;
    std::unique_ptr<rhi::RenderShader> pixelShader;
};

} // namespace Prism
