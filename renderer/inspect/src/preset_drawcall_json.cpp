/*
 * Converts draw-call presets to and from JSON. Reading handles the base part first, then takes
 * either an older "filter" record or the separate "key" and "mask" objects, and last the material
 * name. Older spellings inside the key are accepted as well, while writing uses the current form
 * alone, so loading and saving a preset converts it. A hash list of the wrong type raises a JSON
 * type error, which the caller must expect besides a false result.
 */
#include <algorithm>

#include <nlohmann/json.hpp>

#include "prism/preset_drawcall.h"
#include "prism/preset_json_values.h"

namespace Prism {

using nlohmann::json;
using namespace presetjson;

namespace {

// Must be true before a const object is indexed with j[key], since nlohmann's const operator[]
// does not allow a missing key.
bool hasKey(const json& j, const char* key) { return j.is_object() && j.contains(key); }

} // namespace

void fromJsonPresetDrawCallQuery(const json& j, PresetDrawCallQuery& query) {
    query = PresetDrawCallQuery();
    if (hasKey(j, "textureHashes")) {
        // An older form whose hashes cannot be used: the key matches no
        // textured call until its hashes are set again.
        std::fill(std::begin(query.tmemHashes), std::end(query.tmemHashes), ~0ull);
    } else {
        // A missing list counts as empty, which leaves the slots as the reset above set them.
        const json hashes = j.value("tmemHashes", json::array());
        if (!hashes.is_array()) {
            throw json::type_error::create(302, "type must be array, but is " + std::string(hashes.type_name()),
                                           &hashes);
        }
        // Hashes past the last slot are dropped, and a shorter list leaves the remaining slots at
        // their default.
        const size_t count = std::min<size_t>(hashes.size(), PresetDrawCallQuery::TileSlots);
        for (size_t i = 0; i < count; i++) query.tmemHashes[i] = toUint64(hashes[i]);
    }
    if (hasKey(j, "combine")) {
        const uint64_t combine = readUint64(j, "combine", 0);
        // The low half goes to combineL: 0x0000000200000001 gives combineL 1 and combineH 2.
        query.combineL = uint32_t(combine);
        query.combineH = uint32_t(combine >> 32);
    } else {
        query.combineL = readUint32(j, "combineL", 0);
        query.combineH = readUint32(j, "combineH", 0);
    }
    query.otherModeL = readUint32(j, "otherModeL", 0);
    query.otherModeH = readUint32(j, "otherModeH", 0);
    query.geometryMode = readUint32(j, "geometryMode", 0);
}

json toJsonPresetDrawCallQuery(const PresetDrawCallQuery& query) {
    json hashes = json::array();
    // Writes every slot, zeros included, so each hash returns to the same slot when read.
    for (uint64_t hash : query.tmemHashes) hashes.push_back(hash);
    return {{"tmemHashes", std::move(hashes)}, {"combineL", query.combineL},     {"combineH", query.combineH},
            {"otherModeL", query.otherModeL},  {"otherModeH", query.otherModeH}, {"geometryMode", query.geometryMode}};
}

void fromJsonPresetDrawCallMask(const json& j, PresetDrawCallMask& mask) {
    mask.otherModeL = readUint32(j, "otherModeL", 0);
    mask.otherModeH = readUint32(j, "otherModeH", 0);
    mask.geometryMode = readUint32(j, "geometryMode", 0);
    // With the fallback of 0 no attribute is compared, so a mask object lacking this key makes the
    // preset match any call.
    mask.attribute = readUint64(j, "attribute", 0);
}

json toJsonPresetDrawCallMask(const PresetDrawCallMask& mask) {
    return {{"otherModeL", mask.otherModeL},
            {"otherModeH", mask.otherModeH},
            {"geometryMode", mask.geometryMode},
            {"attribute", mask.attribute}};
}

bool PresetDrawCall::readJson(const json& j) {
    if (!PresetBase::readJson(j)) return false;
    // Both are reset first, so reading into a preset already in use keeps nothing of its former
    // key or mask.
    key = PresetDrawCallQuery();
    mask = PresetDrawCallMask();
    if (hasKey(j, "filter")) {
        // The older form: one record holding the key and the compared
        // attributes, every word compared whole.
        const json& filter = j["filter"];
        fromJsonPresetDrawCallQuery(filter, key);
        mask = PresetDrawCallMask::allOnes();
        // The 32-bit value is sign-extended: 0xFFFFFFFF sets all 64 bits, while 0x00000005 stays
        // 5.
        mask.attribute = uint64_t(int64_t(int32_t(readUint32(filter, "enabledAttributes", 0))));
    } else {
        // Each object is optional, and an absent one leaves its default from the reset above.
        if (hasKey(j, "key")) fromJsonPresetDrawCallQuery(j["key"], key);
        if (hasKey(j, "mask")) fromJsonPresetDrawCallMask(j["mask"], mask);
    }
    // With an empty name the preset still loads, but matchDrawCall passes over it.
    materialPresetName = readString(j, "materialPresetName", "");
    return true;
}

bool PresetDrawCall::writeJson(json& j) const {
    if (!PresetBase::writeJson(j)) return false;
    j["key"] = toJsonPresetDrawCallQuery(key);
    j["mask"] = toJsonPresetDrawCallMask(mask);
    j["materialPresetName"] = materialPresetName;
    return true;
}

} // namespace Prism
