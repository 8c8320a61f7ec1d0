// A steady frame of prism-render's scene: both of its tasks run through the
// interpreter and the State on one renderer state, drawn on the first
// graphics device through submission and render to RAM, and drawn again by
// the workload thread for a 16:9 output, which the frame waits for (as
// `prism-render --frames N` does). Real time, as most of the work is on the
// renderer's and the device's threads; "processCpuMs" is the CPU time of
// every thread of the process a frame; "submits", "waits", "passes",
// "dispatches", "barriers", "draws" and "timestamps" are what a frame hands
// to Vulkan (rhi::vulkanWorkCounts). The reference is
// `renderer_vulkan_reference_bench` (BM_PlainVulkanFrame): the same
// triangles at 320 x 240 with a read-back, in plain Vulkan calls.
#include <benchmark/benchmark.h>

#include <ctime>

#include "prism_scene.h"
#include "rhi/vulkan.h"

namespace {

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_PrismRenderFrame(benchmark::State& state) {
    static prism_scene::DeviceScene scene("");
    if (!scene.valid()) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    scene.frame(); // pipelines, targets and buffers made once, untimed
    const rhi::VulkanWorkCounts before = rhi::vulkanWorkCounts();
    const double cpuStart = processSeconds();
    for (auto _ : state) scene.frame();
    const double frames = double(state.iterations());
    state.counters["processCpuMs"] = 1e3 * (processSeconds() - cpuStart) / frames;
    // What a frame hands to the device: each submission wakes the driver's
    // queue thread, each wait puts the caller to sleep until it is done.
    const rhi::VulkanWorkCounts after = rhi::vulkanWorkCounts();
    state.counters["submits"] = double(after.submits - before.submits) / frames;
    state.counters["waits"] = double(after.waits - before.waits) / frames;
    state.counters["passes"] = double(after.renderingPasses - before.renderingPasses) / frames;
    state.counters["dispatches"] = double(after.dispatches - before.dispatches) / frames;
    state.counters["barriers"] = double(after.barriers - before.barriers) / frames;
    state.counters["draws"] = double(after.draws - before.draws) / frames;
    state.counters["timestamps"] = double(after.timestamps - before.timestamps) / frames;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrismRenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
