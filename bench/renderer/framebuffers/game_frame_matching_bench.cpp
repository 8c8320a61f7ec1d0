// Game-frame matching of two synthetic game frames of 5,000 draw calls,
// 1,000 world transforms (half paired by id with vertex deltas, half by
// draw-call order with a scrolling tile each) and 50,000 vertices, against
// one hash pass over the positions and texture coordinates of both frames
// (what the deltas cost at the least). Reports the allocations of a warm
// pass, which must be none.
#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <array>

#include "matching_workload.h"
#include "prism/framebuffers/game_frame_matcher.h"
#include "support/allocation_counter.h"

namespace {

using namespace benchwork;

struct Fixture {
    std::array<Workload, 4> workloads;
    GameFrameMatcher matcher;
    uint32_t step = 0;

    Fixture() {
        buildFrame(workloads[0], 1, 0.0f);
        buildFrame(workloads[1], 2, 1.0f);
    }
    // Matches the other slot against the last one, as alternate game frames.
    void matchNext() {
        const uint32_t current = step % 2, previous = 1 - current;
        const uint32_t slot[] = {current};
        matcher.buildGameFrame(matcher.frames[current], workloads, slot);
        matcher.matchWorkloads(matcher.frames[current], nullptr, workloads, matcher.frames[previous], nullptr);
        step++;
    }
};

void BM_HashReference(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t slot : {0u, 1u}) {
            const DrawData& d = f.workloads[slot].drawData;
            for (uint32_t k = 0; k < worlds; k++) {
                sum += XXH3_64bits(d.positionFloats.data() + k * verticesPerWorld * 3, verticesPerWorld * 12);
                sum += XXH3_64bits(d.texcoordFloats.data() + k * verticesPerWorld * 2, verticesPerWorld * 8);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_MatchGameFrames(benchmark::State& state) {
    Fixture f;
    // Each record is warm once it has been matched.
    for (int warmUp = 0; warmUp < 3; warmUp++) f.matchNext();
    const size_t before = bench::allocation_count();
    f.matchNext();
    state.counters["warm_pass_allocations"] = double(bench::allocation_count() - before);
    for (auto _ : state) f.matchNext();
}

BENCHMARK(BM_HashReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchGameFrames)->Unit(benchmark::kMicrosecond);

} // namespace
