#pragma once
// Texture packs written by tests: PNG images, databases, and the texture
// cache on the software device with waits for what its threads do.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <stb/stb_image_write.h>

#include "library_fixture.h"
#include "low_mip_writer.h"
#include "prism/texture_cache.h"
#include "support/temp_folder.h"
#include "texture_fixtures.h"

namespace test {

inline std::vector<uint8_t> png_file(int width, int height, uint8_t seed) {
    const std::vector<uint8_t> pixels = pattern(size_t(width) * height * 4, seed);
    std::vector<uint8_t> file;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &file, width, height, 4, pixels.data(), width * 4);
    return file;
}

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    write_text(path, std::string(bytes.begin(), bytes.end()));
}

// One entry of a database: hash text, path and operation ("auto" when empty).
struct PackEntry {
    std::string hash, path, operation = "auto", shift = "auto";
};

inline std::string database_json(uint32_t hashVersion, const std::vector<PackEntry>& entries,
                                 const std::string& defaultOperation = "stall",
                                 const std::string& operationFilters = "[]") {
    std::string text = R"({"configuration": {"hashVersion": )" + std::to_string(hashVersion) +
                       R"(, "defaultOperation": ")" + defaultOperation + R"("}, "operationFilters": )" +
                       operationFilters + R"(, "textures": [)";
    for (size_t i = 0; i < entries.size(); i++) {
        const PackEntry& e = entries[i];
        text += (i ? ", " : "") + std::string(R"({"path": ")") + e.path + R"(", "hashes": {"prism": ")" + e.hash +
                R"("}, "operation": ")" + e.operation + R"(", "shift": ")" + e.shift + R"("})";
    }
    return text + "]}";
}

// A pack's file system that records the files measured, in order, and
// holds every reader at the measure while closed.
class GatedFileSystem final : public Prism::FileSystem {
public:
    explicit GatedFileSystem(std::unique_ptr<Prism::FileSystem> inner) : inner(std::move(inner)) {}

    void open() {
        {
            std::lock_guard lock(mutex);
            closed = false;
        }
        changed.notify_all();
    }
    std::vector<std::string> measured() {
        std::lock_guard lock(mutex);
        return paths;
    }
    // Waits until `count` files have been measured.
    bool waitForMeasures(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return paths.size() >= count; });
    }

    std::shared_ptr<Prism::FileSystemIteratorImplementation> begin() const override { return inner->begin(); }
    std::shared_ptr<Prism::FileSystemIteratorImplementation> end() const override { return inner->end(); }
    bool load(const std::string& path, uint8_t* buffer, size_t bufferSize) const override {
        return inner->load(path, buffer, bufferSize);
    }
    uint64_t getSize(const std::string& path) const override {
        std::unique_lock lock(mutex);
        paths.push_back(path);
        changed.notify_all();
        changed.wait(lock, [&] { return !closed; });
        return inner->getSize(path);
    }
    bool exists(const std::string& path) const override { return inner->exists(path); }
    std::string canonicalPath(const std::string& path) const override { return inner->canonicalPath(path); }

private:
    std::unique_ptr<Prism::FileSystem> inner;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::vector<std::string> paths;
    bool closed = true;
};

// Waits up to ten seconds for `done`.
inline bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The texture cache on the software device with `streamThreads` stream
// threads, and uploads known by their hash alone.
class PackCacheGpu : public prismtest::LibraryGpuTest {
protected:
    void SetUp() override {
        LibraryGpuTest::SetUp();
        if (!device) return;
        direct = std::make_unique<Prism::QueueWorker>(device.get(), "Texture Direct", rhi::RenderCommandListType::DIRECT);
        copy = std::make_unique<Prism::QueueWorker>(device.get(), "Texture Copy", rhi::RenderCommandListType::COPY);
        cache = std::make_unique<Prism::TextureCache>(direct.get(), copy.get(), streamThreads(), library.get());
    }
    void releaseTestObjects() override {
        cache.reset();
        copy.reset();
        direct.reset();
    }
    virtual uint32_t streamThreads() const { return 2; }

    Prism::ReplacementMap& packs() { return cache->textureMap.replacementMap; }
    std::filesystem::path pack(const std::string& name, const std::string& database) {
        const std::filesystem::path root = folder / name;
        std::filesystem::create_directories(root);
        if (!database.empty()) write_text(root / "prism.json", database);
        return root;
    }
    bool load(const std::vector<std::filesystem::path>& paths) {
        std::vector<Prism::ReplacementSource> sources;
        for (const auto& path : paths) sources.push_back({path, ""});
        return cache->loadReplacementDirectories(sources);
    }
    // A 4 x 4 texture known by its hash (looked up with it in every version).
    void upload(uint64_t hash, const std::vector<uint8_t>& tmem = {}, bool decode = false) {
        cache->queueGPUUploadTMEM(hash, 1, tmem.empty() ? nullptr : tmem.data(), int32_t(tmem.size()), 4, 4, 0,
                                  make_tile(0, 3, 2, 0), decode);
        cache->waitForUploads();
    }
    // A texture of this tile, size and palette mode, its memory decoded.
    void uploadDecoded(uint64_t hash, const std::vector<uint8_t>& tmem, const Prism::TileDescriptor& tile,
                       uint32_t width, uint32_t height, uint32_t tlut) {
        cache->queueGPUUploadTMEM(hash, 1, tmem.data(), int32_t(tmem.size()), width, height, tlut, tile, true);
        cache->waitForUploads();
    }
    Prism::TextureLookup lookup(uint64_t hash) {
        Prism::TextureLookup found;
        cache->lookupTexture(hash, 1, found);
        return found;
    }
    // The attached replacement's width, 0 for none.
    float replacedWidth(uint64_t hash) {
        const Prism::TextureLookup found = lookup(hash);
        return found.textureReplaced ? found.textureDimensions.x : 0.0f;
    }
    float replacedHeight(uint64_t hash) {
        const Prism::TextureLookup found = lookup(hash);
        return found.textureReplaced ? found.textureDimensions.y : 0.0f;
    }
    // Puts a closed gate in front of the first pack's files; call while no
    // stream thread works (after a load).
    GatedFileSystem& gateFirstPack() {
        std::lock_guard lock(cache->textureMapMutex);
        auto& slot = packs().fileSystems.at(0);
        auto gated = std::make_unique<GatedFileSystem>(std::move(slot));
        GatedFileSystem& gate = *gated;
        slot = std::move(gated);
        return gate;
    }
    uint32_t slotVersion(uint64_t hash) {
        Prism::TextureMapSnapshot snapshot;
        cache->snapshot(snapshot);
        return snapshot.slotVersions[lookup(hash).textureIndex];
    }

    TempFolder folder;
    std::unique_ptr<Prism::QueueWorker> direct, copy;
    std::unique_ptr<Prism::TextureCache> cache;
};

} // namespace test
