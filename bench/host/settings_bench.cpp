// A million mirrored setting reads, as hooks make them every frame, against a
// million calls of a function that does nothing but load an atomic: a getter
// should cost that one load, with no lock, allocation or lookup, so the two
// should stay within 1.2x.
#include <benchmark/benchmark.h>

#include <atomic>

#include "host/settings/settings.h"

namespace {

constexpr int reads = 1'000'000;

void BM_MirroredGetters(benchmark::State& state) {
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < reads; i += 4) {
            sum += fennik::air_meter_enabled();
            sum += fennik::walk_button_mode();
            sum += fennik::free_camera_uses_mouse();
            sum += fennik::fennik_detail_always_highest();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * reads);
}
BENCHMARK(BM_MirroredGetters);

std::atomic<int32_t> reference{1};

__attribute__((noinline)) int load_reference() { return reference.load(); }

void BM_AtomicLoadCalls(benchmark::State& state) {
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < reads; i++) sum += load_reference();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * reads);
}
BENCHMARK(BM_AtomicLoadCalls);

} // namespace
