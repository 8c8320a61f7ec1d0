// The upload thread's share of replacement packs: each texture looked up
// in the loaded packs, the checks resolved to an image that is loaded, read
// now or streamed (a low-mip texture standing in meanwhile), and the stream
// threads' images taken over.
#include <algorithm>
#include <array>
#include <cstring>

#include "prism/frame/queue_worker.h"
#include "prism/packs/replacement_database.h"
#include "prism/texture_cache.h"
#include "replacement_batch.h"

namespace Prism {
namespace {

rhi::RenderTextureBarrier toShaderRead(Texture* texture) {
    return rhi::RenderTextureBarrier::Layout(texture->texture.get(), rhi::RenderTextureLayout::SHADER_READ);
}

} // namespace

// Appends at most one check, for the last pack that has an image for this texture. Packs may be
// keyed by different hash versions, so the hash is worked out once per version in use and each
// pack is searched with its own. A nonzero onlyHash limits the search to packs whose version of
// the hash equals it.
void TextureCache::findReplacement(uint64_t hash, uint32_t width, uint32_t height, uint32_t tlut,
                                   const TileDescriptor& loadTile, const std::vector<uint8_t>& bytes, bool decodeTMEM,
                                   std::vector<ReplacementCheck>& checks, uint64_t onlyHash) {
    const ReplacementMap& map = textureMap.replacementMap;
    std::array<uint64_t, newestHashVersion + 1> versionHashes{};
    // Zero-filled, so that bytes the upload does not carry hash as zeros.
    std::array<uint8_t, tmemSize> tmem{};
    bool tmemCopied = false;
    for (uint32_t version : map.hashVersions) {
        if (version > newestHashVersion) continue;
        // The given hash serves as it is for the newest version, and for every version when the
        // texture is not decoded from texture memory.
        if (!decodeTMEM || version == newestHashVersion) {
            versionHashes[version] = hash;
            continue;
        }
        // The hash reads all of texture memory; an upload may carry less.
        if (!tmemCopied) {
            std::memcpy(tmem.data(), bytes.data(), std::min(bytes.size(), tmem.size()));
            tmemCopied = true;
        }
        versionHashes[version] = hashTMEM(tmem.data(), loadTile, uint16_t(width), uint16_t(height), tlut, version);
    }
    // Goes from the last pack to the first and stops at the first hit, so later packs override
    // earlier ones.
    for (size_t i = map.resolvedPathMaps.size(); i-- > 0;) {
        // The clamp keeps the index inside versionHashes.
        const uint32_t version = std::min(map.databaseHashVersions[i], newestHashVersion);
        const uint64_t packHash = versionHashes[version];
        if (onlyHash != 0 && onlyHash != packHash) continue;
        const auto found = map.resolvedPathMaps[i].find(packHash);
        if (found == map.resolvedPathMaps[i].end()) continue;
        ReplacementCheck check{found->second, map.generation};
        check.path.hash = hash; // the slot's key, whatever the pack's version
        checks.push_back(std::move(check));
        return;
    }
}

// Enters the streamed images into the map and turns the checks that waited for them back into
// checks of this batch. It has to run before resolveChecks, which then finds those images loaded
// and assigns them. It takes textureMapMutex itself, so the caller must not hold it, unless the
// mutex is recursive.
void TextureCache::takeStreamResults(ReplacementBatch& batch) {
    if (batch.streamResults.empty()) return;
    std::lock_guard lock(textureMapMutex);
    ReplacementMap& map = textureMap.replacementMap;
    std::vector<Texture*> entered(batch.streamResults.size(), nullptr);
    for (size_t i = 0; i < batch.streamResults.size(); i++) {
        StreamResult& result = batch.streamResults[i];
        // Of packs cleared meanwhile: nothing of it may reach a slot.
        if (result.generation != map.generation || result.databaseIndex >= map.requestedPaths.size()) {
            // The texture goes to the deletion list instead of being destroyed on the spot.
            textureMap.deletionList.push_back(std::move(result.texture));
            continue;
        }
        // Preloaded images never come here: the pack loader enters them.
        entered[i] = map.addLoadedTexture(std::move(result.texture), result.databaseIndex, result.relativePath, true,
                                          textureMap.deletionList);
    }
    for (size_t i = 0; i < batch.streamResults.size(); i++) {
        if (entered[i] == nullptr) continue;
        const StreamResult& result = batch.streamResults[i];
        batch.finalBarriers.push_back(toShaderRead(entered[i]));
        auto& pending = map.streamPendingMaps[result.databaseIndex];
        // Several textures can wait for one image, so all checks under this path are taken and
        // then erased together.
        const auto [first, last] = pending.equal_range(result.relativePath);
        for (auto it = first; it != last; ++it) batch.checks.push_back({it->second, map.generation});
        pending.erase(first, last);
    }
    batch.streamResults.clear();
}

// Settles each check in one of three ways: the image is loaded and gets assigned, it is requested
// from the stream threads, or it is read and its upload recorded at once. Assignments are only
// collected here; applyAssignments puts them into the slots.
void TextureCache::resolveChecks(ReplacementBatch& batch) {
    ReplacementMap& map = textureMap.replacementMap;
    batch.generation = map.generation;
    for (const ReplacementCheck& check : batch.checks) {
        const ReplacementResolvedPath& c = check.path;
        // Checks from before a change of the map are dropped, as their databaseIndex may mean
        // another pack or none.
        if (check.generation != map.generation || c.databaseIndex >= map.requestedPaths.size()) continue;
        const bool halfShift = c.shift == ReplacementShift::Half;
        const auto loaded = map.loadedTextures.find(hashReplacementPath(c.databaseIndex, c.relativePath));
        if (loaded != map.loadedTextures.end()) {
            Texture* texture = loaded->second.texture.get();
            // The flag makes sure that the layout barrier is added only once, however many checks
            // use the image.
            if (!loaded->second.transitioned) {
                batch.finalBarriers.push_back(toShaderRead(texture));
                loaded->second.transitioned = true;
            }
            batch.assignments.push_back({c.hash, texture, halfShift, map.evictableEntries.count(texture) != 0});
            continue;
        }
        if (c.operation == ReplacementOperation::Stream) {
            Texture* lowMip = nullptr;
            // Low-mip textures are found by path alone, so one entry serves any pack that has the
            // same path.
            const auto found = map.lowMipCacheTextures.find(c.relativePath);
            if (found != map.lowMipCacheTextures.end()) {
                lowMip = found->second.texture.get();
                if (!found->second.transitioned) {
                    batch.finalBarriers.push_back(toShaderRead(lowMip));
                    found->second.transitioned = true;
                }
            }
            // The insertion succeeds only for the first request of a path, so an image wanted by
            // many textures is queued once.
            if (map.requestedPaths[c.databaseIndex].insert(c.relativePath).second) {
                {
                    // The lock covers only the push, so it is released before the stream threads
                    // are woken.
                    std::lock_guard lock(streamMutex);
                    streamRequests.push_back({c.databaseIndex, c.relativePath, false, map.generation});
                }
                // At once: the stream threads read while this batch reads its other images.
                streamRequestsChanged.notify_all();
            }
            // Stored even if the path was requested earlier: takeStreamResults assigns the image
            // only to the checks it finds here.
            map.streamPendingMaps[c.databaseIndex].emplace(c.relativePath, c);
            // Without a low-mip texture no assignment is made, and the slot stays as it is until
            // the image arrives.
            if (lowMip != nullptr) batch.assignments.push_back({c.hash, lowMip, halfShift, false});
            continue;
        }
        // Every other operation reads the image now, within this batch.
        const FileSystem& fs = *map.fileSystems[c.databaseIndex];
        // A file that cannot be read drops this check only; the others go on.
        if (!fs.loadWhole(c.relativePath, batch.fileBuffer)) continue;
        // Each image gets its own upload buffer, kept in a member because the recorded copy reads
        // it after this function has returned.
        replacementUploadBuffers.emplace_back();
        auto texture = loadTextureFromBytes(copyWorker->device, copyWorker->commandList.get(), batch.fileBuffer,
                                            replacementUploadBuffers.back());
        if (!texture) continue;
        Texture* entered = map.addLoadedTexture(std::move(texture), c.databaseIndex, c.relativePath, true,
                                                textureMap.deletionList);
        batch.finalBarriers.push_back(toShaderRead(entered));
        // From here on loadedTextures is meant to answer for this path, so a later check of the
        // same batch need not read the file again.
        batch.assignments.push_back({c.hash, entered, halfShift, true});
    }
    batch.checks.clear();
}

// Puts the collected textures into their slots. The generation is compared again because the map
// may have changed since resolveChecks, and the raw pointers in the assignments are valid only for
// the generation they came from.
void TextureCache::applyAssignments(ReplacementBatch& batch) {
    // A clear since the checks were resolved took these textures away.
    if (batch.generation == textureMap.replacementMap.generation) {
        for (const ReplacementAssignment& a : batch.assignments) {
            textureMap.replace(a.hash, a.texture, a.halfShift, a.tracked);
        }
    }
    batch.assignments.clear();
    // Eviction comes after the assignments, so that the uses counted for tracked textures are in
    // place first. It runs even when the assignments were dropped.
    textureMap.replacementMap.evict(textureMap.deletionList);
}

} // namespace Prism
