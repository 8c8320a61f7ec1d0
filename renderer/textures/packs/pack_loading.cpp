// Loading a list of texture packs into the cache's replacement map, clearing
// them, and looking the cached textures up again after a change.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>

#include "prism/frame/queue_worker.h"
#include "prism/low_mip_cache.h"
#include "prism/packs/replacement_database.h"
#include "prism/texture_cache.h"

namespace Prism {
namespace {

namespace fs = std::filesystem;

constexpr const char* databaseName = "prism.json";
constexpr const char* lowMipCacheName = "prism-low-mip-cache.bin";

// A regular file is a zip archive, a folder a folder pack; none, with a
// line naming it, for anything else. Queries report failures, never throw.
std::unique_ptr<FileSystem> openSource(const ReplacementSource& source) {
    std::error_code error;
    const fs::file_status status = fs::status(source.path, error);
    if (fs::is_regular_file(status)) {
        auto zip = FileSystemZip::create(source.path, source.zipBasePath);
        if (!zip) std::fprintf(stderr, "Failed to load file system as a pack for replacements: %s\n", source.path.c_str());
        return zip;
    }
    if (fs::is_directory(status)) {
        if (fs::exists(source.path, error)) return FileSystemDirectory::create(source.path);
        std::fprintf(stderr, "Failed to load file system as a directory for replacements: %s\n", source.path.c_str());
        return nullptr;
    }
    std::fprintf(stderr, "Failed to identify what type of filesystem the path %s is.\n", source.path.c_str());
    return nullptr;
}

} // namespace

bool TextureCache::loadReplacementDirectory(const ReplacementSource& source) {
    return loadReplacementDirectories({source});
}

bool TextureCache::loadReplacementDirectories(const std::vector<ReplacementSource>& sources) {
    clearReplacements();
    std::lock_guard lock(textureMapMutex);
    // Nothing may read an old pack's files once they are replaced below.
    waitForStreams(true);
    {
        std::lock_guard uploadLock(uploadMutex);
        streamResults.clear();
    }
    ReplacementMap& map = textureMap.replacementMap;
    map.sources = sources;
    if (sources.empty()) return true;
    // The stream threads read the packs' images (their preloads too).
    if (streamThreads.empty()) {
        std::fprintf(stderr, "The texture packs stay off: no thread could be started to read them.\n");
        return false;
    }
    if (!openSources(sources)) return false;
    readPacks();
    recheckReplacements(true, 0);
    return true;
}

bool TextureCache::openSources(const std::vector<ReplacementSource>& sources) {
    ReplacementMap& map = textureMap.replacementMap;
    const size_t count = sources.size();
    std::vector<std::unique_ptr<FileSystem>> fileSystems;
    // Every source is tried, so that each one that cannot be opened is named.
    bool opened = true;
    for (const ReplacementSource& source : sources) {
        fileSystems.push_back(openSource(source));
        opened = opened && fileSystems.back() != nullptr;
    }
    if (!opened) return false;
    const bool editable = count == 1 && dynamic_cast<FileSystemDirectory*>(fileSystems[0].get()) != nullptr;

    // Databases, each parsed once, from the last source to the first.
    std::vector<ReplacementResolvedPathMap> resolved(count);
    std::vector<uint32_t> versions(count, 0);
    std::vector<std::unordered_set<std::string>> requested(count);
    std::set<uint32_t> allVersions;
    std::vector<uint8_t> bytes;
    for (size_t i = count; i-- > 0;) {
        if (!fileSystems[i]->loadWhole(databaseName, bytes)) continue;
        std::optional<ReplacementDatabase> database =
            parseReplacementDatabase(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // A newer hash version than this cache computes names no texture here.
        if (!database || database->configuration.hashVersion > newestHashVersion) continue;
        // A folder that cannot be listed in full names no replacement; the
        // other packs and its own low-mip cache still load.
        if (!database->resolvePaths(*fileSystems[i], uint32_t(i), resolved[i], false, nullptr, &requested[i])) {
            std::fprintf(stderr, "JSON parsing error: cannot read every file of %s\n", sources[i].path.c_str());
            resolved[i].clear();
            requested[i].clear();
            continue;
        }
        versions[i] = database->configuration.hashVersion;
        allVersions.insert(versions[i]);
        if (editable) map.database = std::move(*database);
    }
    map.databaseEditable = editable;
    map.hashVersions.assign(allVersions.begin(), allVersions.end());
    map.fileSystems = std::move(fileSystems);
    map.resolvedPathMaps = std::move(resolved);
    map.databaseHashVersions = std::move(versions);
    map.requestedPaths = std::move(requested);
    map.streamPendingMaps.assign(count, {});
    return true;
}

void TextureCache::readPacks() {
    ReplacementMap& map = textureMap.replacementMap;
    // Every pack's low-mip cache in one list, one submission and one wait;
    // the last source first, so its texture of a shared path stays.
    std::vector<std::unique_ptr<rhi::RenderBuffer>> uploadBuffers;
    uint64_t lowMipMemory = 0;
    std::vector<uint8_t> bytes;
    loaderCommandList->begin();
    for (size_t i = map.fileSystems.size(); i-- > 0;) {
        if (!map.fileSystems[i]->loadWhole(lowMipCacheName, bytes)) continue;
        uploadBuffers.emplace_back();
        if (!loadLowMipCache(copyWorker->device, loaderCommandList.get(), bytes.data(), bytes.size(),
                             uploadBuffers.back(), map.lowMipCacheTextures, lowMipMemory)) {
            std::fprintf(stderr, "Failed to load low mip cache.\n");
        }
    }
    loaderCommandList->end();
    if (!map.lowMipCacheTextures.empty()) {
        copyWorker->commandQueue->executeCommandLists(loaderCommandList.get(), loaderCommandFence.get());
        copyWorker->commandQueue->waitForCommandFence(loaderCommandFence.get());
        map.usedMemory += lowMipMemory;
        map.cachedMemory += lowMipMemory;
    }

    // Preloaded images are read by the stream threads before the load returns.
    bool pushed = false;
    {
        std::lock_guard lock(streamMutex);
        for (uint32_t i = 0; i < map.requestedPaths.size(); i++) {
            for (const std::string& path : map.requestedPaths[i]) {
                streamRequests.push_back({i, path, true, map.generation});
                pushed = true;
            }
        }
    }
    if (!pushed) return;
    streamRequestsChanged.notify_all();
    waitForStreams(false);
    // Entered here rather than by the upload thread, so that their memory
    // counts when the load returns; the upload thread moves each to the
    // shader-read layout before it first attaches it.
    std::vector<StreamResult> preloaded;
    {
        std::lock_guard lock(uploadMutex);
        preloaded.swap(preloadResults);
    }
    for (StreamResult& result : preloaded) {
        const size_t deferred = textureMap.deletionList.size();
        Texture* texture = map.addLoadedTexture(std::move(result.texture), result.databaseIndex, result.relativePath,
                                                false, textureMap.deletionList);
        if (textureMap.deletionList.size() != deferred) continue;
        map.loadedTextures.at(hashReplacementPath(result.databaseIndex, result.relativePath)).transitioned = false;
        map.usedMemory += texture->memorySize;
        map.cachedMemory += texture->memorySize;
    }
}

void TextureCache::clearReplacements() {
    waitForStreams(true);
    resetStreamStatistics();
    {
        std::lock_guard lock(uploadMutex);
        streamResults.clear();
        preloadResults.clear();
        pendingReplacementChecks.clear();
    }
    std::lock_guard lock(textureMapMutex);
    // The upload thread may have requested files since: the file systems
    // close only once no stream thread reads them.
    waitForStreams(true);
    textureMap.clearReplacements();
    textureMap.replacementMap.clear(textureMap.deletionList);
}

void TextureCache::recheckReplacements(bool dropPendingChecks, uint64_t onlyHash) {
    {
        std::lock_guard lock(uploadMutex);
        if (dropPendingChecks) pendingReplacementChecks.clear();
        for (size_t slot = 0; slot < textureMap.textures.size(); slot++) {
            const Texture* texture = textureMap.textures[slot].get();
            if (texture == nullptr) continue;
            findReplacement(textureMap.hashes[slot], texture->width, texture->height, texture->tlut,
                            texture->loadTile, texture->bytesTMEM, texture->decodeTMEM, pendingReplacementChecks,
                            onlyHash);
        }
    }
    uploadQueueChanged.notify_all();
}

} // namespace Prism
