/*
 * Converts scene presets to and from JSON on top of what PresetBase handles. Reading and writing
 * name the same keys by hand, so a new member needs a line in both functions. A key missing from
 * the file gives a default instead of an error.
 */
#include "prism/preset_scene.h"

#include "prism/json_vectors.h"
#include "prism/preset_json_values.h"

namespace Prism {

using namespace presetjson;

bool PresetScene::readJson(const nlohmann::json& j) {
    // The base part goes first; if it refuses the entry, the scene's own members are left
    // untouched.
    if (!PresetBase::readJson(j)) return false;
    estimateAmbientLight = readBool(j, "estimateAmbientLight", true);
    // Estimation on and an intensity of 0.03 are the exceptions among the defaults; the other
    // floats read as 0 when absent.
    ambientLightIntensity = readFloat(j, "ambientLightIntensity", 0.03f);
    ambientBaseColor = readFloat3(j, "ambientBaseColor", {});
    ambientNoGIColor = readFloat3(j, "ambientNoGIColor", {});
    eyeLightDiffuseColor = readFloat3(j, "eyeLightDiffuseColor", {});
    eyeLightSpecularColor = readFloat3(j, "eyeLightSpecularColor", {});
    giDiffuseStrength = readFloat(j, "giDiffuseStrength", 0);
    giBackgroundStrength = readFloat(j, "giBackgroundStrength", 0);
    tonemapExposure = readFloat(j, "tonemapExposure", 0);
    tonemapWhite = readFloat(j, "tonemapWhite", 0);
    tonemapBlack = readFloat(j, "tonemapBlack", 0);
    minLuminance = readFloat(j, "minLuminance", 0);
    luminanceRange = readFloat(j, "luminanceRange", 0);
    lumaUpdateTime = readFloat(j, "lumaUpdateTime", 0);
    return true;
}

bool PresetScene::writeJson(nlohmann::json& j) const {
    if (!PresetBase::writeJson(j)) return false;
    j["estimateAmbientLight"] = estimateAmbientLight;
    // Widening keeps the float exact: 0.03f is written as 0.029999999329447746 and narrows back to
    // the same value.
    j["ambientLightIntensity"] = double(ambientLightIntensity);
    // Indexing creates the member as null, and the helper then fills it in place.
    toJsonFloat3(j["ambientBaseColor"], ambientBaseColor);
    toJsonFloat3(j["ambientNoGIColor"], ambientNoGIColor);
    toJsonFloat3(j["eyeLightDiffuseColor"], eyeLightDiffuseColor);
    toJsonFloat3(j["eyeLightSpecularColor"], eyeLightSpecularColor);
    j["giDiffuseStrength"] = double(giDiffuseStrength);
    j["giBackgroundStrength"] = double(giBackgroundStrength);
    j["tonemapExposure"] = double(tonemapExposure);
    j["tonemapWhite"] = double(tonemapWhite);
    j["tonemapBlack"] = double(tonemapBlack);
    j["minLuminance"] = double(minLuminance);
    j["luminanceRange"] = double(luminanceRange);
    j["lumaUpdateTime"] = double(lumaUpdateTime);
    return true;
}

} // namespace Prism
