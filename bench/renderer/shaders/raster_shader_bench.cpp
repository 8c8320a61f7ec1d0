// Per-description costs of the raster shader cache: specialising the
// largest specialisable raster program (on a compile thread; the goal is
// well under a millisecond) and submitting a draw's description (on the
// display-list thread: one hash and one look-up), against hashing alone.
#include <algorithm>

#include <benchmark/benchmark.h>

#include "shaders/embedded_spirv.h"
#include "shaders/raster_shader.h"
#include "shaders/raster_shader_cache.h"
#include "shaders/spirv_specializer.h"

namespace {

const Prism::EmbeddedSpirv& largestRasterProgram() {
    const Prism::EmbeddedSpirv* largest = nullptr;
    for (const auto& slot : Prism::RasterShader::spirvModuleSlots) {
        const Prism::EmbeddedSpirv* program = Prism::findEmbeddedSpirv(slot.program);
        if (largest == nullptr || program->words.size() > largest->words.size()) largest = program;
    }
    return *largest;
}

void BM_SpecializeLargestRasterProgram(benchmark::State& state) {
    const Prism::EmbeddedSpirv& program = largestRasterProgram();
    Prism::SpirvModule module;
    module.parse(program.words.data(), program.words.size_bytes());
    // Descriptions of one- and two-cycle draws with different combiners and blenders.
    std::vector<Prism::SpecConstantValue> values{{0, {0}}, {1, {0}}, {2, {0}}, {3, {0}}, {4, {0}}};
    std::vector<uint8_t> output;
    uint32_t call = 0;
    for (auto _ : state) {
        values[0].values[0] = 0x0C184240u ^ (call * 0x00550000u);
        values[1].values[0] = (call & 1u) << 20 | 2u << 12;
        values[2].values[0] = 0xFFFCF9FCu ^ (call * 0x9E3779B9u);
        values[3].values[0] = 0x00121824u ^ (call * 0x7F4A7C15u);
        values[4].values[0] = call & 8u;
        ++call;
        const bool ok = Prism::SpirvSpecializer::specialize(module, values.data(), uint32_t(values.size()), output, true);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetLabel(std::string(program.name) + ", " + std::to_string(program.words.size()) + " words");
}
BENCHMARK(BM_SpecializeLargestRasterProgram)->Unit(benchmark::kMicrosecond);

// A frame's draws repeat a few descriptions; every one was submitted before.
void BM_SubmitRepeatedDescriptions(benchmark::State& state) {
    Prism::RasterShaderCache cache(0, 1);
    Prism::ShaderDescription descriptions[64];
    for (uint32_t i = 0; i < 64; i++) {
        descriptions[i] = {i * 0x01010101u, 0x00FF0000u, 0x0C184240u, i & 1u, 8u};
        cache.submit(descriptions[i]);
    }
    cache.clearPendingQueue();
    uint32_t i = 0;
    for (auto _ : state) cache.submit(descriptions[i++ & 63]);
}
BENCHMARK(BM_SubmitRepeatedDescriptions);

void BM_HashDescriptionReference(benchmark::State& state) {
    Prism::ShaderDescription descriptions[64];
    for (uint32_t i = 0; i < 64; i++) descriptions[i] = {i * 0x01010101u, 0x00FF0000u, 0x0C184240u, i & 1u, 8u};
    uint32_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(descriptions[i++ & 63].hash());
}
BENCHMARK(BM_HashDescriptionReference);

} // namespace
