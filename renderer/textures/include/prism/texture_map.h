#pragma once
// The texture cache's slots: textures found by hash, handed to drawing by
// slot index, evicted by age, with the replacement images of packs attached
// and counted in a memory pool. Evicted textures wait on a deferred-deletion
// list until no workload can still read them. Every operation runs with the
// cache's texture mutex held; nothing here locks.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "prism/framebuffers/texture_slots.h"
#include "prism/packs/file_system.h"
#include "prism/packs/replacement_database.h"
#include "prism/texture.h"
#include "prism/vectors.h"

namespace Prism {

// One texture pack handed to the cache: a folder, or a zip archive whose
// pack may sit in a folder inside it.
struct ReplacementSource {
    std::filesystem::path path;
    std::string zipBasePath; // "" for the archive's root; unused for folders
};

using TextureList = std::vector<std::unique_ptr<Texture>>;

// The replacement images loaded from packs and their memory pool. Images
// entered as evictable are counted in cachedMemory and, while a slot holds
// them as a tracked replacement, in usedMemory; the ones no slot uses wait
// in evictableTextures (newest first) and are dropped from the back while
// the pool is over its limit. Textures held for good (preloaded images,
// low-mip textures) are counted in both by whoever enters them.
//
// The pack part holds one element per loaded source in each per-source
// list, at the source's index (its databaseIndex everywhere).
struct ReplacementMap {
    struct LoadedTexture {
        uint32_t databaseIndex = 0;
        std::string relativePath;
        std::unique_ptr<Texture> texture;
        int32_t useCount = 0;
        std::list<Texture*>::iterator evictablePosition;
        // False until the upload thread has moved the image to the
        // shader-read layout (images the pack loader entered itself).
        bool transitioned = true;
    };
    struct LowMipTexture {
        std::unique_ptr<Texture> texture;
        bool transitioned = false;
    };

    std::unordered_map<uint64_t, LoadedTexture> loadedTextures; // key: hashReplacementPath
    std::unordered_map<const Texture*, LoadedTexture*> evictableEntries;
    std::list<Texture*> evictableTextures;
    std::vector<uint32_t> hashVersions; // of all loaded databases, ascending
    std::unordered_map<std::string, LowMipTexture> lowMipCacheTextures; // key: relative path
    // Per pack source, in load order.
    std::vector<std::unique_ptr<FileSystem>> fileSystems;
    std::vector<ReplacementResolvedPathMap> resolvedPathMaps;
    std::vector<uint32_t> databaseHashVersions;
    std::vector<std::unordered_set<std::string>> requestedPaths;
    // Hashes waiting for a file still being loaded, by relative path.
    std::vector<std::multimap<std::string, ReplacementResolvedPath>> streamPendingMaps;
    std::vector<ReplacementSource> sources; // as given to the last load
    ReplacementDatabase database;           // of the one folder source, for editing
    bool databaseEditable = false;
    // Counts clears: checks, stream results and assignments made before a
    // clear carry an older value and are dropped, so nothing of a cleared
    // pack is attached or entered under a newer pack's index.
    uint64_t generation = 0;
    uint64_t usedMemory = 0;
    uint64_t cachedMemory = 0;
    uint64_t memoryLimit = 0;

    // The loaded image of a pack's path, or none.
    Texture* getFromRelativePath(uint32_t databaseIndex, const std::string& relativePath) const;
    // Enters a loaded image and returns the one the map now holds for that
    // pack and path. A path that already has an image keeps it (slots may
    // hold it); the newcomer goes to `deleted`.
    Texture* addLoadedTexture(std::unique_ptr<Texture> texture, uint32_t databaseIndex,
                              const std::string& relativePath, bool evictable, TextureList& deleted);
    // Counted uses of an evictable image by slots.
    void addUse(const Texture* texture);
    void releaseUse(const Texture* texture);
    // Drops unused evictable images, oldest first, while over the limit.
    void evict(TextureList& deleted);
    // Hands every loaded and low-mip texture to `deleted`, empties the pool
    // (the limit stays) and unloads the packs: every per-source list is
    // emptied, the file systems closed, the generation advanced.
    void clear(TextureList& deleted);
};

// What drawing reads of the map once per workload.
struct TextureMapSnapshot {
    std::vector<uint32_t> slotVersions;
    std::vector<Texture*> textures;
    std::vector<Texture*> replacements;
    std::vector<uint32_t> freeSlots;
    uint32_t mapVersion = 0;
    bool replacementsEnabled = true;
};

struct TextureMap {
    struct AccessNode {
        uint32_t slot;
        uint64_t frame;
    };

    std::unordered_map<uint64_t, uint32_t> hashMap;
    TextureList textures;
    std::vector<float3> cachedDimensions;
    std::vector<Texture*> replacements;
    std::vector<float3> replacementDimensions;
    std::vector<bool> halfShiftBits;
    std::vector<bool> trackedBits;
    std::vector<float2> replacementScales;
    std::vector<uint64_t> hashes;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> slotVersions;
    std::vector<uint64_t> creationFrames;
    uint32_t mapVersion = 0;
    std::list<AccessNode> accessList; // most recently used first
    std::vector<std::list<AccessNode>::iterator> accessIterators;
    TextureList deletionList;
    ReplacementMap replacementMap;
    std::atomic<bool> replacementsEnabled{true};

    size_t slotCount() const { return textures.size(); }

    // Enters a texture under `hash` in a free slot (the most recently freed
    // first) or a new one; the hash now names that slot.
    void add(uint64_t hash, uint64_t creationFrame, std::unique_ptr<Texture> texture);
    // Finds the hash's slot and marks it used at `frame`. A missing hash
    // gives false with index 0, scale (1, 1) and both flags false; the
    // replaced flag and dimensions are then left as they were.
    bool use(uint64_t hash, uint64_t frame, TextureLookup& lookup);
    // Frees the slots unused for longer than their lifetime (8 to 128
    // frames) at `frame`; true with their hashes when any were freed.
    bool evict(uint64_t frame, std::vector<uint64_t>& evictedHashes);
    // Attaches a replacement to the hash's slot; `tracked` counts the use in
    // the pool.
    void replace(uint64_t hash, Texture* replacement, bool halfShift, bool tracked);
    // The slot's texture; none for a free slot or an index past the slots.
    Texture* get(uint32_t textureIndex) const;
    // Detaches every replacement; use counts are left to the pool's clear.
    void clearReplacements();
    // Deletes the deferred textures; only when no reader is left.
    void deleteDeferred() { deletionList.clear(); }
    void snapshot(TextureMapSnapshot& out) const;

private:
    void evictSlot(uint32_t slot, std::vector<uint64_t>& evictedHashes);
};

} // namespace Prism
