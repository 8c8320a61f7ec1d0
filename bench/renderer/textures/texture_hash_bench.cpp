// The texture-memory hash of registration (version 5) over 4 KiB tiles, 10^6
// hashes each, against XXH3 of the same 4,096 bytes in one call: a 16-bit
// tile read as one block, a 16-bit tile read row by row (odd rows with their
// word swap), and an 8-bit palette tile whose used entries are collected.
// "allocations" counts heap allocations per hash and must stay 0.
#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <vector>

#include "prism/texture_cache.h"
#include "support/allocation_counter.h"
#include "support/smoke_run.h"

namespace {

constexpr int64_t hashes = 1000000;

const std::vector<uint8_t>& tmem() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(4096);
        for (uint32_t i = 0; i < b.size(); i++) b[i] = uint8_t(i * 2654435761u >> 24);
        return b;
    }();
    return bytes;
}

Prism::TileDescriptor tile(uint8_t fmt, uint8_t siz, uint16_t line) {
    Prism::TileDescriptor t;
    t.fmt = fmt;
    t.siz = siz;
    t.line = line;
    return t;
}

void BM_OneShotXXH3Reference(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(XXH3_64bits(tmem().data(), tmem().size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096);
}

// Arguments: fmt, siz, line (64-bit words), width, height, tlut.
void BM_HashTMEMVersion5(benchmark::State& state) {
    const Prism::TileDescriptor t = tile(uint8_t(state.range(0)), uint8_t(state.range(1)), uint16_t(state.range(2)));
    const uint16_t width = uint16_t(state.range(3)), height = uint16_t(state.range(4));
    const uint32_t tlut = uint32_t(state.range(5));
    const size_t before = bench::allocation_count();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Prism::TextureCache::hashTMEM(tmem().data(), t, width, height, tlut, 5));
    }
    state.counters["allocations"] = double(bench::allocation_count() - before) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096);
}

} // namespace

BENCHMARK(BM_OneShotXXH3Reference)->Iterations(bench::iterations(hashes));
BENCHMARK(BM_HashTMEMVersion5)
    ->ArgNames({"fmt", "siz", "line", "width", "height", "tlut"})
    ->Args({0, 2, 16, 64, 32, 0})          // one 4,096-byte block
    ->Args({0, 2, 16, 60, 34, 0})          // 34 rows of 120 bytes, 128 apart
    ->Args({2, 1, 8, 64, 32, 0x8000})      // 2 KiB of indices and their entries
    ->Iterations(bench::iterations(hashes));
