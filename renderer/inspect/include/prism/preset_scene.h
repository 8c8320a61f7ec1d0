#pragma once
// The frame-wide lighting and tone-mapping settings. Every frame the
// renderer builds carries a default-constructed one, so the defaults below
// are the values the frames are drawn with.
#include "prism/preset_base.h"
#include "prism/preset_library.h"
#include "prism/vectors.h"

namespace Prism {

class PresetScene : public PresetBase {
public:
    // The intensity applies while the ambient light is estimated, the two
    // ambient colours while it is not.
    bool estimateAmbientLight = true;
    float ambientLightIntensity = 0.03f;
    float3 ambientBaseColor{0.03f, 0.03f, 0.03f};
    float3 ambientNoGIColor{0.03f, 0.03f, 0.03f};
    float3 eyeLightDiffuseColor{0.008f, 0.008f, 0.008f};
    float3 eyeLightSpecularColor{0.004f, 0.004f, 0.004f};
    float giDiffuseStrength = 1.5f;
    float giBackgroundStrength = 0.5f;
    float tonemapExposure = 0.35f;
    float tonemapWhite = 1.05f;
    float tonemapBlack = 0.0f;
    float minLuminance = 0.3f;
    float luminanceRange = 0.0f;
    float lumaUpdateTime = 1.1f;

    // Keys that are absent read as false, 0 or black, except
    // "estimateAmbientLight" (true) and "ambientLightIntensity" (0.03).
    bool readJson(const nlohmann::json& j) override;
    bool writeJson(nlohmann::json& j) const override;

    bool operator==(const PresetScene&) const = default;
};

class PresetSceneLibrary : public PresetLibrary<PresetScene> {};

} // namespace Prism
