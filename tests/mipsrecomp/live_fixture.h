#pragma once
// Assembled MIPS functions translated to native code and run on a console:
// the context is built from assembler source, every function is translated
// with one live generator, and the finished output's functions run on the
// fixture's memory and registers.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "mipsrecomp/live_generator.h"
#include "support/console_fixture.h"
#include "support/mips_assembler.h"

namespace test::mips {

class LiveTest : public ConsoleFixture {
protected:
    static constexpr uint32_t code_vram = 0x80001000;

    RecompilerDecoding decoding;
    mipsrecomp::Context context;
    mipsrecomp::LiveGeneratorInputs inputs;  // the runtime's entry points
    std::unique_ptr<mipsrecomp::LiveGenerator> generator;
    mipsrecomp::LiveRecompilerOutput output;
    std::string messages;  // what translation printed

    // Assembles `source` into a new section of the context.
    Assembly section(std::string_view source, uint32_t vram = code_vram, bool relocatable = false) {
        Assembly assembly = assemble(source, vram);
        last_section = add_section(context, vram, assembly.words, relocatable);
        return assembly;
    }

    // A function of the last section from label `start` up to label `end`
    // (or the section's end), named after `start`.
    size_t function(const Assembly& assembly, std::string_view start, std::string_view end = {}) {
        const uint32_t from = assembly.address(start);
        const uint32_t to = end.empty() ? assembly.vram + 4 * uint32_t(assembly.words.size()) : assembly.address(end);
        return add_function(context, last_section, from, (to - from) / 4, std::string(start));
    }

    // Translates every function with one generator and finishes it; gives
    // whether the output is good.
    bool build() {
        generator = std::make_unique<mipsrecomp::LiveGenerator>(context.functions.size(), inputs);
        mipsrecomp::StaticFunctionLists statics;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool translated = true;
        for (size_t i = 0; i < context.functions.size() && translated; i++) {
            std::ostringstream text;
            translated = mipsrecomp::recompile_function_live(*generator, context, i, text, statics, true);
        }
        messages = testing::internal::GetCapturedStderr();
        messages += testing::internal::GetCapturedStdout();
        output = mipsrecomp::finish_live_output(*generator);
        return translated && output.good;
    }

    void run(size_t function_index) { output.functions.at(function_index)(rdram, &ctx); }

    uint16_t last_section = 0;
};

}  // namespace test::mips
