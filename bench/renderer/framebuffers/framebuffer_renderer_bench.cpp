// The framebuffer renderer's per-pass CPU work: laying out 20 pairs of 25
// draw calls each (500 draws) against copying the same draw calls, the
// reference for work that touches every draw once; recording the prepared
// pass on a counting command list, with the state changes per draw
// counted (redundant-state elimination keeps them far below the draws); and
// the texture slots with a steady cache of 1,000 slots, where a frame
// rewrites no slot, against the first frame, which writes them all.
#include <benchmark/benchmark.h>

#include "pair_fixture.h"
#include "prism/frame/queue_worker.h"
#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/framebuffers/framebuffer_renderer.h"
#include "recording_command_list.h"
#include "shaders/shader_library.h"
#include "support/software_device.h"

namespace {

using namespace Prism;
using prismtest::pixels;

// Builds one synthetic pass and times three stages of the renderer on it or beside it: laying out
// draw records, preparing and recording the whole pass, and updating texture slots. buildPass
// supplies the same pairs to the layout, copy and recording benchmarks, so their times refer to
// the same 500 draws. Recording runs with the worker's command list swapped for a counting one,
// which must be swapped back before the function returns. The slot benchmark needs no device and
// works on a made-up cache.
constexpr uint32_t PairCount = 20;
constexpr uint32_t DrawsPerPair = 25;

// Pairs alternating fills, rectangles with two scissors and 3D draws.
PairLayoutParams buildPass(prismtest::PairBuilder& b) {
    const uint32_t t = b.transform({160, 120}, {160, 120});
    for (uint32_t p = 0; p < PairCount; p++) {
        // The builder already supplies the first pair, so only 19 are added to reach 20.
        if (p > 0) b.workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        b.pair().scissorRect = pixels(0, 0, 320, 240);
        b.projection(ProjectionType::Rectangle);
        b.draw(prismtest::fill(pixels(0, 0, 320, 240), 0x0001));
        for (uint32_t i = 0; i < 12; i++) {
            DrawCall call = prismtest::rectangle(pixels(i * 10, 8, i * 10 + 8, 16), prismtest::cycle(0));
            // The scissor differs between neighbouring rectangles, so none can reuse the one
            // before it. The last rectangle ends at x = 118, inside even the 160 wide scissor, so
            // neither scissor cuts any of them.
            call.scissor = i % 2 == 0 ? pixels(0, 0, 320, 240) : pixels(0, 0, 160, 240);
            b.draw(call);
        }
        b.projection(ProjectionType::Perspective, t);
        // One fill and 12 rectangles come before this, which leaves 25 - 13 = 12 triangle draws.
        // With fewer than 13 draws per pair the unsigned subtraction would wrap to a huge count.
        for (uint32_t i = 0; i < DrawsPerPair - 13; i++) b.draw(prismtest::triangles(4, i * 12));
    }
    PairLayoutParams params;
    params.framebufferWidth = 320;
    params.framebufferHeight = 240;
    // A height of 240 at 16:9 gives 240 * 16 / 9 = 426.7, rounded to 427. The horizontal scale
    // below is therefore about 1.33 while the vertical one stays 1.
    params.targetWidth = 427;
    params.targetHeight = 240;
    params.resolutionScale = {427.0f / 320.0f, 1.0f};
    params.targetAspectRatio = 16.0f / 9.0f;
    params.extendedAspectPercentage = 1.0f;
    return params;
}

// The vectors live outside the timed loop and are only cleared, so their capacity carries over
// between iterations. Records and indices collect over all pairs of a pass, while group starts
// empty for each pair.
void BM_LayOutPass(benchmark::State& state) {
    prismtest::PairBuilder b;
    const PairLayoutParams params = buildPass(b);
    std::vector<DrawRecord> records;
    std::vector<RenderIndices> indices;
    std::vector<uint32_t> group;
    for (auto _ : state) {
        records.clear();
        indices.clear();
        for (uint32_t p = 0; p < PairCount; p++) {
            group.clear();
            layoutFramebufferPair(b.workload, p, true, params, nullptr, {records, indices, group});
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["draws"] = double(records.size());
}
BENCHMARK(BM_LayOutPass)->Unit(benchmark::kMicrosecond);

void BM_CopyPassDrawCalls(benchmark::State& state) {
    prismtest::PairBuilder b;
    buildPass(b);
    std::vector<DrawCall> copies;
    for (auto _ : state) {
        copies.clear();
        for (uint32_t p = 0; p < PairCount; p++) {
            for (uint32_t j = 0; j < b.workload.fbPairs[p].projectionCount; j++) {
                const Projection& projection = b.workload.fbPairs[p].projections[j];
                // The copy is bounded by projectionCount and drawCallCount rather than by the
                // vector sizes, so entries beyond the counts are left out.
                copies.insert(copies.end(), projection.drawCalls.begin(), projection.drawCalls.begin() + projection.drawCallCount);
            }
        }
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(BM_CopyPassDrawCalls)->Unit(benchmark::kMicrosecond);

// Counts the state changes recording asks for.
struct CountingList : rhitest::RecordingCommandList {
    // Only the four overridden calls below add to this. The draws it is divided by are counted in
    // the base class, and setPipeline is the one override that also forwards there.
    uint64_t stateChanges = 0;
    void setVertexBuffers(uint32_t, const rhi::RenderVertexBufferView*, uint32_t, const rhi::RenderInputSlot*) override { stateChanges++; }
    void setIndexBuffer(const rhi::RenderIndexBufferView*) override { stateChanges++; }
    void setScissors(const rhi::RenderRect*, uint32_t) override { stateChanges++; }
    void setPipeline(const rhi::RenderPipeline* pipeline) override {
        RecordingCommandList::setPipeline(pipeline);
        stateChanges++;
    }
};

// If no device was found, the constructor returns early and leaves library and worker null, so
// device must be tested before either is used.
struct Device : bench::SoftwareDevice {
    std::unique_ptr<ShaderLibrary> library;
    std::unique_ptr<QueueWorker> worker;

    Device() {
        if (!device) return;
        library = std::make_unique<ShaderLibrary>(false, false);
        library->setupCommonShaders(renderInterface.get(), device.get());
        rhi::RenderMultisampling single;
        library->setupMultisamplingShaders(renderInterface.get(), device.get(), single);
        worker = std::make_unique<QueueWorker>(device.get(), "Bench Worker", rhi::RenderCommandListType::DIRECT);
    }
};

struct NoTextures : TextureSlotSource {
    // An empty snapshot and failed lookups keep texture work out of the recording time. Both
    // functions still overwrite their output, so the caller never sees values from an earlier
    // call.
    void snapshotSlots(TextureSlotSnapshot& out) override { out = {}; }
    bool lookupTexture(uint64_t, uint64_t, TextureLookup& lookup) override {
        lookup = {};
        return false;
    }
};

void BM_PrepareAndRecordPass(benchmark::State& state) {
    static Device d;
    if (!d.device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    prismtest::PairBuilder b;
    const PairLayoutParams params = buildPass(b);
    RenderTarget color(0x100000, RenderTarget::Color, {}, false), depth(0x200000, RenderTarget::Depth, {}, false);
    // The targets are set up while the worker still has its real command list; the counting list
    // takes its place only afterwards.
    color.setupColor(d.worker.get(), 427, 240);
    depth.setupDepth(d.worker.get(), 427, 240);
    RenderFramebufferCache framebuffers(d.device.get());
    const RenderFramebufferEntry& targets = framebuffers.get({{0x100000, 320, 2, 1}, {0x200000, 320, 2, 2}, 0}, &color, &depth);
    FramebufferRenderer renderer(d.worker.get(), d.library.get());
    NoTextures textures;
    CountingList list;
    std::unique_ptr<rhi::RenderCommandList> real = std::move(d.worker->commandList);
    // The unique_ptr now points at an object on the stack. It has to be released before the real
    // list is moved back, since the assignment would otherwise delete the stack object.
    d.worker->commandList.reset(&list);
    for (auto _ : state) {
        // Both counts restart in each iteration, so the reported figures describe one pass, the
        // last, and not the sum over all iterations.
        list.stateChanges = 0;
        list.draws = 0;
        renderer.waitForTextureCache(textures);
        renderer.resetFramebuffers(d.worker.get(), false, 1.0f, {});
        // All pairs are prepared before the shared parameters and buffers are uploaded once for
        // the pass. Recording then goes through the pairs again by the same index.
        for (uint32_t p = 0; p < PairCount; p++) renderer.renderFramebufferPair({d.worker.get(), &targets, &b.workload, p, nullptr, params});
        renderer.updateShaderParams(d.worker.get(), b.workload.drawBuffers, b.workload.outputBuffers);
        renderer.uploadBuffers(d.worker.get(), {}, nullptr, nullptr, b.workload.outputBuffers);
        for (uint32_t p = 0; p < PairCount; p++) renderer.recordPair(d.worker.get(), p);
        renderer.waitForUploaders();
        renderer.nextPass();
    }
    (void)d.worker->commandList.release();
    // The worker belongs to the static Device, so the next run of this benchmark needs its real
    // list back in place.
    d.worker->commandList = std::move(real);
    state.counters["draws"] = double(list.draws);
    state.counters["stateChangesPerDraw"] = list.draws != 0 ? double(list.stateChanges) / double(list.draws) : 0.0;
}
BENCHMARK(BM_PrepareAndRecordPass)->Unit(benchmark::kMicrosecond);

// A cache of 1,000 slots, 500 tiles looking up every other slot.
struct SteadyCache : TextureSlotSource {
    TextureSlotSnapshot slots;
    SteadyCache() {
        slots.slotVersions.assign(1000, 1);
        // These are distinct non-null values that only identify a slot, such as 0x1020 for slot 2.
        // No texture exists behind them, so nothing may dereference them.
        for (uint32_t i = 0; i < 1000; i++) slots.textures.push_back(reinterpret_cast<rhi::RenderTexture*>(uintptr_t(0x1000 + 16 * i)));
        slots.replacements.assign(1000, nullptr);
        slots.globalVersion = 1;
    }
    void snapshotSlots(TextureSlotSnapshot& out) override { out = slots; }
    bool lookupTexture(uint64_t hash, uint64_t, TextureLookup& lookup) override {
        lookup = {};
        // The hash is itself the slot number. The tiles use hashes 0, 2, 4 up to 998, which all
        // lie within the 1,000 slots.
        lookup.textureIndex = uint32_t(hash);
        return true;
    }
};

void BM_TextureSlotsFrame(benchmark::State& state) {
    const bool steady = state.range(0) != 0;
    SteadyCache cache;
    FramebufferManager framebuffers;
    std::vector<DrawCallTile> tiles(500);
    for (uint32_t i = 0; i < tiles.size(); i++) tiles[i].textureHash = 2 * i, tiles[i].valid = 1;
    std::vector<GPUTile> gpu(tiles.size());
    uint64_t writes = 0;
    TextureSlots warm(nullptr, 8192);
    // This untimed round lets warm take in every slot beforehand. As the cache's versions never
    // change, later rounds find nothing new to write.
    warm.waitForTextureCache(cache);
    warm.updateTextureSet();
    for (auto _ : state) {
        // Constructed in both modes, so its cost is part of the steady time as well and the two
        // results differ only in the slots used.
        TextureSlots fresh(nullptr, 8192);
        TextureSlots& slots = steady ? warm : fresh;
        slots.waitForTextureCache(cache);
        slots.updateGPUTiles(tiles.data(), uint32_t(tiles.size()), gpu.data(), framebuffers, cache, 1);
        slots.updateTextureSet();
        writes = slots.lastWrites().size();
    }
    state.counters["slotWritesPerFrame"] = double(writes);
}
BENCHMARK(BM_TextureSlotsFrame)->ArgName("steady")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
