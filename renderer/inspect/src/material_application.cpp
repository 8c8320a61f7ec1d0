/*
 * Applies a material preset to one material and adds the preset's lights to a list. The fields are
 * copied first, as raw bytes, driven by the shared field table and the preset's bit set; then the
 * interpolation flag is taken over. If the preset names a known light preset, its enabled lights
 * are scaled, moved to the placement and tinted before being appended. An empty or unknown light
 * name ends the work after the first two steps, and entries already in the list are kept.
 */
#include "prism/material_application.h"

#include <cstring>

#include "material_fields.h"

namespace Prism {

namespace {

// Float positions within a light record: the position takes 0 to 2, the range 9, and the two
// colours 6 to 8 and 13 to 15.
constexpr int positionFloat = 0;
constexpr int rangeFloat = 9;
constexpr int colorFloats[2] = {6, 13};

// Moves the two colours toward `color` by `tint`, and the range toward
// `color`'s alpha by `attenuation`; 0 or less leaves them.
void tintLight(LightRecord& light, const float4& color, float tint, float attenuation) {
    if (tint > 0) {
        for (int channel = 0; channel < 3; channel++) {
            // Blends between 1 and the colour channel: a channel of 0.5 at tint 0.5 gives 0.75,
            // and at tint 1 the factor is the channel itself.
            const float factor = 1.0f + (color[channel] - 1.0f) * tint;
            for (int first : colorFloats) light[first + channel] *= factor;
        }
    }
    if (attenuation > 0) light[rangeFloat] *= 1.0f + (color.w - 1.0f) * attenuation;
}

} // namespace

void overrideMaterialFields(const MaterialDescription& preset, MaterialDescription& material) {
    const auto* from = reinterpret_cast<const unsigned char*>(&preset);
    auto* to = reinterpret_cast<unsigned char*>(&material);
    for (const materialfields::Field& field : materialfields::fields) {
        // The sign test must come first, because shifting by -1 is undefined. It also skips the
        // bit set itself, so the material keeps its own enabledAttributes.
        if (field.bit >= 0 && (preset.enabledAttributes >> field.bit) & 1) {
            std::memcpy(to + field.offset, from + field.offset, materialfields::sizeOf(field.kind));
        }
    }
}

void applyMaterialPreset(const PresetMaterial& preset, const LightPresetMap& lightPresets,
                         const MaterialLightPlacement& placement, MaterialDescription& material,
                         bool& interpolationEnabled, std::vector<LightRecord>& extraLights) {
    overrideMaterialFields(preset.description, material);
    interpolationEnabled = preset.interpolationEnabled;
    if (preset.lightPresetName.empty()) return;
    const auto found = lightPresets.find(preset.lightPresetName);
    if (found == lightPresets.end()) return;
    const float translation[3] = {placement.translation.x, placement.translation.y, placement.translation.z};
    for (const LightPresetLight& source : found->second.lights) {
        if (!source.enabled) continue;
        LightRecord light = source.record;
        for (int axis = 0; axis < 3; axis++) {
            // Scales before moving, so the placement's translation is not scaled: position 2,
            // scale 3 and translation 10 give 16.
            light[positionFloat + axis] = light[positionFloat + axis] * preset.lightScale + translation[axis];
        }
        light[rangeFloat] *= preset.lightScale;
        // The two tints multiply into the same record, so the second works on the result of the
        // first.
        tintLight(light, placement.primColor, preset.lightPrimColorTint, preset.lightPrimAlphaAttenuation);
        tintLight(light, placement.envColor, preset.lightEnvColorTint, preset.lightEnvAlphaAttenuation);
        extraLights.push_back(light);
    }
}

} // namespace Prism
