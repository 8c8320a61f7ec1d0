// The texture cache's upload thread on the software device: 1,000 decoded
// TMEM uploads queued at once, with the batches and queue submissions per
// upload counted (batching keeps both far below 1); and an eviction pass over
// 10,000 slots of which 1 % are stale, against one over the same slots with
// none stale: the walk stops at the first slot used in the current frame, so
// its time follows the stale count, not the slot count.
#include <benchmark/benchmark.h>

#include <chrono>

#include "prism/texture_cache.h"
#include "support/smoke_run.h"
#include "texture_cache_device.h"

namespace {

using namespace Prism;

using Device = bench::TextureCacheDevice;

void BM_ThousandUploads(benchmark::State& state) {
    static Device d;
    if (!d.device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    std::vector<uint8_t> tmem(TextureCache::tmemSize);
    for (size_t i = 0; i < tmem.size(); i++) tmem[i] = uint8_t(i * 2654435761u >> 24);
    TileDescriptor tile;
    tile.siz = 2;
    tile.line = 4;
    TextureUploadCounts counts;
    for (auto _ : state) {
        TextureCache cache(d.direct.get(), d.copy.get(), 1, d.library.get());
        for (uint64_t hash = 1; hash <= 1000; hash++) {
            cache.queueGPUUploadTMEM(hash, 1, tmem.data(), TextureCache::tmemSize, 16, 16, 0, tile, true);
        }
        cache.waitForUploads();
        counts = cache.uploadCounts();
    }
    state.counters["batchesPerUpload"] = double(counts.batches) / 1000.0;
    state.counters["submissionsPerUpload"] = double(counts.submissions) / 1000.0;
}
// Real time: the uploads run on the cache's upload thread, not on this one.
BENCHMARK(BM_ThousandUploads)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3))->UseRealTime();

// Argument: stale slots out of 10,000 (used last at frame 0); the rest are
// used at the evicting frame.
void BM_EvictTenThousandSlots(benchmark::State& state) {
    const uint32_t stale = uint32_t(state.range(0));
    for (auto _ : state) {
        auto map = std::make_unique<TextureMap>();
        for (uint64_t hash = 1; hash <= 10000; hash++) map->add(hash, 0, std::make_unique<Texture>());
        TextureLookup lookup;
        for (uint64_t hash = stale + 1; hash <= 10000; hash++) map->use(hash, 200, lookup);
        std::vector<uint64_t> evicted;
        evicted.reserve(stale);
        const auto start = std::chrono::steady_clock::now();
        map->evict(200, evicted);
        benchmark::DoNotOptimize(evicted.data());
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (evicted.size() != stale) state.SkipWithError("wrong eviction count");
    }
}
// Building the map takes far longer than the pass, so the iterations are few;
// only the pass is timed, by the clock read around it (pausing and resuming
// the benchmark's own timers would cost more than a pass with nothing stale).
BENCHMARK(BM_EvictTenThousandSlots)->ArgName("stale")->Arg(0)->Arg(100)->Iterations(bench::iterations(50))->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
