// Texture packs in the texture cache on the software device.
//
// A Stall image is read and decoded on the upload thread while it holds the
// texture mutex, so drawing-side look-ups wait for it: the worst look-up
// wait during the decode of a 4 MiB PNG, reported over the time that decode
// takes alone in the same run (near 1 means look-ups wait for all of it).
//
// The low-mip caches of all packs are uploaded with one command list and
// one GPU wait: loading 1 or 8 packs of 64 records each, per pack, shows
// the shared wait (the per-pack time falls as packs are added).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <stb/stb_image_write.h>

#include "prism/texture_cache.h"
#include "support/smoke_run.h"
#include "support/temp_folder.h"
#include "texture_cache_device.h"

namespace {

using namespace Prism;
using Clock = std::chrono::steady_clock;

using Device = bench::TextureCacheDevice;

Device& device() {
    static Device d;
    return d;
}

// A PNG of noise about 4 MiB large (noise does not compress).
std::string largePng() {
    constexpr int side = 1024;
    std::vector<uint8_t> pixels(size_t(side) * side * 4);
    uint32_t state = 12345;
    for (uint8_t& p : pixels) p = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    std::string file;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
        &file, side, side, 4, pixels.data(), side * 4);
    return file;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_LookupWaitDuringStallDecode(benchmark::State& state) {
    Device& d = device();
    if (!d.device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    test::TempFolder folder;
    const std::string png = largePng();
    test::write_text(folder / "big.png", png);
    test::write_text(folder / "prism.json", R"({"configuration": {"hashVersion": 5},
        "textures": [{"path": "big.png", "hashes": {"prism": "0000000000000010"}, "operation": "stall"}]})");
    TileDescriptor tile;
    tile.siz = 3;
    tile.line = 2;

    // The reference: the same decode alone.
    double decodeMs = 0;
    {
        const std::vector<uint8_t> bytes(png.begin(), png.end());
        std::unique_ptr<rhi::RenderBuffer> staging;
        d.copy->commandList->begin();
        const Clock::time_point start = Clock::now();
        auto texture = TextureCache::loadTextureFromBytes(d.device.get(), d.copy->commandList.get(), bytes, staging);
        decodeMs = millisecondsSince(start);
        d.copy->commandList->end();
        if (!texture) state.SkipWithError("the image did not decode");
    }

    double worstMs = 0;
    for (auto _ : state) {
        TextureCache cache(d.direct.get(), d.copy.get(), 1, d.library.get());
        cache.queueGPUUploadTMEM(1, 1, nullptr, 0, 4, 4, 0, tile, false);
        cache.waitForUploads();
        if (!cache.loadReplacementDirectory({folder.path(), ""})) state.SkipWithError("the pack did not load");
        std::atomic<bool> done{false};
        std::thread drawing([&] {
            while (!done) {
                const Clock::time_point start = Clock::now();
                uint32_t index = 0;
                cache.lookupTextureScaled(1, 1, index);
                worstMs = std::max(worstMs, millisecondsSince(start));
            }
        });
        cache.queueGPUUploadTMEM(0x10, 1, nullptr, 0, 4, 4, 0, tile, false);
        cache.waitForUploads();
        done = true;
        drawing.join();
    }
    state.counters["decodeMs"] = decodeMs;
    state.counters["worstLookupWaitMs"] = worstMs;
    state.counters["worstWaitOverDecode"] = worstMs / decodeMs;
}
BENCHMARK(BM_LookupWaitDuringStallDecode)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3));

// Argument: packs loaded at once, each with 64 low-mip records.
void BM_LowMipCachesOfAllPacks(benchmark::State& state) {
    Device& d = device();
    if (!d.device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    const int packCount = int(state.range(0));
    test::TempFolder folder;
    std::vector<ReplacementSource> sources;
    for (int p = 0; p < packCount; p++) {
        std::string file;
        auto word = [&](uint32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
        for (int r = 0; r < 64; r++) {
            const std::string path = "pack" + std::to_string(p) + "/image" + std::to_string(r) + ".png";
            file += "LOMC";
            for (uint32_t v : {3u, 16u, 16u, 28u, 1u, uint32_t(path.size()), 256u * 16, 256u}) word(v);
            file += path;
            file.resize((file.size() + 511) / 512 * 512);
            file.append(256 * 16, char(r));
        }
        const auto root = folder / ("pack" + std::to_string(p));
        std::filesystem::create_directories(root);
        test::write_text(root / "prism-low-mip-cache.bin", file);
        sources.push_back({root, ""});
    }
    TextureCache cache(d.direct.get(), d.copy.get(), 1, d.library.get());
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (!cache.loadReplacementDirectories(sources)) state.SkipWithError("the packs did not load");
    }
    state.counters["msPerPack"] = millisecondsSince(start) / double(state.iterations()) / packCount;
    state.SetItemsProcessed(int64_t(state.iterations()) * packCount * 64);
}
BENCHMARK(BM_LowMipCachesOfAllPacks)->ArgName("packs")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(10));

} // namespace
