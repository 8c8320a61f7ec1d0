/*
 * Keeps cached textures in numbered slots found by hash, and the replacement textures that can
 * stand in for them. A lookup moves its slot to the front of an access list, and eviction walks
 * that list from the back. Slots with a tracked replacement hold one use on it, which keeps it out
 * of the replacement map's own eviction list until the last use is released. Textures removed by
 * either map are moved to a deletion list, not destroyed on the spot, so the caller decides when
 * they die.
 */
#include "prism/texture_map.h"

#include <algorithm>
#include <iterator>

#include "prism/texture_cache.h"

namespace Prism {

Texture* ReplacementMap::getFromRelativePath(uint32_t databaseIndex, const std::string& relativePath) const {
    const auto found = loadedTextures.find(TextureCache::hashReplacementPath(databaseIndex, relativePath));
    return found == loadedTextures.end() ? nullptr : found->second.texture.get();
}

Texture* ReplacementMap::addLoadedTexture(std::unique_ptr<Texture> texture, uint32_t databaseIndex,
                                          const std::string& relativePath, bool evictable, TextureList& deleted) {
    const uint64_t key = TextureCache::hashReplacementPath(databaseIndex, relativePath);
    auto [found, inserted] = loadedTextures.try_emplace(key);
    LoadedTexture& entry = found->second;
    // When the key is already present the stored texture wins: the new one goes to the deletion
    // list, and callers must carry on with the returned pointer.
    if (!inserted) {
        deleted.push_back(std::move(texture));
        return entry.texture.get();
    }
    entry.databaseIndex = databaseIndex;
    entry.relativePath = relativePath;
    entry.texture = std::move(texture);
    Texture* entered = entry.texture.get();
    // Only evictable textures get an entry for use counting and add to the cached memory. They
    // start unused, at the front of the list.
    if (evictable) {
        evictableTextures.push_front(entered);
        entry.evictablePosition = evictableTextures.begin();
        evictableEntries[entered] = &entry;
        cachedMemory += entered->memorySize;
    }
    return entered;
}

void ReplacementMap::addUse(const Texture* texture) {
    // Throws std::out_of_range for a texture that was not added as evictable, so callers pass only
    // tracked ones.
    LoadedTexture& entry = *evictableEntries.at(texture);
    // The first use takes the texture off the eviction list. Later uses only count, since the
    // stored list position is no longer valid.
    if (entry.useCount == 0) {
        evictableTextures.erase(entry.evictablePosition);
        usedMemory += texture->memorySize;
    }
    entry.useCount++;
}

void ReplacementMap::releaseUse(const Texture* texture) {
    LoadedTexture& entry = *evictableEntries.at(texture);
    // Needs an earlier matching addUse. The last release puts the texture at the front, so the
    // back of the list holds the one unused for longest.
    if (--entry.useCount == 0) {
        evictableTextures.push_front(entry.texture.get());
        entry.evictablePosition = evictableTextures.begin();
        usedMemory -= texture->memorySize;
    }
}

void ReplacementMap::evict(TextureList& deleted) {
    // Cached memory includes textures in use, which are not in this list, so the loop can end with
    // the total still above the limit.
    while (memoryLimit < cachedMemory && !evictableTextures.empty()) {
        Texture* oldest = evictableTextures.back();
        evictableTextures.pop_back();
        const auto entryPosition = evictableEntries.find(oldest);
        LoadedTexture& entry = *entryPosition->second;
        if (entry.databaseIndex < requestedPaths.size()) requestedPaths[entry.databaseIndex].erase(entry.relativePath);
        cachedMemory -= oldest->memorySize;
        deleted.push_back(std::move(entry.texture));
        evictableEntries.erase(entryPosition);
        // This erase comes last because its key is computed from the entry it destroys.
        loadedTextures.erase(TextureCache::hashReplacementPath(entry.databaseIndex, entry.relativePath));
    }
}

void ReplacementMap::clear(TextureList& deleted) {
    // Ownership moves out before the containers are cleared; otherwise clearing them would destroy
    // the textures here.
    for (auto& [key, entry] : loadedTextures) deleted.push_back(std::move(entry.texture));
    for (auto& [path, lowMip] : lowMipCacheTextures) deleted.push_back(std::move(lowMip.texture));
    loadedTextures.clear();
    evictableEntries.clear();
    evictableTextures.clear();
    lowMipCacheTextures.clear();
    hashVersions.clear();
    fileSystems.clear();
    resolvedPathMaps.clear();
    databaseHashVersions.clear();
    requestedPaths.clear();
    streamPendingMaps.clear();
    sources.clear();
    database = {};
    databaseEditable = false;
    // Counts up instead of being reset with the rest, so a value remembered from before the clear
    // no longer matches.
    generation++;
    usedMemory = 0;
    cachedMemory = 0;
}

void TextureMap::add(uint64_t hash, uint64_t creationFrame, std::unique_ptr<Texture> texture) {
    uint32_t slot;
    // The per-slot arrays grow together and share one index, so a new per-slot array must be
    // extended here too.
    if (freeSlots.empty()) {
        slot = uint32_t(textures.size());
        textures.emplace_back();
        cachedDimensions.emplace_back();
        replacements.push_back(nullptr);
        replacementDimensions.emplace_back();
        halfShiftBits.push_back(false);
        trackedBits.push_back(false);
        replacementScales.push_back({1.0f, 1.0f});
        hashes.push_back(0);
        slotVersions.push_back(0);
        creationFrames.push_back(0);
        accessIterators.push_back(accessList.end());
    } else {
        slot = freeSlots.back();
        freeSlots.pop_back();
    }
    // A hash added twice now leads to the new slot. The older slot keeps its texture and its
    // access node until it is evicted.
    hashMap[hash] = slot;
    cachedDimensions[slot] = {float(texture->width), float(texture->height), 1.0f};
    textures[slot] = std::move(texture);
    replacements[slot] = nullptr;
    halfShiftBits[slot] = false;
    trackedBits[slot] = false;
    replacementScales[slot] = {1.0f, 1.0f};
    hashes[slot] = hash;
    // Incremented, not reset, so a reused slot differs from the version seen for its former
    // texture.
    slotVersions[slot]++;
    creationFrames[slot] = creationFrame;
    mapVersion++;
    accessList.push_front({slot, creationFrame});
    accessIterators[slot] = accessList.begin();
}

bool TextureMap::use(uint64_t hash, uint64_t frame, TextureLookup& lookup) {
    lookup.textureScale = {1.0f, 1.0f};
    lookup.hasMipmaps = false;
    lookup.halfShift = false;
    const auto found = hashMap.find(hash);
    if (found == hashMap.end()) {
        lookup.textureIndex = 0;
        return false;
    }
    const uint32_t slot = found->second;
    lookup.textureIndex = slot;
    const Texture* replacement = replacements[slot];
    // With replacements switched off the assignment stays in the slot, and the lookup reports the
    // cached texture's own dimensions and a scale of 1.
    lookup.textureReplaced = replacementsEnabled && replacement != nullptr;
    if (lookup.textureReplaced) {
        lookup.textureScale = replacementScales[slot];
        lookup.textureDimensions = replacementDimensions[slot];
        lookup.hasMipmaps = replacement->mipmaps > 1;
        lookup.halfShift = halfShiftBits[slot];
    } else {
        lookup.textureDimensions = cachedDimensions[slot];
    }
    if (accessIterators[slot] != accessList.end()) accessList.erase(accessIterators[slot]);
    accessList.push_front({slot, frame});
    accessIterators[slot] = accessList.begin();
    return true;
}

bool TextureMap::evict(uint64_t frame, std::vector<uint64_t>& evictedHashes) {
    evictedHashes.clear();
    if (accessList.empty()) return false;
    // Walk from the least recently used end; a node used in this very frame
    // means every node before it was too.
    auto candidate = std::prev(accessList.end());
    while (true) {
        const uint32_t slot = candidate->slot;
        const uint64_t lastUse = candidate->frame;
        const uint64_t age = frame - lastUse;
        // The longer a texture stayed in use, the longer it is kept, between 8 and 128 frames.
        // Created at frame 100 and last used at 150, it goes at frame 200; never used after 100,
        // it goes at 108.
        const uint64_t threshold = std::clamp<uint64_t>(lastUse - creationFrames[slot], 8, 128);
        const bool isFirst = candidate == accessList.begin();
        if (age >= threshold) {
            // The neighbour is taken before evictSlot erases this node, which would invalidate the
            // iterator.
            const auto previous = isFirst ? accessList.end() : std::prev(candidate);
            evictSlot(slot, evictedHashes);
            if (isFirst) break;
            candidate = previous;
        } else if (age == 0 || isFirst) {
            break;
        } else {
            candidate = std::prev(candidate);
        }
    }
    return !evictedHashes.empty();
}

void TextureMap::evictSlot(uint32_t slot, std::vector<uint64_t>& evictedHashes) {
    const uint64_t hash = hashes[slot];
    deletionList.push_back(std::move(textures[slot]));
    replacementScales[slot] = {1.0f, 1.0f};
    hashes[slot] = 0;
    creationFrames[slot] = 0;
    freeSlots.push_back(slot);
    accessList.erase(accessIterators[slot]);
    // The end iterator marks a slot without an access node.
    accessIterators[slot] = accessList.end();
    // A hash queued twice names its newer slot; evicting the older one must
    // leave the newer texture reachable.
    const auto mapped = hashMap.find(hash);
    if (mapped != hashMap.end() && mapped->second == slot) {
        hashMap.erase(mapped);
        evictedHashes.push_back(hash);
    }
    // Must run before the pointer and the tracked flag are cleared, or the use would never be
    // given back.
    if (trackedBits[slot] && replacements[slot] != nullptr) replacementMap.releaseUse(replacements[slot]);
    replacements[slot] = nullptr;
    halfShiftBits[slot] = false;
    trackedBits[slot] = false;
}

void TextureMap::replace(uint64_t hash, Texture* replacement, bool halfShift, bool tracked) {
    const auto found = hashMap.find(hash);
    if (found == hashMap.end()) return;
    const uint32_t slot = found->second;
    // The slot already holds its use on this replacement; counting it again would leave one that
    // no release matches.
    if (replacements[slot] == replacement) {
        halfShiftBits[slot] = halfShift;
        return;
    }
    if (replacements[slot] != nullptr && trackedBits[slot]) replacementMap.releaseUse(replacements[slot]);
    replacements[slot] = replacement;
    halfShiftBits[slot] = halfShift;
    trackedBits[slot] = tracked;
    const Texture& texture = *textures[slot];
    // A 128x64 replacement for a 32x32 texture gives a scale of 4 by 2.
    replacementScales[slot] = {float(replacement->width) / float(texture.width),
                               float(replacement->height) / float(texture.height)};
    replacementDimensions[slot] = {float(replacement->width), float(replacement->height), float(replacement->mipmaps)};
    slotVersions[slot]++;
    mapVersion++;
    if (tracked) replacementMap.addUse(replacement);
}

Texture* TextureMap::get(uint32_t textureIndex) const {
    // Null for an index past the end and for a slot whose texture was evicted.
    return textureIndex < textures.size() ? textures[textureIndex].get() : nullptr;
}

void TextureMap::clearReplacements() {
    for (size_t slot = 0; slot < replacements.size(); slot++) {
        if (replacements[slot] == nullptr) continue;
        replacements[slot] = nullptr;
        halfShiftBits[slot] = false;
        trackedBits[slot] = false;
        slotVersions[slot]++;
    }
    mapVersion++;
}

void TextureMap::snapshot(TextureMapSnapshot& out) const {
    out.slotVersions = slotVersions;
    out.textures.resize(textures.size());
    // The snapshot receives plain pointers without ownership, so they are valid only while the
    // textures live. Free slots come out null.
    std::transform(textures.begin(), textures.end(), out.textures.begin(), [](const auto& t) { return t.get(); });
    out.replacements = replacements;
    out.freeSlots = freeSlots;
    out.mapVersion = mapVersion;
    out.replacementsEnabled = replacementsEnabled;
}

} // namespace Prism
