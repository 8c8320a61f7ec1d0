/*
 * Turns Vulkan-flavoured GLSL into optimised SPIR-V words. The single-text path forwards to the
 * linking path, where each text becomes its own glslang shader of the same stage before they are
 * linked into one program. The linked result is translated to SPIR-V, run through the SPIRV-Tools
 * performance passes and stripped of note instructions. A failing step throws through one shared
 * reporting helper, and the caller's output is assigned last, so an exception leaves it as it was.
 */
#include "shaders/shader_compiler.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/optimizer.hpp>
#include <spirv/unified1/spirv.hpp>

namespace Prism {

namespace {

EShLanguage languageOf(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::Vertex: return EShLangVertex;
    case ShaderStage::Pixel: return EShLangFragment;
    case ShaderStage::Compute: return EShLangCompute;
    }
    return EShLangVertex;
}

constexpr int GlslVersion = 450;

// Notes on source extensions and processing carry no meaning for the
// program, and the specialiser does not take them.
void dropNotes(std::vector<uint32_t>& code) {
    // A SPIR-V module starts with five header words, which stay in place; instructions follow from
    // word 5.
    constexpr size_t HeaderWords = 5;
    size_t out = HeaderWords;
    for (size_t pos = HeaderWords; pos < code.size();) {
        // The first word of an instruction packs its length above its opcode: 0x00020011 is two
        // words long with opcode 17.
        const uint32_t opcode = code[pos] & 0xFFFFu;
        const uint32_t count = code[pos] >> 16;
        if (count == 0 || pos + count > code.size()) {
            break;
        }
        if (opcode != spv::OpSourceExtension && opcode != spv::OpModuleProcessed) {
            // Compacts in place: out cannot pass pos, so a forward copy reads words before they
            // are overwritten.
            std::copy_n(code.begin() + pos, count, code.begin() + out);
            out += count;
        }
        pos += count;
    }
    code.resize(out);
}

} // namespace

ShaderCompiler::ShaderCompiler() {
    glslang::InitializeProcess();
}

ShaderCompiler::~ShaderCompiler() {
    glslang::FinalizeProcess();
}

void ShaderCompiler::reportErrors(bool succeeded, const char* infoLog) {
    if (succeeded) {
        return;
    }
    if (infoLog == nullptr) {
        throw std::runtime_error("Failed to get shader compiler error");
    }
    throw std::runtime_error(std::string("Shader compilation error: ") + infoLog);
}

void ShaderCompiler::compile(std::string_view text, const std::string& entryName, ShaderStage stage,
                             std::vector<uint32_t>& outCode) const {
    // The span points at the local parameter, which lives until link returns.
    link(entryName, stage, std::span<const std::string_view>(&text, 1), outCode);
}

void ShaderCompiler::link(const std::string& entryName, ShaderStage stage, std::span<const std::string_view> texts,
                          std::vector<uint32_t>& outCode) const {
    const EShLanguage language = languageOf(stage);
    const auto messages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules);
    std::vector<std::unique_ptr<glslang::TShader>> shaders;
    glslang::TProgram program;
    for (size_t i = 0; i < texts.size(); ++i) {
        auto shader = std::make_unique<glslang::TShader>(language);
        const char* source = texts[i].data();
        const int length = int(texts[i].size());
        shader->setStringsWithLengths(&source, &length, 1);
        shader->setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, 100);
        shader->setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_1);
        shader->setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_3);
        // Only the first text carries the entry point: main in the source is exported under
        // entryName.
        if (i == 0) {
            shader->setEntryPoint(entryName.c_str());
            shader->setSourceEntryPoint("main");
        }
        const bool parsed = shader->parse(GetDefaultResources(), GlslVersion, false, messages);
        reportErrors(parsed, shader->getInfoLog());
        // The program keeps raw pointers to the shaders. The vector is declared before the
        // program, so the shaders are destroyed after it.
        program.addShader(shader.get());
        shaders.push_back(std::move(shader));
    }
    const bool linked = program.link(messages);
    reportErrors(linked, program.getInfoLog());

    std::vector<unsigned int> code;
    spv::SpvBuildLogger logger;
    glslang::SpvOptions options;
    options.disableOptimizer = true;
    glslang::GlslangToSpv(*program.getIntermediate(language), code, &logger, &options);
    const std::string errors = logger.getAllMessages();
    // Success is judged by whether words came out; logger messages alongside a non-empty result do
    // not raise an error.
    reportErrors(!code.empty(), errors.c_str());

    // The same optimisation as the build step: specialization constants
    // read through helpers end up as plain operands the specialiser folds.
    spvtools::Optimizer optimizer(SPV_ENV_VULKAN_1_1);
    std::string optimizerErrors;
    optimizer.SetMessageConsumer([&](spv_message_level_t level, const char*, const spv_position_t&, const char* text) {
        // Lower levels are more severe, so this keeps errors and anything worse and drops warnings
        // and information.
        if (level <= SPV_MSG_ERROR) {
            optimizerErrors += std::string(text) + "\n";
        }
    });
    optimizer.RegisterPerformancePasses();
    std::vector<uint32_t> optimized;
    const bool ran = optimizer.Run(code.data(), code.size(), &optimized);
    reportErrors(ran, optimizerErrors.c_str());
    dropNotes(optimized);
    outCode = std::move(optimized);
}

} // namespace Prism
