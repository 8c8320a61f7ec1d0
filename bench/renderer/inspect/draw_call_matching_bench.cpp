// Draw-call matching: 100,000 calls over 1,000 distinct queries against a
// library of 50 presets, answered from warm caches and from cleared ones,
// against the hash of the same queries alone (the floor of every call).
#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <string>
#include <vector>

#include "prism/preset_drawcall.h"

namespace {

using namespace Prism;

constexpr size_t callCount = 100000;
constexpr size_t distinctQueries = 1000;
constexpr size_t presetCount = 50;

struct Fixture {
    PresetDrawCallLibrary library;
    std::map<std::string, PresetMaterial> materials;
    std::vector<PresetDrawCallQuery> queries;

    Fixture() {
        for (size_t i = 0; i < 10; i++) materials["material " + std::to_string(i)].lightScale = float(i);
        // Presets on textures, combiners and other modes, as a texture pack's
        // material library would hold them.
        for (size_t i = 0; i < presetCount; i++) {
            PresetDrawCall& preset = library.presetMap["preset " + std::to_string(i)];
            preset.materialPresetName = "material " + std::to_string(i % 10);
            preset.key.tmemHashes[0] = 0x1000 + i * 7;
            preset.key.combineL = uint32_t(i % 5);
            preset.key.otherModeL = uint32_t(i << 4);
            preset.mask = {0xF0, 0, 0, i % 3 == 0 ? 0x100u : i % 3 == 1 ? 0x80u : 0x200u};
        }
        for (size_t i = 0; i < distinctQueries; i++) {
            PresetDrawCallQuery q;
            q.tmemHashes[0] = 0x1000 + i;
            q.tmemHashes[1] = i % 4 == 0 ? 0x9000 + i : 0;
            q.combineL = uint32_t(i % 7);
            q.otherModeL = uint32_t(i << 4);
            q.geometryMode = uint32_t(i * 31);
            queries.push_back(q);
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Seconds per call, printed with its prefix (n for nanoseconds).
void setPerCall(benchmark::State& state) {
    state.counters["per_call"] = benchmark::Counter(double(callCount), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}

void setCounters(benchmark::State& state, const PresetDrawCallLibrary& library) {
    setPerCall(state);
    state.counters["cached_queries"] = double(library.queryResolvedMap.size());
    state.counters["materials"] = double(library.materialList.size());
}

// Matches the first `count` calls of the cycle over the distinct queries.
size_t matchCalls(Fixture& f, size_t count) {
    size_t matched = 0;
    for (size_t i = 0; i < count; i++) {
        matched += f.library.matchDrawCall(f.queries[i % distinctQueries], f.materials).size();
    }
    return matched;
}

void BM_MatchDrawCallWarm(benchmark::State& state) {
    Fixture& f = fixture();
    f.library.clearCaches();
    matchCalls(f, distinctQueries);
    for (auto _ : state) benchmark::DoNotOptimize(matchCalls(f, callCount));
    setCounters(state, f.library);
}

// Every call a miss: the caches are cleared before each pass over the
// distinct queries.
void BM_MatchDrawCallCold(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        for (size_t pass = 0; pass < callCount / distinctQueries; pass++) {
            f.library.clearCaches();
            benchmark::DoNotOptimize(matchCalls(f, distinctQueries));
        }
    }
    setCounters(state, f.library);
}

void BM_QueryHashReference(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (size_t i = 0; i < callCount; i++) sum += XXH3_64bits(&f.queries[i % distinctQueries], 88);
        benchmark::DoNotOptimize(sum);
    }
    setPerCall(state);
}

BENCHMARK(BM_QueryHashReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchDrawCallWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchDrawCallCold)->Unit(benchmark::kMillisecond);

} // namespace
