// One steady gizmo frame of 10,000 depth-sorted triangles and 2,000 sorted
// lines: keys, sort, rebuild and merge into batches; against sorting the
// same number of bare float keys with std::sort. "allocations" counts the
// library's allocations per frame, which must be 0 once its arrays have
// grown; "batches" shows the merge ran.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "prism/gizmo/context.h"

namespace {

using namespace Prism;

// Times a gizmo context's sorted frame beside a bare sort of equally many keys. Both benchmarks
// get their positions from scatter, whose fixed seed yields the same 12,000 points each time, and
// the reference measures its keys from the eye position that the frame sets. The frame benchmark
// installs a counting allocator before it creates its context and puts the previous one back at
// the end.
constexpr int triangles = 10000, lines = 2000;

size_t allocations = 0;
// Counts calls, not bytes. Frees go straight to std::free uncounted, so a frame that frees and
// allocates again still shows in the count.
void* countingAllocate(size_t bytes) {
    ++allocations;
    return std::malloc(bytes);
}

std::vector<GizmoVec3> scatter(int count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-50, 50);
    std::vector<GizmoVec3> points(count);
    for (GizmoVec3& p : points) p = {spread(random), spread(random), spread(random)};
    return points;
}

void BM_SortedGizmoFrame(benchmark::State& state) {
    const GizmoAllocator previous = gizmoAllocator();
    setGizmoAllocator({countingAllocate, std::free});
    GizmoContext g;
    g.input.eyePosition = {0, 0, 100};
    const std::vector<GizmoVec3> points = scatter(triangles + lines);
    auto frame = [&] {
        g.newFrame();
        g.pushSorting(true);
        g.beginPrimitive(GizmoPrimitiveMode::Triangles);
        for (int i = 0; i < triangles; ++i) {
            const GizmoVec3& p = points[i];
            g.addVertex(p);
            g.addVertex(p + GizmoVec3(1, 0, 0));
            g.addVertex(p + GizmoVec3(0, 1, 0));
        }
        g.endPrimitive();
        g.beginPrimitive(GizmoPrimitiveMode::Lines);
        // The lines take the points after the triangles', indices 10,000 to 11,999, hence the sum
        // passed to scatter.
        for (int i = triangles; i < triangles + lines; ++i) {
            g.addVertex(points[i]);
            g.addVertex(points[i] + GizmoVec3(0, 0, 1));
        }
        g.endPrimitive();
        g.popSorting();
        g.endFrame();
    };
    frame();
    frame();
    // The two frames above let the arrays grow; only timed frames count from here. kAvgIterations
    // divides the total, so 50 allocations over 100 frames would read 0.5.
    allocations = 0;
    size_t batches = 0;
    for (auto _ : state) {
        frame();
        batches = g.drawBatches.size;
    }
    if (batches == 0) state.SkipWithError("the frame built no batches");
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["batches"] = static_cast<double>(batches);
    setGizmoAllocator(previous);
}
BENCHMARK(BM_SortedGizmoFrame)->Unit(benchmark::kMicrosecond);

void BM_ReferenceKeySort(benchmark::State& state) {
    const std::vector<GizmoVec3> points = scatter(triangles + lines);
    std::vector<float> keys(points.size());
    for (auto _ : state) {
        // Refilled on each pass, since the sort leaves the keys ordered. Squared distance gives
        // the same order as distance without a root.
        for (size_t i = 0; i < points.size(); ++i) keys[i] = length2(points[i] - GizmoVec3(0, 0, 100));
        std::sort(keys.begin(), keys.end(), std::greater<float>());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_ReferenceKeySort)->Unit(benchmark::kMicrosecond);

} // namespace
