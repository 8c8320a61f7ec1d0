// get_function against a plain std::unordered_map, on a table the size of the
// game's (6,068 translated routines plus the boot segment's second copy). The
// next index wraps by a compare, not a division: a 64-bit division on the
// loop-carried path would cost more than the lookups it is there to time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "recomp.h"
#include "recomp/overlays.h"

namespace {

constexpr size_t table_size = 6568;

void routine(uint8_t*, recomp_context*) {}

std::vector<uint32_t> addresses() {
    std::vector<uint32_t> result;
    std::mt19937 rng(1);
    uint32_t vram = 0x15000000;
    for (size_t i = 0; i < table_size; i++) {
        vram += 4 * (1 + rng() % 256);
        result.push_back(vram);
    }
    return result;
}

std::vector<uint32_t> lookup_order(const std::vector<uint32_t>& table) {
    std::vector<uint32_t> order(table);
    std::shuffle(order.begin(), order.end(), std::mt19937(2));
    return order;
}

void BM_GetFunction(benchmark::State& state) {
    const auto table = addresses();
    recomp::overlays::clear_registry();
    for (uint32_t vram : table) recomp::overlays::add_loaded_function(vram, routine);
    const auto order = lookup_order(table);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(get_function(order[i]));
        if (++i == order.size()) i = 0;
    }
}
BENCHMARK(BM_GetFunction);

void BM_UnorderedMapFind(benchmark::State& state) {
    const auto table = addresses();
    std::unordered_map<uint32_t, recomp_func_t*> map;
    for (uint32_t vram : table) map.emplace(vram, routine);
    const auto order = lookup_order(table);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(order[i])->second);
        if (++i == order.size()) i = 0;
    }
}
BENCHMARK(BM_UnorderedMapFind);

} // namespace
