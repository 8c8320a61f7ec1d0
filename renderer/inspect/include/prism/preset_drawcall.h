#pragma once
// Draw-call presets: rules that recognise draw calls by their texture
// hashes, combiner, other-mode and geometry-mode words, each naming a
// material preset that every recognised call receives. The library answers
// a call from a cache keyed by the hash of its query record.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "prism/preset_base.h"
#include "prism/preset_library.h"
#include "prism/preset_material.h"

namespace Prism {

struct DrawCall;
struct DrawData;

// What a draw call is matched by, and the key a preset matches with. Its
// identity is the XXH3-64 hash of all 88 bytes, so the padding stays zero.
struct PresetDrawCallQuery {
    static constexpr uint32_t TileSlots = 8;

    // Slot i holds the texture-memory hash of tile i; 0 is no hash.
    uint64_t tmemHashes[TileSlots] = {};
    uint32_t combineL = 0;
    uint32_t combineH = 0;
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0;
    uint32_t padding = 0;

    PresetDrawCallQuery() = default;
    // The call's tiles keep their slots: a tile without a hash, or one that
    // samples a framebuffer tile copy, leaves its slot 0.
    PresetDrawCallQuery(const DrawCall& drawCall, const DrawData& drawData);

    uint64_t hash() const;
    bool operator==(const PresetDrawCallQuery&) const = default;
};
static_assert(sizeof(PresetDrawCallQuery) == 88);

// Which parts of the key a preset compares.
struct PresetDrawCallMask {
    // Bits of the words that are compared.
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0;
    // Draw attributes compared: Combine (bit 7), Texture (8), OtherMode (9)
    // and GeometryMode (11); other bits are ignored.
    uint64_t attribute = 0;

    static PresetDrawCallMask allOnes() { return {~0u, ~0u, ~0u, ~0ull}; }
    bool operator==(const PresetDrawCallMask&) const = default;
};

class PresetDrawCall : public PresetBase {
public:
    PresetDrawCallQuery key;
    PresetDrawCallMask mask;
    // A material preset's name; empty or unknown names give nothing.
    std::string materialPresetName;

    // Whether the query passes every comparison the mask selects. Texture
    // hashes match as sets both ways, each list ending at its first 0.
    bool matches(const PresetDrawCallQuery& query) const;

    // Also takes the older forms: "filter" in place of "key" and "mask",
    // "textureHashes" and "combine" inside a key record.
    bool readJson(const nlohmann::json& j) override;
    bool writeJson(nlohmann::json& j) const override;

    bool operator==(const PresetDrawCall&) const = default;
};

// Key records: "tmemHashes" (always eight when written) and the five words.
void fromJsonPresetDrawCallQuery(const nlohmann::json& j, PresetDrawCallQuery& query);
nlohmann::json toJsonPresetDrawCallQuery(const PresetDrawCallQuery& query);
void fromJsonPresetDrawCallMask(const nlohmann::json& j, PresetDrawCallMask& mask);
nlohmann::json toJsonPresetDrawCallMask(const PresetDrawCallMask& mask);

class PresetDrawCallLibrary : public PresetLibrary<PresetDrawCall> {
public:
    // Past this many distinct queries the caches start again, so that a
    // long session never grows them without bound.
    static constexpr size_t DefaultCacheLimit = 1u << 16;

    // Copies of the material presets matches have used, one per name.
    std::vector<PresetMaterial> materialList;
    std::unordered_map<std::string, uint32_t> materialIndexMap;
    // Query hash to the indices in materialList of its matches, in the name
    // order of the presets that matched; only queries with matches.
    std::unordered_map<uint64_t, std::vector<uint32_t>> queryMaterialMap;
    // Every query hash whose matches are known.
    std::unordered_map<uint64_t, bool> queryResolvedMap;
    size_t cacheLimit = DefaultCacheLimit;

    // The indices in materialList of the materials the query receives, in
    // the order they apply; a name is listed once per preset that names it.
    // Valid until the next call or clearCaches. Matched materials are
    // copies: a later edit of a material preset shows after clearCaches.
    std::span<const uint32_t> matchDrawCall(const PresetDrawCallQuery& query,
                                            const std::map<std::string, PresetMaterial>& materialPresets);

    // Overwrites the copy of the named material when a match has used it.
    void updateMaterial(const std::string& name, const PresetMaterial& material);

    void clearCaches();
};

} // namespace Prism
