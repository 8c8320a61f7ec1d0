// One steady frame of 5,000 vertices and 500 draw calls: the workload is
// begun, refilled and its draw data handed to the buffer uploader, whose
// thread copies it into the staging buffers; against copying the same bytes
// with one memcpy. "allocations" counts heap allocations per frame, which
// must be 0 once the lists have grown; "copiedBytes" is what the uploader
// copied, and "repeatCopiedBytes" what a second submission step without new
// data copied (0: only new elements travel).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "prism/frame/buffer_uploader.h"
#include "prism/frame/queue_worker.h"
#include "prism/frame/workload.h"
#include "rhi/vulkan.h"
#include "kit/allocation_counter.h"

namespace {

using namespace Prism;

// Builds a synthetic frame of 10 framebuffer pairs, 50 projections and 500 draw calls, sends it
// through a BufferUploader and times that path against a single memcpy of equal size. Each timed
// iteration runs begin, fillFrame and submitStep in that order, then submitStep again with nothing
// added in between. pendingBytes reads the uploader's list after each step and before the next one
// starts. Device keeps the workload and the objects it is submitted through alive between runs of
// the benchmark.
constexpr uint32_t pairs = 10, projectionsPerPair = 5, callsPerProjection = 10;
constexpr uint32_t verticesPerCall = 10, trianglesPerCall = 8;

rhi::VulkanInterfaceOptions headless() {
    rhi::VulkanInterfaceOptions options;
    options.windowSurfaces = false;
    return options;
}

struct Device {
    // The members are initialised in this order, and each pointer depends on ones above it. If the
    // interface or the device cannot be created, the pointers after it stay null, so testing
    // uploader is enough to detect either failure.
    std::unique_ptr<rhi::RenderInterface> renderInterface = rhi::CreateVulkanInterface(headless());
    std::unique_ptr<rhi::RenderDevice> device = renderInterface ? renderInterface->createDevice("llvmpipe") : nullptr;
    std::unique_ptr<QueueWorker> worker =
        device ? std::make_unique<QueueWorker>(device.get(), "Workload Graphics", rhi::RenderCommandListType::DIRECT) : nullptr;
    std::unique_ptr<BufferUploader> uploader = device ? std::make_unique<BufferUploader>(device.get()) : nullptr;
    Workload workload;
};

// What the display lists of one frame append.
void fillFrame(Workload& w, uint64_t frame) {
    DrawData& d = w.drawData;
    uint32_t vertex = 0;
    for (uint32_t p = 0; p < pairs; p++) {
        w.addFramebufferPair(0x100000 + p * 0x40000, 0, 2, 320, 0x300000);
        // No pair is added while this reference is held; the next iteration fetches it again after
        // its own addFramebufferPair.
        FramebufferPair& pair = w.fbPairs[w.currentFramebufferPairIndex()];
        for (uint32_t j = 0; j < projectionsPerPair; j++) {
            d.viewProjTransforms.push_back(float4x4::identity());
            d.rspViewports.push_back({{160, 120, 1}, {160, 120, 0}});
            d.clipRatios.push_back({1, 1, -1, -1});
            d.viewportOrigins.push_back(0x800);
            const uint32_t group = uint32_t(d.viewProjTransforms.size() - 1);
            pair.addProjection(group, ProjectionType::Perspective);
            for (uint32_t c = 0; c < callsPerProjection; c++) {
                DrawCall call;
                call.triangleCount = trianglesPerCall;
                call.faceIndicesStart = uint32_t(d.faceIndices.size());
                call.scissor = {0, 0, 1280, 960};
                for (uint32_t v = 0; v < verticesPerCall; v++, vertex++) {
                    // Adding the frame number gives every frame different values: vertex 7 starts
                    // at 7 in frame 0 and at 10 in frame 3.
                    const float x = float(vertex + frame);
                    d.positionFloats.insert(d.positionFloats.end(), {x, x + 1, x + 2});
                    d.velocityFloats.insert(d.velocityFloats.end(), {0, 0, 0});
                    d.texcoordFloats.insert(d.texcoordFloats.end(), {x, x});
                    d.texcoordVelocityFloats.insert(d.texcoordVelocityFloats.end(), {0, 0});
                    d.normalColorBytes.insert(d.normalColorBytes.end(), {1, 2, 3, 255});
                    d.viewProjIndices.push_back(uint16_t(group));
                    d.worldIndices.push_back(0);
                    d.fogIndices.push_back(0);
                    d.lightIndices.push_back(0);
                    d.lightCounts.push_back(0);
                    d.lookAtIndices.push_back(0);
                }
                // vertex has already moved past this call, so vertex - 10 is its first vertex. The
                // 24 indices wrap around its 10 vertices: the first call gets 0 to 9 twice, then 0
                // to 3.
                for (uint32_t t = 0; t < trianglesPerCall * 3; t++) d.faceIndices.push_back(vertex - verticesPerCall + t % verticesPerCall);
                d.rdpParams.emplace_back();
                d.renderParams.push_back({0xFC121824, 0xFF33FFFF, 0x00552078, 0x00102CF0, 0});
                d.drawExtraParams.emplace_back();
                pair.addDrawCall(call);
            }
        }
    }
}

uint64_t pendingBytes(const BufferUploader& uploader) {
    uint64_t bytes = 0;
    for (const BufferUpload& entry : uploader.pending) {
        if (entry.hasData()) bytes += (entry.range.end - entry.range.start) * entry.stride;
    }
    return bytes;
}

// The counts must be brought up to date after the lists are filled and before the upload. The
// ranges are reset only once the uploader is idle. If a second call without new data still finds
// elements to copy, the benchmark reports an error.
void submitStep(Device& d) {
    d.workload.updateDrawDataCounts();
    d.workload.uploadDrawData(d.worker.get(), d.uploader.get());
    d.uploader->waitForIdle();
    d.workload.resetDrawDataRanges();
}

void BM_SteadyWorkloadFrame(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count.
    // Being static, the device and the grown lists survive those calls, although frame restarts at
    // 0.
    static Device d;
    if (!d.uploader) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    uint64_t frame = 0;
    for (; frame < 3; frame++) { // warm-up: the lists and buffers grow
        d.workload.begin(frame);
        fillFrame(d.workload, frame);
        submitStep(d);
    }
    uint64_t copied = 0, repeatCopied = 0;
    const size_t before = bench::allocations.load();
    for (auto _ : state) {
        d.workload.begin(frame);
        fillFrame(d.workload, frame++);
        submitStep(d);
        copied += pendingBytes(*d.uploader);
        submitStep(d); // a second step without new data
        repeatCopied += pendingBytes(*d.uploader);
    }
    // Taken before the counters are set, because state.counters is a map and inserting into it may
    // itself allocate.
    const size_t allocated = bench::allocations.load() - before;
    const double frames = double(state.iterations());
    state.counters["allocations"] = double(allocated) / frames;
    state.counters["copiedBytes"] = double(copied) / frames;
    state.counters["repeatCopiedBytes"] = double(repeatCopied) / frames;
    if (allocated != 0) state.SkipWithError("a steady frame allocated");
    if (repeatCopied != 0) state.SkipWithError("a step without new data copied elements");
}
BENCHMARK(BM_SteadyWorkloadFrame)->Unit(benchmark::kMicrosecond);

// Copying the bytes of one frame once, in one piece.
void BM_ReferenceFrameCopy(benchmark::State& state) {
    Workload w;
    fillFrame(w, 0);
    w.updateDrawDataCounts();
    uint64_t bytes = 0;
    size_t index = 0;
    w.drawData.forEachCountedList([&](const auto& list) {
        // index advances once per visited list, so drawRanges must have the same order as
        // forEachCountedList. The end of a range serves as the element count, which the element
        // size turns into bytes.
        bytes += w.drawRanges[index++].end * sizeof(typename std::decay_t<decltype(list)>::value_type);
    });
    std::vector<uint8_t> source(bytes, 1), destination(bytes);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.counters["copiedBytes"] = double(bytes);
}
BENCHMARK(BM_ReferenceFrameCopy)->Unit(benchmark::kMicrosecond);

} // namespace
