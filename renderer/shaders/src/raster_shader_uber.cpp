/*
 * Creates the general raster pipelines, which serve any description while its specialised shader
 * is missing, and three dither-noise pipelines. The constructor loads the programs, builds the
 * layout that specialised shaders share, and spreads the pipeline variants over job lists worked
 * by threads. The thread of list 0 makes pipeline 0 first and the others wait for it. Meanwhile
 * the constructing thread makes the noise pipelines. waitForPipelineCreation joins the threads and
 * releases what only creation needed, so it has to run before the pipelines are relied on.
 */
#include "shaders/raster_shader_uber.h"

#include <stdexcept>
#include <string>

#include "platform/thread.h"
#include "prism/framebuffers/descriptor_sets.h"
#include "prism/framebuffers/target_formats.h"
#include "shaders/embedded_spirv.h"
#include "shaders/raster_records.h"
#include "shaders/shader_library.h"

namespace Prism {

namespace {

// Never returns null: a missing program and a refusal by the device both throw with the program's
// name.
std::unique_ptr<rhi::RenderShader> embeddedShader(rhi::RenderDevice* device, const char* name, const char* entry) {
    const EmbeddedSpirv* program = findEmbeddedSpirv(name);
    if (program == nullptr) throw std::runtime_error(std::string("raster program ") + name + " is not embedded");
    auto shader = device->createShader(program->words.data(), program->words.size_bytes(), entry,
                                       rhi::RenderShaderFormat::SPIRV);
    if (!shader) throw std::runtime_error(std::string("the device refused raster program ") + name);
    return shader;
}

} // namespace

std::vector<std::vector<uint32_t>> RasterShaderUber::jobDistribution(uint32_t threadCount) {
    // At least one list even for a thread count of 0, and at most MaxThreads.
    const uint32_t lists = std::max(1u, std::min(threadCount, MaxThreads));
    std::vector<std::vector<uint32_t>> jobs(lists);
    // Dealing in turn keeps list lengths within one of each other and puts pipeline 0 at the head
    // of list 0, which pipelineThreadLoop depends on. With three lists, pipeline 4 goes to list 1.
    for (uint32_t k = 0; k < PipelineCount; k++) jobs[k % lists].push_back(k);
    return jobs;
}

RasterShaderUber::RasterShaderUber(rhi::RenderDevice* device, rhi::RenderShaderFormat shaderFormat,
                                   const rhi::RenderMultisampling& multisampling, const ShaderLibrary* shaderLibrary,
                                   uint32_t threadCount) {
    if (shaderFormat != rhi::RenderShaderFormat::SPIRV)
        throw std::runtime_error("the raster ubershaders are built from SPIR-V only");
    usesHDR = shaderLibrary->usesHDR;
    const rhi::RenderDeviceCapabilities& caps = device->getCapabilities();
    // Never below one, even if the device's limit comes out as 0. The same number sizes the
    // descriptor sets and the specialization constant, and RasterShaderCache passes it on to
    // specialised shaders.
    textureArraySize = std::max(1u, textureArrayCapacityLimit(caps));

    vertexShader = embeddedShader(device, "raster/uber.vert", "VSMain");
    pixelShader = embeddedShader(device, pixelProgramFor(multisampling.sampleCount), "PSMain");

    rhi::RenderPipelineLayoutBuilder layout;
    layout.begin();
    layout.addPushConstant(0, 0, sizeof(RasterParams), rhi::RenderShaderStageFlag::VERTEX | rhi::RenderShaderStageFlag::PIXEL);
    // One description serves both texture sets added below.
    const TextureArrayDescriptorSet textures(nullptr, textureArraySize);
    layout.addDescriptorSet(RasterCommonDescriptorSet(shaderLibrary->rasterSamplers(), caps.raytracing, nullptr).getDesc());
    layout.addDescriptorSet(textures.getDesc());
    layout.addDescriptorSet(textures.getDesc());
    layout.addDescriptorSet(RasterFramebufferDescriptorSet(nullptr).getDesc());
    layout.end();
    pipelineLayout = device->createPipelineLayout(layout.getDesc());
    if (!pipelineLayout) throw std::runtime_error("the device refused the raster pipeline layout");

    const auto distribution = jobDistribution(threadCount);
    // All lists are complete before the first thread starts and are not changed until the threads
    // are joined, so they are read without a lock.
    pipelineJobs.resize(distribution.size());
    for (size_t list = 0; list < distribution.size(); list++) {
        for (uint32_t index : distribution[list]) {
            RasterShader::PipelineCreation job;
            job.device = device;
            // Jobs hold raw pointers to the layout and shaders, which must therefore outlive the
            // threads.
            job.pipelineLayout = pipelineLayout.get();
            job.vertexShader = vertexShader.get();
            job.pixelShader = pixelShader.get();
            job.alphaBlend = true;
            job.disableDepthClip = true;
            // The index is a three-bit combination: 6 means depth update and coverage add without
            // depth compare. pipelineIndex has to map the flags back to the same number.
            job.zCmp = (index & 1) != 0;
            job.zUpd = (index & 2) != 0;
            job.cvgAdd = (index & 4) != 0;
            job.usesHDR = usesHDR;
            job.specConstants = {{TextureArraySizeSpecId, textureArraySize}};
            job.multisampling = multisampling;
            pipelineJobs[list].push_back(job);
        }
    }
    // A list whose thread the system refuses is worked through here, in
    // order: pipeline 0's list is the first, so no list waits for it forever.
    std::vector<uint32_t> refused;
    for (uint32_t i = 0; i < pipelineJobs.size(); i++) {
        // The lambda copies `i`, since the loop variable changes before the thread reads it.
        std::thread thread = platform::start_optional_thread(
            "ubershader pipeline thread", "its pipelines are made on the thread that sets the renderer up",
            [this, i] { pipelineThreadLoop(i); });
        if (thread.joinable()) {
            pipelineThreads.push_back(std::move(thread));
        } else {
            refused.push_back(i);
        }
    }
    try {
        for (uint32_t i : refused) pipelineThreadLoop(i);
    } catch (...) {
        for (std::thread& thread : pipelineThreads) thread.join();
        throw;
    }

    // The dither-noise passes, while the threads work: they add or take
    // away noise from the colour and keep the target's alpha.
    struct Noise {
        const char* program;
        rhi::RenderBlendOperation operation;
        std::unique_ptr<rhi::RenderPipeline>* pipeline;
    };
    // Each entry points at the member that receives its pipeline, so one loop fills all three.
    const Noise noise[] = {
        {"raster/dither_noise_add.frag", rhi::RenderBlendOperation::ADD, &ditherNoiseAddPipeline},
        {"raster/dither_noise_subtract.frag", rhi::RenderBlendOperation::REV_SUBTRACT, &ditherNoiseSubtractPipeline},
        {"raster/dither_noise_darken.frag", rhi::RenderBlendOperation::REV_SUBTRACT, &ditherNoiseDarkenPipeline},
    };
    try {
        // Uses vertexShader, which waitForPipelineCreation releases, so these pipelines must be
        // made before that call.
        for (const Noise& n : noise) createDitherNoisePipeline(device, n.program, n.operation, *n.pipeline, multisampling);
    } catch (...) {
        // Destroying a std::thread that is still joinable ends the program, and a throwing
        // constructor gets no destructor call, so the threads are joined before the exception goes
        // on.
        waitForPipelineCreation();
        throw;
    }
}

void RasterShaderUber::createDitherNoisePipeline(rhi::RenderDevice* device, const char* name,
                                                 rhi::RenderBlendOperation operation,
                                                 std::unique_ptr<rhi::RenderPipeline>& pipeline,
                                                 const rhi::RenderMultisampling& multisampling) {
    // Needed only while the pipeline is created; it is released when this method returns.
    auto program = embeddedShader(device, name, "PSMain");
    rhi::RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = pipelineLayout.get();
    desc.vertexShader = vertexShader.get();
    desc.pixelShader = program.get();
    // These passes use the ubershader's vertex program, so they need the same vertex input.
    desc.inputSlots.assign(RasterShader::inputSlots().begin(), RasterShader::inputSlots().end());
    desc.inputElements.assign(RasterShader::inputElements().begin(), RasterShader::inputElements().end());
    desc.primitiveTopology = rhi::RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.cullMode = rhi::RenderCullMode::NONE;
    desc.depthTargetFormat = depthTargetFormat();
    desc.renderTargetFormat[0] = colorTargetFormat(usesHDR);
    desc.renderTargetCount = 1;
    // Source and target both count fully in the colour: noise of 0.1 on 0.5 gives 0.6 with ADD and
    // 0.4 with REV_SUBTRACT, which is target minus source. The alpha factors of zero and one keep
    // the target's alpha.
    desc.renderTargetBlend[0] = {true, rhi::RenderBlend::ONE, rhi::RenderBlend::ONE, operation,
                                 rhi::RenderBlend::ZERO, rhi::RenderBlend::ONE, rhi::RenderBlendOperation::ADD,
                                 rhi::RenderColorWriteEnable::ALL};
    desc.multisampling = multisampling;
    pipeline = device->createGraphicsPipeline(desc);
}

// The threads use this object's members, so they must be finished before those are destroyed.
RasterShaderUber::~RasterShaderUber() { waitForPipelineCreation(); }

void RasterShaderUber::pipelineThreadLoop(uint32_t threadIndex) {
    if (threadIndex > 0) {
        std::unique_lock lock(mutex);
        // The predicate covers both a spurious wake-up and a thread that arrives after the
        // notification.
        pipelineZeroCreated.wait(lock, [&] { return pipelineZeroDone; });
    }
    for (const RasterShader::PipelineCreation& job : pipelineJobs[threadIndex]) {
        const uint32_t index = pipelineIndex(job.zCmp, job.zUpd, job.cvgAdd);
        if (index == 0) {
            {
                std::lock_guard lock(mutex);
                // Created under the lock, so `pipelineZeroDone` and the pipeline become visible
                // together to the threads that waited.
                pipelines[0] = RasterShader::createPipeline(job);
                pipelineZeroDone = true;
            }
            pipelineZeroCreated.notify_all();
        } else {
            // No lock is needed: every index is in exactly one list, so no two threads write the
            // same element.
            pipelines[index] = RasterShader::createPipeline(job);
        }
    }
}

// Later calls return at once. Two threads must not be in here together, as both would try to join
// the same threads.
void RasterShaderUber::waitForPipelineCreation() {
    if (pipelinesCreated) return;
    for (std::thread& thread : pipelineThreads) thread.join();
    pipelineThreads.clear();
    // The jobs point at the shaders released next, and by now no thread reads them. The layout
    // stays, because specialised shaders are built with it later.
    pipelineJobs.clear();
    vertexShader.reset();
    pixelShader.reset();
    pipelinesCreated = true;
}

} // namespace Prism
