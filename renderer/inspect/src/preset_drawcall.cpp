/*
 * Finds the materials that presets assign to a draw call. A query copies the comparable state out
 * of the call, and its hash is the key under which results are cached. The first lookup of a hash
 * tests the presets and stores indices into materialList; later lookups answer from the maps. The
 * cached results depend on the presets and materials as they were at that time, so a change to
 * either needs clearCaches, or updateMaterial when just a material's content changed.
 */
#include "prism/preset_drawcall.h"

#include <algorithm>

#include <xxhash.h>

#include "prism/draw_status.h"
#include "prism/frame/workload.h"

namespace Prism {

namespace {

// Widened before the shift, because the mask's attribute word has 64 bits.
constexpr uint64_t attributeBit(uint32_t attribute) { return uint64_t(1) << attribute; }

// Whether every hash of `from` (up to its first 0) is in `in` before the
// first 0 there.
bool hashesFound(const uint64_t (&from)[PresetDrawCallQuery::TileSlots],
                 const uint64_t (&in)[PresetDrawCallQuery::TileSlots]) {
    for (uint64_t hash : from) {
        if (hash == 0) continue;
        bool found = false;
        for (uint64_t candidate : in) {
            if (candidate == 0) break;
            if (candidate == hash) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

// Bits outside the mask are ignored: 0x13 and 0x23 are equal under mask 0x0F. A mask of 0 makes
// any two words equal.
bool maskedEqual(uint32_t a, uint32_t b, uint32_t mask) { return (a & mask) == (b & mask); }

} // namespace

PresetDrawCallQuery::PresetDrawCallQuery(const DrawCall& drawCall, const DrawData& drawData) {
    // Tiles beyond the query's fixed number of slots are left out.
    const uint32_t count = std::min(drawCall.tileCount, TileSlots);
    for (uint32_t i = 0; i < count; i++) {
        const DrawCallTile& tile = drawData.drawTiles[drawCall.tileIndex + i];
        // A tile copy's id is no texture-memory hash.
        if (tile.servedByTileCopy == 0) tmemHashes[i] = tile.textureHash;
    }
    combineL = drawCall.colorCombinerL;
    combineH = drawCall.colorCombinerH;
    otherModeL = drawCall.otherModeL;
    otherModeH = drawCall.otherModeH;
    geometryMode = drawCall.geometryMode;
}

// Hashes the object's own bytes, so a member added to the query takes part in the cache key
// without a change here.
uint64_t PresetDrawCallQuery::hash() const { return XXH3_64bits(this, sizeof(*this)); }

bool PresetDrawCall::matches(const PresetDrawCallQuery& query) const {
    // An attribute whose bit is clear is not compared. With none of the four bits tested below
    // set, the preset matches any query.
    const uint64_t compared = mask.attribute;
    if ((compared & attributeBit(DrawAttributeTexture)) != 0) {
        // Checking both directions rejects a key that holds just some of the query's hashes, or
        // more than them, while {A, B} still matches {B, A}.
        if (!hashesFound(key.tmemHashes, query.tmemHashes) || !hashesFound(query.tmemHashes, key.tmemHashes)) {
            return false;
        }
    }
    if ((compared & attributeBit(DrawAttributeCombine)) != 0) {
        if (key.combineL != query.combineL || key.combineH != query.combineH) return false;
    }
    if ((compared & attributeBit(DrawAttributeOtherMode)) != 0) {
        if (!maskedEqual(key.otherModeL, query.otherModeL, mask.otherModeL) ||
            !maskedEqual(key.otherModeH, query.otherModeH, mask.otherModeH)) {
            return false;
        }
    }
    if ((compared & attributeBit(DrawAttributeGeometryMode)) != 0) {
        if (!maskedEqual(key.geometryMode, query.geometryMode, mask.geometryMode)) return false;
    }
    return true;
}

// The span views the vector stored in queryMaterialMap, so it must not be used after clearCaches.
// A later call can clear the caches too, when a new query arrives at the size limit.
std::span<const uint32_t> PresetDrawCallLibrary::matchDrawCall(
    const PresetDrawCallQuery& query, const std::map<std::string, PresetMaterial>& materialPresets) {
    // Nothing can match: answering directly keeps the caches empty.
    if (presetMap.empty()) return {};
    const uint64_t hash = query.hash();
    auto resolved = queryResolvedMap.find(hash);
    if (resolved == queryResolvedMap.end()) {
        // Clears before the new entry is added, as clearing afterwards would invalidate the
        // iterator used below. Material indices start again from 0.
        if (queryResolvedMap.size() >= cacheLimit) clearCaches();
        resolved = queryResolvedMap.emplace(hash, false).first;
    }
    if (!resolved->second) {
        // Set even if the search finds nothing, so an unmatched query is not searched again and
        // ends at the empty result below.
        resolved->second = true;
        std::vector<uint32_t> indices;
        for (const auto& [name, preset] : presetMap) {
            if (!preset.enabled || preset.materialPresetName.empty() || !preset.matches(query)) continue;
            const auto material = materialPresets.find(preset.materialPresetName);
            if (material == materialPresets.end()) continue;
            // The size taken before the push is the new material's index. Presets naming the same
            // material share a slot but each add an index, so materials X, Y, X give {0, 1, 0}.
            auto [slot, added] = materialIndexMap.try_emplace(material->first, uint32_t(materialList.size()));
            if (added) materialList.push_back(material->second);
            indices.push_back(slot->second);
        }
        if (indices.empty()) return {};
        return queryMaterialMap.insert_or_assign(hash, std::move(indices)).first->second;
    }
    const auto found = queryMaterialMap.find(hash);
    if (found == queryMaterialMap.end()) return {};
    return found->second;
}

// Replaces the material in its slot, so cached indices stay valid. A name that no match has
// brought into the list is ignored.
void PresetDrawCallLibrary::updateMaterial(const std::string& name, const PresetMaterial& material) {
    const auto found = materialIndexMap.find(name);
    if (found != materialIndexMap.end()) materialList[found->second] = material;
}

// The four go together: stored indices point into materialList, and a leftover resolved flag would
// stop a query from being searched again.
void PresetDrawCallLibrary::clearCaches() {
    materialList.clear();
    materialIndexMap.clear();
    queryMaterialMap.clear();
    queryResolvedMap.clear();
}

} // namespace Prism
