#pragma once
// Material presets: values that override chosen fields of the material a
// draw call carries to the GPU, and lights that follow the draw call.
#include <array>
#include <cstdint>
#include <string>

#include "prism/preset_base.h"
#include "prism/preset_library.h"
#include "prism/vectors.h"

namespace Prism {

// The per-draw-call material record the raster shaders read: packed
// little-endian 32-bit fields. Each field but the reserved word has a bit
// in `enabledAttributes` saying that a preset overrides it.
struct MaterialDescription {
    float rspLightDiffuseMix = 0;       // bit 17
    uint32_t reserved = 0;
    float ignoreNormalFactor = 0;       // bit 0
    float uvDetailScale = 0;            // bit 1
    float reflectionFactor = 0;         // bit 2
    float reflectionFresnelFactor = 0;  // bit 3
    float roughnessFactor = 0;          // bit 4
    float refractionFactor = 0;         // bit 5
    float shadowCatcherFactor = 0;      // bit 6
    float3 specularColor;               // bit 7
    float specularExponent = 0;         // bit 8
    float solidAlphaMultiplier = 0;     // bit 9
    float shadowAlphaMultiplier = 0;    // bit 10
    float depthOrderBias = 0;           // bit 11 (bit 12 belongs to no field)
    float depthDecalBias = 0;           // bit 18
    float shadowRayBias = 0;            // bit 13
    float3 selfLight;                   // bit 14
    uint32_t lightGroupMaskBits = 0;    // bit 15
    std::array<float, 4> diffuseColorMix{}; // bit 16; not a float4, which would align it to 16 bytes
    uint32_t enabledAttributes = 0;

    bool operator==(const MaterialDescription&) const = default;
};
static_assert(sizeof(MaterialDescription) == 108);

// The 19 keys of the record (not the reserved word); vectors as arrays.
nlohmann::json toJsonMaterialDescription(const MaterialDescription& description);

// Reads the 19 keys, each absent one taking its read default: specular
// colour (1, 1, 1), specular exponent and both alpha multipliers 1, every
// other value 0. The reserved word is set to 0. Raises type error 306 when
// the value is not an object.
void fromJsonMaterialDescription(const nlohmann::json& j, MaterialDescription& description);

class PresetMaterial : public PresetBase {
public:
    MaterialDescription description;
    // Name of a light preset whose lights follow the draw call; empty for none.
    std::string lightPresetName;
    float lightPrimColorTint = 0;
    float lightPrimAlphaAttenuation = 0;
    float lightEnvColorTint = 0;
    float lightEnvAlphaAttenuation = 0;
    float lightScale = 1.0f;
    bool interpolationEnabled = true;

    // False, reading nothing more, for an entry without "description".
    bool readJson(const nlohmann::json& j) override;
    bool writeJson(nlohmann::json& j) const override;

    bool operator==(const PresetMaterial&) const = default;
};

class PresetMaterialLibrary : public PresetLibrary<PresetMaterial> {};

} // namespace Prism
