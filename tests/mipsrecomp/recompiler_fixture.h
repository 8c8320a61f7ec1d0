#pragma once
// Builds contexts from assembled code and translates their functions with
// the recording generator, capturing what the recompiler prints.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "mipsrecomp/translate.h"
#include "support/mips_assembler.h"
#include "support/recording_generator.h"

namespace test::mips {

class RecompilerTest : public ::testing::Test {
public:
    RecompilerDecoding decoding;
    mipsrecomp::Context context;
    mipsrecomp::StaticFunctionLists statics;

    // Assembles `source` at `vram` into a new section of the context.
    Assembly section(std::string_view source, uint32_t vram = 0x80000000, bool relocatable = false) {
        Assembly assembly = assemble(source, vram);
        last_section = add_section(context, vram, assembly.words, relocatable);
        return assembly;
    }

    // A function of the last section, from label `start` up to label `end`
    // (or the end of the section), named after its first label.
    size_t function(const Assembly& assembly, std::string_view start, std::string_view end = {}) {
        const uint32_t from = assembly.address(start);
        const uint32_t to = end.empty() ? assembly.vram + 4 * uint32_t(assembly.words.size()) : assembly.address(end);
        return add_function(context, last_section, from, (to - from) / 4, std::string(start));
    }

    struct Result {
        bool ok = false;
        std::vector<std::string> ops;  // without comments
        std::vector<std::string> log;
        std::string text;              // indentation with the recorded operations echoed
        std::string out, err;
    };

    Result translate(size_t function_index, bool tag_reference_relocations = true) {
        std::ostringstream text;
        RecordingGenerator generator(&text);
        Result r;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        r.ok = mipsrecomp::drive_live_recompile<mipsrecomp::Generator>(generator, context, function_index, text,
                                                                      statics, tag_reference_relocations);
        r.err = testing::internal::GetCapturedStderr();
        r.out = testing::internal::GetCapturedStdout();
        r.ops = generator.operations();
        r.log = generator.log();
        r.text = text.str();
        return r;
    }

    uint16_t last_section = 0;
};

}  // namespace test::mips
