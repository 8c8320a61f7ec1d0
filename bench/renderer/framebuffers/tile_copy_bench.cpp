// The display-list side's framebuffer work per texture load, with 20
// tracked framebuffers and texture memory holding a few loads from them:
// forgetting the words a load overwrites, the source check a draw makes,
// and a whole load (forget, find the framebuffer, add, key, check). The
// reference is the least any load does: finding the framebuffer it reads.
#include <benchmark/benchmark.h>

#include "prism/framebuffers/framebuffer_manager.h"

namespace {

using namespace Prism;

constexpr uint32_t framebufferCount = 20;
constexpr uint32_t firstAddress = 0x100000;
constexpr uint32_t framebufferBytes = 320 * 240 * 2;

struct Scene {
    FramebufferManager manager;
    std::vector<uint32_t> added;

    Scene() {
        for (uint32_t i = 0; i < framebufferCount; i++) {
            Framebuffer& fb = manager.get(firstAddress + i * framebufferBytes, 2, 320, 240);
            fb.writeTimestamp = manager.nextWriteTimestamp();
        }
        // Eight loads of 64 words spread over texture memory.
        for (uint32_t i = 0; i < 8; i++) load(i * 64, i);
    }

    // One 32 x 8 tile load at 16 bits (64 words) from framebuffer `fb`.
    void load(uint32_t tmem, uint32_t fb) {
        const uint32_t start = firstAddress + fb * framebufferBytes + 640 * 16;
        const uint32_t end = start + 640 * 8;
        manager.discardTMEMRange(tmem, 64, 511);
        Framebuffer* source = manager.findContaining(start, end);
        if (source == nullptr) return;
        manager.addTMEMRanges(source->addressStart, tmem, 64, 511, false, true, &added);
        TileCopyKey key;
        if (!FramebufferManager::tileCopyKey(*source, start, end, 32, 8, key)) return;
        for (uint32_t index : added) {
            manager.tmemRanges[index].key = key;
            manager.tmemRanges[index].tileCopyId = fb + 1;
        }
    }
};

void BM_FindFramebufferReference(benchmark::State& state) {
    Scene scene;
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t start = firstAddress + (i++ % framebufferCount) * framebufferBytes + 640 * 16;
        benchmark::DoNotOptimize(scene.manager.findContaining(start, start + 640 * 8));
    }
}

void BM_DiscardTMEMRange(benchmark::State& state) {
    Scene scene;
    uint32_t i = 0;
    for (auto _ : state) {
        // A load over a quarter of one range, in place of nothing: the list
        // keeps its length, as a steady frame's does.
        const uint32_t tmem = (i++ % 8) * 64;
        scene.manager.discardTMEMRange(tmem + 16, 16, 511);
        scene.manager.tmemRanges.push_back({tmem + 16, tmem + 32, {}, 0, false});
        benchmark::DoNotOptimize(scene.manager.tmemRanges.data());
    }
}

void BM_CheckTextureSource(benchmark::State& state) {
    Scene scene;
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t tmem = (i++ % 8) * 64;
        benchmark::DoNotOptimize(scene.manager.checkTextureSource(tmem, tmem + 64, 32, 2, 0, false, 0));
    }
}

void BM_TextureLoad(benchmark::State& state) {
    Scene scene;
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t slot = i++ % 8;
        scene.load(slot * 64, (slot * 7) % framebufferCount);
        benchmark::DoNotOptimize(scene.manager.checkTextureSource(slot * 64, slot * 64 + 64, 32, 2, 0, false, 0));
    }
}

BENCHMARK(BM_FindFramebufferReference);
BENCHMARK(BM_DiscardTMEMRange);
BENCHMARK(BM_CheckTextureSource);
BENCHMARK(BM_TextureLoad);

} // namespace
