/*
 * Converts material presets to and from JSON. The description is handled through a table of fields
 * giving key, byte offset, kind and default, so the same table drives both directions and the keys
 * cannot drift apart. The preset's own members are listed by hand in readJson and writeJson, where
 * the keys have to be kept in step.
 */
#include "prism/preset_material.h"

#include <cstring>

#include "material_fields.h"
#include "prism/json_vectors.h"
#include "prism/preset_json_values.h"

namespace Prism {

using nlohmann::json;
using namespace presetjson;
using materialfields::Kind;

nlohmann::json toJsonMaterialDescription(const MaterialDescription& description) {
    const auto* record = reinterpret_cast<const unsigned char*>(&description);
    json j = json::object();
    for (const materialfields::Field& field : materialfields::fields) {
        // Values are copied with memcpy through the offset, so the field's kind alone decides how
        // many bytes are touched; a wrong kind in the table would run into the neighbouring field.
        const unsigned char* at = record + field.offset;
        json& value = j[field.key];
        switch (field.kind) {
            case Kind::Float: {
                float v;
                std::memcpy(&v, at, sizeof v);
                // Widening to double is exact: 0.1f is written as 0.10000000149011612 and reads
                // back as the same float.
                value = double(v);
                break;
            }
            case Kind::Float3: {
                float3 v;
                std::memcpy(&v, at, sizeof v);
                toJsonFloat3(value, v);
                break;
            }
            case Kind::Float4: {
                float4 v;
                std::memcpy(&v, at, 16);
                toJsonFloat4(value, v);
                break;
            }
            case Kind::Uint32: {
                uint32_t v;
                std::memcpy(&v, at, sizeof v);
                value = v;
                break;
            }
        }
    }
    return j;
}

void fromJsonMaterialDescription(const nlohmann::json& j, MaterialDescription& description) {
    auto* record = reinterpret_cast<unsigned char*>(&description);
    // Set here so that it does not keep whatever the caller's record held.
    description.reserved = 0;
    for (const materialfields::Field& field : materialfields::fields) {
        unsigned char* at = record + field.offset;
        // One default serves the whole field: a missing vector gets it in each component.
        const float d = field.readDefault;
        switch (field.kind) {
            case Kind::Float: {
                const float v = readFloat(j, field.key, d);
                std::memcpy(at, &v, sizeof v);
                break;
            }
            case Kind::Float3: {
                const float3 v = readFloat3(j, field.key, {d, d, d});
                std::memcpy(at, &v, sizeof v);
                break;
            }
            case Kind::Float4: {
                const float4 v = readFloat4(j, field.key, splat(d));
                std::memcpy(at, &v, 16);
                break;
            }
            case Kind::Uint32: {
                // The table's default is a float and is not used for integers; a missing one reads
                // as 0.
                const uint32_t v = readUint32(j, field.key, 0);
                std::memcpy(at, &v, sizeof v);
                break;
            }
        }
    }
}

bool PresetMaterial::readJson(const nlohmann::json& j) {
    if (!PresetBase::readJson(j)) return false;
    // A preset without a description is rejected, whereas the members read further down fall back
    // to defaults.
    const auto found = j.find("description");
    if (found == j.end()) return false;
    // Read into a local first: if a field raises, the preset keeps its previous description
    // instead of a half-read one.
    MaterialDescription read;
    fromJsonMaterialDescription(*found, read);
    description = read;
    lightPresetName = readString(j, "lightPresetName", "");
    lightPrimColorTint = readFloat(j, "lightPrimColorTint", 0);
    lightPrimAlphaAttenuation = readFloat(j, "lightPrimAlphaAttenuation", 0);
    lightEnvColorTint = readFloat(j, "lightEnvColorTint", 0);
    lightEnvAlphaAttenuation = readFloat(j, "lightEnvAlphaAttenuation", 0);
    // Unlike the tints and attenuations, which default to 0, a missing scale reads as 1, which is
    // neutral for a multiplier.
    lightScale = readFloat(j, "lightScale", 1.0f);
    interpolationEnabled = readBool(j, "interpolationEnabled", true);
    return true;
}

bool PresetMaterial::writeJson(nlohmann::json& j) const {
    if (!PresetBase::writeJson(j)) return false;
    j["description"] = toJsonMaterialDescription(description);
    j["lightPresetName"] = lightPresetName;
    j["lightPrimColorTint"] = double(lightPrimColorTint);
    j["lightPrimAlphaAttenuation"] = double(lightPrimAlphaAttenuation);
    j["lightEnvColorTint"] = double(lightEnvColorTint);
    j["lightEnvAlphaAttenuation"] = double(lightEnvAlphaAttenuation);
    j["lightScale"] = double(lightScale);
    j["interpolationEnabled"] = interpolationEnabled;
    return true;
}

} // namespace Prism
