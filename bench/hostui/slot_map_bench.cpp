// Slot-map lookups and insertions on 10,000 values, against a hash map of the
// same ids in the same run (the container a lookup by id would otherwise use).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "hostui/slot_map.h"

namespace slot_map_bench {

constexpr int value_count = 10000;

// Ids in a scattered order, so lookups do not walk memory in sequence.
template <class Ids>
void shuffle(Ids& ids) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = ids.size() - 1; i > 0; --i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::swap(ids[i], ids[state % (i + 1)]);
    }
}

void BM_SlotMapGet(benchmark::State& state) {
    hostui::SlotMap<int> map;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < value_count; ++i) {
        ids.push_back(*map.emplace(i));
    }
    shuffle(ids);
    for (auto _ : state) {
        for (std::uint32_t id : ids) {
            benchmark::DoNotOptimize(map.get(id));
        }
    }
    state.SetItemsProcessed(state.iterations() * value_count);
}
BENCHMARK(BM_SlotMapGet);

void BM_HashMapFindReference(benchmark::State& state) {
    std::unordered_map<std::uint32_t, int> map;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < value_count; ++i) {
        const std::uint32_t id = (1u << 20) | std::uint32_t(i);
        map.emplace(id, i);
        ids.push_back(id);
    }
    shuffle(ids);
    for (auto _ : state) {
        for (std::uint32_t id : ids) {
            benchmark::DoNotOptimize(map.find(id));
        }
    }
    state.SetItemsProcessed(state.iterations() * value_count);
}
BENCHMARK(BM_HashMapFindReference);

// A fresh map filled with 10,000 values, then emptied (erasing queues every id).
void BM_SlotMapEmplace(benchmark::State& state) {
    for (auto _ : state) {
        hostui::SlotMap<int> map;
        for (int i = 0; i < value_count; ++i) {
            benchmark::DoNotOptimize(map.emplace(i));
        }
    }
    state.SetItemsProcessed(state.iterations() * value_count);
}
BENCHMARK(BM_SlotMapEmplace);

void BM_HashMapEmplaceReference(benchmark::State& state) {
    for (auto _ : state) {
        std::unordered_map<std::uint32_t, int> map;
        for (int i = 0; i < value_count; ++i) {
            benchmark::DoNotOptimize(map.emplace((1u << 20) | std::uint32_t(i), i));
        }
    }
    state.SetItemsProcessed(state.iterations() * value_count);
}
BENCHMARK(BM_HashMapEmplaceReference);

} // namespace slot_map_bench
