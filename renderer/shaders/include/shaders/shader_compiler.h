// Run-time GLSL to SPIR-V compilation for generated shaders. The result is
// optimised like the programs built with the project, so that it is ready
// for the specialiser when the text reads its specialization constants
// through helper functions.
//
// One compiler object may be shared by several threads: every call keeps
// its state local. Compile and link errors are raised as std::runtime_error
// whose text begins "Shader compilation error: ".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Prism {

enum class ShaderStage { Vertex, Pixel, Compute };

class ShaderCompiler {
public:
    ShaderCompiler();
    ~ShaderCompiler();
    ShaderCompiler(const ShaderCompiler&) = delete;
    ShaderCompiler& operator=(const ShaderCompiler&) = delete;

    // Compiles one GLSL text whose `main` becomes the entry point
    // `entryName` (for example "PSMain").
    void compile(std::string_view text, const std::string& entryName, ShaderStage stage,
                 std::vector<uint32_t>& outCode) const;

    // Links several GLSL texts of one stage (a generated text with library
    // texts holding the functions it calls) into one program.
    void link(const std::string& entryName, ShaderStage stage, std::span<const std::string_view> texts,
              std::vector<uint32_t>& outCode) const;

    // Raises the error for a failed step, with the tool's diagnostics.
    static void reportErrors(bool succeeded, const char* infoLog);
};

} // namespace Prism
