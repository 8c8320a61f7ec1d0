// Specialising a program runs once per new shader description, on the
// compile threads; the goal is well under a millisecond per call.
#include <algorithm>

#include <benchmark/benchmark.h>

#include "shaders/embedded_spirv.h"
#include "shaders/spirv_module.h"
#include "shaders/spirv_specializer.h"

namespace {

// Times specialising and parsing of the embedded program with the most words, as the upper end of
// what a compile thread meets. The first benchmark parses once, untimed, and specialises that one
// module again and again with changing values; the second times the parse itself, reusing one
// module object.
const Prism::EmbeddedSpirv& largestProgram() {
    const auto programs = Prism::embeddedSpirvPrograms();
    return *std::max_element(programs.begin(), programs.end(),
                             [](const auto& a, const auto& b) { return a.words.size() < b.words.size(); });
}

void BM_SpecializeLargestProgram(benchmark::State& state) {
    const Prism::EmbeddedSpirv& program = largestProgram();
    Prism::SpirvModule module;
    module.parse(program.words.data(), program.words.size_bytes());
    // One value per declared id, varied per call so different code dies.
    std::vector<Prism::SpecConstantValue> values;
    // Ids are taken to run from 0 without gaps, so the index doubles as the id.
    for (uint32_t id = 0; id < module.specializations.size(); ++id) {
        values.push_back({id, {0}});
    }
    // Kept outside the loop so its storage can carry over from one call to the next.
    std::vector<uint8_t> output;
    uint32_t call = 0;
    for (auto _ : state) {
        for (Prism::SpecConstantValue& value : values) {
            // Each id sees a three-bit window of the counter: at call 5, ids 0, 1 and 2 get 5, 2
            // and 1, and higher ids 0.
            value.values[0] = (call >> value.specId) & 7;
        }
        ++call;
        const bool ok = Prism::SpirvSpecializer::specialize(module, values.data(), uint32_t(values.size()), output, true);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetLabel(std::string(program.name) + ", " + std::to_string(program.words.size()) + " words");
}
BENCHMARK(BM_SpecializeLargestProgram)->Unit(benchmark::kMicrosecond);

void BM_ParseLargestProgram(benchmark::State& state) {
    const Prism::EmbeddedSpirv& program = largestProgram();
    Prism::SpirvModule module;
    for (auto _ : state) {
        benchmark::DoNotOptimize(module.parse(program.words.data(), program.words.size_bytes()));
    }
}
BENCHMARK(BM_ParseLargestProgram)->Unit(benchmark::kMicrosecond);

} // namespace
