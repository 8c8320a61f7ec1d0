#include "shaders/shader_compiler.h"

#include <memory>
#include <stdexcept>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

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
        if (i == 0) {
            shader->setEntryPoint(entryName.c_str());
            shader->setSourceEntryPoint("main");
        }
        const bool parsed = shader->parse(GetDefaultResources(), GlslVersion, false, messages);
        reportErrors(parsed, shader->getInfoLog());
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
    reportErrors(!code.empty(), errors.c_str());
    outCode.assign(code.begin(), code.end());
}

} // namespace Prism
