/*
 * Compiles GLSL text through ShaderCompiler and checks the SPIR-V words it leaves in the caller's
 * vector: they have to validate and carry the entry point name asked for. The first test takes its
 * words on through SpirvModule and SpirvSpecializer, so it also covers the hand-over from compiler
 * to specialiser. Failures are expected as std::runtime_error with the output vector left as it
 * was. The last test calls one compiler from several threads at once and expects the same words
 * from each.
 */
#include "shaders/shader_compiler.h"

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <spirv/unified1/spirv.hpp>

#include "shaders/spirv_module.h"
#include "shaders/spirv_specializer.h"
#include "spirv_words.h"

namespace {

using Prism::ShaderCompiler;
using Prism::ShaderStage;
using namespace spirv_test;

// The constant defaults to 0, so the store is reached only once mode is specialised to 2. It
// passes through specUint first, so folding the branch means seeing through a function call.
constexpr std::string_view computeText = R"(#version 450
layout(local_size_x = 1) in;
layout(constant_id = 0) const uint mode = 0u;
layout(std430, set = 0, binding = 0) buffer Values { uint values[]; };
uint specUint(uint value) { return value; }
void main() {
    if (specUint(mode) == 2u) { values[0] = values[1] * 3u; }
}
)";

std::string entryPointName(const std::vector<uint32_t>& words) {
    for (const Instruction& inst : instructions(words)) {
        if (inst.opcode == spv::OpEntryPoint) {
            // The name is a nul-terminated string packed into the words after the opcode word, the
            // execution model and the function id, hence index 3.
            return reinterpret_cast<const char*>(&inst.words[3]);
        }
    }
    return {};
}

TEST(ShaderCompiler, CompilesToAValidSpecialisableProgram) {
    ShaderCompiler compiler;
    std::vector<uint32_t> code;
    compiler.compile(computeText, "CSMain", ShaderStage::Compute, code);
    EXPECT_EQ(validate(code), "");
    EXPECT_EQ(entryPointName(code), "CSMain");
    Prism::SpirvModule module;
    ASSERT_TRUE(module.parse(code.data(), code.size() * 4));
    EXPECT_EQ(module.specializations.size(), 1u);
    // The branch on the constant folds either way.
    for (uint32_t mode : {0u, 2u}) {
        SCOPED_TRACE(mode);
        // The 0 is the constant_id that the text gives to mode.
        const Prism::SpecConstantValue value{0, {mode}};
        std::vector<uint8_t> output;
        ASSERT_TRUE(Prism::SpirvSpecializer::specialize(module, &value, 1, output, true));
        const std::vector<uint32_t> words = toWords(output);
        EXPECT_EQ(validate(words), "");
        EXPECT_EQ(countOpcode(words, spv::OpBranchConditional), 0u);
        // With mode 2 the test 2 == 2 holds and the one store stays; with 0 it goes. A leftover
        // store to a function's temporary would be counted too.
        EXPECT_EQ(countOpcode(words, spv::OpStore), mode == 2 ? 1u : 0u);
    }
}

TEST(ShaderCompiler, RaisesCompileAndLinkErrors) {
    ShaderCompiler compiler;
    // Placeholder words that must survive each failed link.
    std::vector<uint32_t> code{1, 2, 3};
    struct Case {
        const char* label;
        std::vector<std::string_view> texts;
        const char* detail;
    };
    // The first text fails to compile. The second compiles, as helper is declared, and fails only
    // at linking, for want of a body.
    const Case cases[] = {
        {"undeclared name", {"#version 450\nvoid main() { undeclaredName = 1; }\n"}, "undeclaredName"},
        {"missing function", {"#version 450\nfloat helper();\nvoid main() { float x = helper(); }\n"}, "helper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            compiler.link("PSMain", ShaderStage::Pixel, c.texts, code);
            ADD_FAILURE() << "no error raised";
        } catch (const std::runtime_error& error) {
            const std::string text = error.what();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(text.rfind("Shader compilation error: ", 0), 0u) << text;
            EXPECT_NE(text.find(c.detail), std::string::npos) << text;
        }
        EXPECT_EQ(code, (std::vector<uint32_t>{1, 2, 3}));
    }
    EXPECT_THROW(ShaderCompiler::reportErrors(false, nullptr), std::runtime_error);
}

TEST(ShaderCompiler, LinksAGeneratedTextWithALibraryText) {
    const std::string_view texts[] = {
        "#version 450\nlayout(location = 0) out vec4 color;\nvec4 combine(vec4 a);\n"
        "void main() { color = combine(vec4(0.5)); }\n",
        "#version 450\nvec4 combine(vec4 a) { return a * 2.0; }\n",
    };
    ShaderCompiler compiler;
    std::vector<uint32_t> code;
    compiler.link("PSMain", ShaderStage::Pixel, texts, code);
    EXPECT_EQ(validate(code), "");
    EXPECT_EQ(entryPointName(code), "PSMain");
}

TEST(ShaderCompiler, ThreadsShareOneCompiler) {
    ShaderCompiler compiler;
    std::vector<uint32_t> expected;
    compiler.compile(computeText, "CSMain", ShaderStage::Compute, expected);
    // Sized before any thread starts, so the elements never move and each thread writes to its own
    // vector.
    std::vector<std::vector<uint32_t>> results(3);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                // The same vector is reused each round; words appended instead of replaced would
                // make it longer than expected.
                compiler.compile(computeText, "CSMain", ShaderStage::Compute, result);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, expected);
    }
}

} // namespace
