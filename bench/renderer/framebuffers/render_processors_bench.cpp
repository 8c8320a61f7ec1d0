// The four render processors on one interpolated frame of the matching
// benchmark's game frame (widened to 16:9, weight 0.5), against copying the
// lists they write once (what any pass over them costs at the least).
// Reports the upload submissions per frame, which must be one per processor.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "matching_workload.h"
#include "prism/framebuffers/render_processors.h"

namespace {

using namespace benchwork;

// Sets up two matched game frames and runs every render processor on the second, blended halfway
// from the first. The constructor fills the workloads, matches them and points params at the
// results; frame() then runs each processor's pass followed by its upload. The processors are
// constructed from matcher, so matcher must be declared before them. params keeps pointers into
// this object, so a Fixture must stay where it was built.
struct Fixture {
    std::array<Workload, 4> workloads;
    GameFrameMatcher matcher;
    RenderProcessors processors{matcher};
    RenderProcessorParams params;

    Fixture() {
        for (uint32_t slot : {0u, 1u}) {
            Workload& w = workloads[slot];
            buildFrame(w, slot + 1, float(slot));
            DrawData& d = w.drawData;
            // buildFrame leaves these lists empty, so they are filled here for the processors,
            // after it has begun the workload.
            d.rspViewports.push_back({{160, 120, 0.5f}, {160, 120, 0.5f}});
            d.clipRatios.push_back({1, 1, -1, -1});
            d.viewportOrigins.push_back(2048);
            d.rspLookAts.assign(worlds, RSPLookAt{{1, 0, 0}, {0, 1, 0}});
            w.fbPairs[0].scissorRect = FixedRect(0, 0, 1280, 960);
            w.fbPairs[0].projections[0].scissorRect = FixedRect(0, 0, 1280, 960);
        }
        const uint32_t previous[] = {0}, current[] = {1};
        // Frame 0 is built and matched first, against a record that is still empty, so that frame
        // 1 then has a complete predecessor to match against.
        matcher.buildGameFrame(matcher.frames[0], workloads, previous);
        matcher.matchWorkloads(matcher.frames[0], nullptr, workloads, matcher.frames[1], nullptr);
        matcher.buildGameFrame(matcher.frames[1], workloads, current);
        matcher.matchWorkloads(matcher.frames[1], nullptr, workloads, matcher.frames[0], nullptr);
        params.workloads = workloads;
        params.gameFrame = &matcher.frames[1];
        params.previousGameFrame = &matcher.frames[0];
        params.weight = 0.5f;
        params.prevWeight = 0.0f;
        // The factor is (16 / 9) / (4 / 3) = 4 / 3, about 1.33.
        params.aspectRatioScale = (16.0f / 9.0f) / (4.0f / 3.0f);
    }
    // One frame: every processor's pass and upload list; the submissions.
    int frame() {
        int submissions = 0;
        for (uint32_t k = 0; k < uint32_t(RenderProcessorKind::Count); k++) {
            RenderProcessor& processor = processors.processor(RenderProcessorKind(k));
            processor.pass(params);
            // process follows pass for the same processor, and its return value is added up. One
            // submission each makes the total equal to RenderProcessorKind::Count.
            submissions += processor.process(params);
        }
        return submissions;
    }
};

void BM_CopyReference(benchmark::State& state) {
    Fixture f;
    DrawData& d = f.workloads[1].drawData;
    std::vector<float4x4> worldCopies[3];
    std::vector<RDPTile> tiles;
    std::vector<RSPLookAt> lookAts;
    for (auto _ : state) {
        // The world transforms are copied three times to stand for the several lists of that size.
        // Vector assignment reuses capacity, so only the first iteration allocates.
        for (std::vector<float4x4>& copy : worldCopies) copy = d.worldTransforms;
        tiles = d.rdpTiles;
        lookAts = d.rspLookAts;
        benchmark::DoNotOptimize(worldCopies[2].data());
        benchmark::DoNotOptimize(lookAts.data());
    }
}

void BM_RenderProcessors(benchmark::State& state) {
    Fixture f;
    // One untimed frame runs first, so growth of the output lists stays out of the measurement.
    int submissions = f.frame();
    for (auto _ : state) submissions = f.frame();
    state.counters["submissions_per_frame"] = submissions;
    state.counters["interpolated_worlds"] = double(f.workloads[1].drawData.interpWorldTransforms.size());
}

BENCHMARK(BM_CopyReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderProcessors)->Unit(benchmark::kMicrosecond);

} // namespace
