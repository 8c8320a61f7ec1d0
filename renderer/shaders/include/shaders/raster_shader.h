#pragma once
// Specialised raster shaders: for one shader description, a pipeline whose
// programs have the combiner and other-mode words fixed. Also the pipeline
// state every raster pipeline derives from a description, the vertex input
// layout they share, and the multisampling record.
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "rhi/rhi.h"
#include "shaders/shader_description.h"
#include "shaders/spirv_module.h"

namespace Prism {

class ShaderCompiler;

// The raster shader cache's parsed specialisable programs, by slot.
using RasterSpirvModules = std::array<SpirvModule, 10>;

// Specialization constant of every raster pixel program that sizes its
// texture arrays; given at pipeline creation.
constexpr uint32_t TextureArraySizeSpecId = 5;

struct RasterShader {
    struct PipelineCreation {
        rhi::RenderDevice* device = nullptr;
        const rhi::RenderPipelineLayout* pipelineLayout = nullptr;
        const rhi::RenderShader* vertexShader = nullptr;
        const rhi::RenderShader* pixelShader = nullptr;
        bool alphaBlend = false;
        bool culling = false;
        bool disableDepthClip = false;
        bool zCmp = false;
        bool zUpd = false;
        bool cvgAdd = false;
        bool usesHDR = false;
        std::vector<rhi::RenderSpecConstant> specConstants;
        rhi::RenderMultisampling multisampling;
    };

    struct Texts {
        std::string vertex;
        std::string pixel;
    };

    // Embedded programs loadSpirvModules parses, by slot.
    struct ModuleSlot {
        uint32_t slot;
        const char* program;
    };
    static const std::array<ModuleSlot, 6> spirvModuleSlots;

    ShaderDescription description;
    rhi::RenderDevice* device = nullptr;
    std::unique_ptr<rhi::RenderPipeline> pipeline;
    // The drawing paths that drew with it (ShaderAdoption::Path bits).
    mutable std::atomic<uint32_t> drawnBy{0};

    // Specialises the programs for the description on the calling thread
    // and creates the pipeline. Throws std::runtime_error when a program
    // cannot be specialised or the device refuses it; only SPIR-V is built.
    RasterShader(rhi::RenderDevice* device, const ShaderDescription& description,
                 const rhi::RenderPipelineLayout* pipelineLayout, rhi::RenderShaderFormat shaderFormat,
                 const rhi::RenderMultisampling& multisampling, const ShaderCompiler* shaderCompiler,
                 const RasterSpirvModules& spirvModules, uint32_t textureArraySize);
    RasterShader(const RasterShader&) = delete;
    RasterShader& operator=(const RasterShader&) = delete;

    // The record the constructor hands to createPipeline, shaders left empty.
    static PipelineCreation pipelineStateFor(const ShaderDescription& description,
                                             const rhi::RenderMultisampling& multisampling);
    static std::unique_ptr<rhi::RenderPipeline> createPipeline(const PipelineCreation& creation);
    // The entry texts of the specialised shader, as the inspector shows them.
    static Texts generateHLSL(const ShaderDescription& description);
    // Parses the embedded specialisable programs into their slots; returns
    // the result of the last parse.
    static bool loadSpirvModules(RasterSpirvModules& spirvModules);
    // The module slots a description uses: vertex, then pixel.
    static std::array<uint32_t, 2> moduleSlotsFor(const ShaderDescription& description, uint32_t sampleCount);

    // otherMode: omL in the low half, omH in the high half.
    static bool usesHardwareBlending(uint64_t otherMode);
    static bool cycleReadsMemoryColor(uint32_t omL, uint32_t cycle, bool forceBlend);

    // Every raster pipeline's vertex inputs: six buffers of one attribute.
    static const std::array<rhi::RenderInputSlot, 6>& inputSlots();
    static const std::array<rhi::RenderInputElement, 6>& inputElements();
};

rhi::RenderMultisampling makeMultisampling(uint32_t sampleCount, bool samplePositionsSupported);

} // namespace Prism
