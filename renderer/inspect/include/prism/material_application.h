#pragma once
// Applying a matched material preset to a draw call at submission: the
// fields its bits select, its interpolation flag and its light preset's
// lights placed around the draw call.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "prism/preset_material.h"
#include "prism/vectors.h"

namespace Prism {

// A light record as the raster shaders take it: floats 0-2 the position, 6-8
// and 13-15 two colours, 9 a value that scales with the light.
using LightRecord = std::array<float, 20>;

struct LightPresetLight {
    bool enabled = true;
    LightRecord record{};
};

struct LightPreset {
    // Whether the preset's lights are added to every frame; a material
    // preset that names the light preset uses its lights either way.
    bool enabled = true;
    std::vector<LightPresetLight> lights;
};

// The renderer's light presets by name.
using LightPresetMap = std::map<std::string, LightPreset>;

// What the lights of a material preset follow: the translation of the draw
// call's model transform and its primitive and environment colours (RGBA).
struct MaterialLightPlacement {
    float3 translation;
    float4 primColor;
    float4 envColor;
};

// Replaces each field of `material` whose bit is set in the preset's
// enabledAttributes by the preset's value (vectors whole). Bits without a
// field (12, 19 and above) do nothing; enabledAttributes itself is kept.
void overrideMaterialFields(const MaterialDescription& preset, MaterialDescription& material);

// Overrides the fields, copies the preset's interpolation flag (whatever its
// bits) and, when its light preset is in `lightPresets`, appends each of that
// preset's enabled lights to `extraLights`: the position scaled by
// lightScale and moved by the translation, float 9 scaled by lightScale, and
// each tint or attenuation above 0 moving the two colours (or float 9)
// toward the draw call's primitive and then environment colour (or alpha):
// factor 1 + (c - 1) * tint. The preset's own `enabled` is not consulted.
void applyMaterialPreset(const PresetMaterial& preset, const LightPresetMap& lightPresets,
                         const MaterialLightPlacement& placement, MaterialDescription& material,
                         bool& interpolationEnabled, std::vector<LightRecord>& extraLights);

} // namespace Prism
