// The full sync and the screen update on the CPU. "SubmitWorkload" submits
// a frame of 2,000 draw calls without a device (flags, materials, first
// indices, the hand-over), against "SubmitReference": one XXH3 of each
// call's shader description and one hash-set look-up, the least any
// submission must do per draw call; "time/drawCall" is comparable between
// the two. "ShownAreaCopy" is one screen update of a 640 x 480 x 4 shown
// image whose bytes changed (copy, hash, present), against
// "ShownAreaReference": a plain copy and XXH3 of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include <xxhash.h>

#include "prism/frame/present_queue.h"
#include "prism/rdp/state.h"
#include "support/headless_state.h"

namespace {

constexpr uint32_t DrawCalls = 2000;

struct Frame : bench::HeadlessState {
    Frame() { state.setup(setup); }
    // Draw calls of two triangles with a new primitive colour each, in one
    // perspective projection.
    void fill() {
        Prism::Workload& w = state.workload();
        w.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        Prism::FramebufferPair& pair = w.fbPairs[0];
        pair.addProjection(0, Prism::ProjectionType::Perspective);
        Prism::DrawCall call;
        call.triangleCount = 2;
        call.otherModeL = 0x30;
        for (uint32_t i = 0; i < DrawCalls; i++) {
            call.colorCombinerL = i % 64;
            call.workloadIndex = i;
            pair.addDrawCall(call);
        }
    }
};

void SubmitWorkload(benchmark::State& bench) {
    Frame frame;
    for (auto _ : bench) {
        bench.PauseTiming();
        frame.fill();
        bench.ResumeTiming();
        frame.state.submitWorkload();
    }
    bench.counters["time/drawCall"] = benchmark::Counter(double(DrawCalls) * double(bench.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SubmitWorkload)->Unit(benchmark::kMicrosecond);

void SubmitReference(benchmark::State& bench) {
    std::vector<Prism::RenderParams> params(DrawCalls);
    for (uint32_t i = 0; i < DrawCalls; i++) params[i] = {i % 64, 0, 0x30, 0, 0};
    std::unordered_set<uint64_t> known;
    for (auto _ : bench) {
        for (const Prism::RenderParams& p : params) known.insert(XXH3_64bits(&p, sizeof p));
        benchmark::DoNotOptimize(known.size());
    }
    bench.counters["time/drawCall"] = benchmark::Counter(double(DrawCalls) * double(bench.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SubmitReference)->Unit(benchmark::kMicrosecond);

constexpr uint32_t Shown = 0x200000;

// 640 x 480 at 32 bits showing `Shown`.
Prism::VI shownVI() {
    Prism::VI vi;
    vi.status = 3;
    vi.origin = Shown + 640 * 4;
    vi.width = 640;
    vi.horizontalStart = 0x006C02EC;
    vi.verticalStart = 0x002501FF;
    vi.xScale = 0x400;
    vi.yScale = 0x800;
    return vi;
}

void ShownAreaCopy(benchmark::State& bench) {
    Frame frame;
    auto presents = std::make_unique<Prism::PresentQueue>();
    frame.state.ext.presentQueue = presents.get();
    const Prism::VI vi = shownVI();
    uint32_t word = 0;
    for (auto _ : bench) {
        std::memcpy(frame.memory.data() + Shown, &++word, sizeof word); // a changed frame
        frame.state.updateScreen(vi, false);
        bench.PauseTiming();
        // Room for the next record: the queue holds three without a consumer.
        presents = std::make_unique<Prism::PresentQueue>();
        frame.state.ext.presentQueue = presents.get();
        bench.ResumeTiming();
    }
    bench.SetBytesProcessed(int64_t(bench.iterations()) * 640 * 480 * 4);
}
BENCHMARK(ShownAreaCopy)->Unit(benchmark::kMicrosecond);

void ShownAreaReference(benchmark::State& bench) {
    std::vector<uint8_t> memory(bench::HeadlessState::RamSize), copy;
    uint32_t word = 0;
    for (auto _ : bench) {
        std::memcpy(memory.data() + Shown, &++word, sizeof word);
        copy.assign(memory.begin() + Shown, memory.begin() + Shown + 640 * 480 * 4);
        benchmark::DoNotOptimize(XXH3_64bits(copy.data(), copy.size()));
    }
    bench.SetBytesProcessed(int64_t(bench.iterations()) * 640 * 480 * 4);
}
BENCHMARK(ShownAreaReference)->Unit(benchmark::kMicrosecond);

} // namespace
