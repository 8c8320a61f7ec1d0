// The console-memory forms against plain host pointer access: each form should
// cost one XOR and one add on top of the access itself. Both loops start on a
// 64-byte line (this file's -falign-loops, in CMakeLists.txt): left across a
// line boundary, the reference's loop ran at 5.5 us or at 11-19 us from run
// to run, at times slower than the forms it is the reference of.
#include <benchmark/benchmark.h>

#include <vector>

#include "recomp.h"

namespace {

constexpr size_t span = 1 << 16;

void BM_MemFormsBytesAndWords(benchmark::State& state) {
    std::vector<uint8_t> memory(span + 16);
    uint8_t* rdram = memory.data();
    const gpr base = 0xFFFFFFFF80000000ULL;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (size_t i = 0; i < span; i += 4) {
            sum += (uint32_t)MEM_BU(i + 1, base);
            sum += (uint32_t)MEM_W(i, base);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MemFormsBytesAndWords);

void BM_RawBytesAndWords(benchmark::State& state) {
    std::vector<uint8_t> memory(span + 16);
    const uint8_t* p = memory.data();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (size_t i = 0; i < span; i += 4) {
            sum += p[i + 1];
            sum += *reinterpret_cast<const int32_t*>(p + i);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RawBytesAndWords);

} // namespace
