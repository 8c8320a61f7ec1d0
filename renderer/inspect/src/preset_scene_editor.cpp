/*
 * Draws the scene preset editor: the shared list and toolbar, then the selected preset's values
 * from a table of rows. Edits go straight into the preset in the library and nothing is returned,
 * so whoever uses the values has to read them from there.
 */
#include <imgui.h>

#include <cfloat>

#include "prism/preset_editors.h"

namespace Prism {
namespace {

// Which value of "Estimate Ambient" a row is shown with.
enum class Shown { Always, WhileEstimating, WhileNotEstimating };

struct SceneRow {
    const char* label;
    Shown shown;
    // Gives the address of the row's first float in a preset, so vectors and single floats fit one
    // table.
    float* (*field)(PresetScene&);
    // The number of consecutive floats edited from that address; it has to be 3 for a float3 and 1
    // for a float, or the widget would reach into the next member.
    int components;
    float minimum;
    float maximum;
};

// The lambda captures nothing, which is what lets it convert to the plain function pointer in
// SceneRow.
#define PRISM_SCENE_FIELD(name) [](PresetScene& p) { return reinterpret_cast<float*>(&p.name); }

const SceneRow sceneRows[] = {
    {"Ambient Intensity", Shown::WhileEstimating, PRISM_SCENE_FIELD(ambientLightIntensity), 1, 0, FLT_MAX},
    {"Ambient Base Color", Shown::WhileNotEstimating, PRISM_SCENE_FIELD(ambientBaseColor), 3, 0, 100},
    {"Ambient No GI Color", Shown::WhileNotEstimating, PRISM_SCENE_FIELD(ambientNoGIColor), 3, 0, 100},
    {"Eye Light Diffuse Color", Shown::Always, PRISM_SCENE_FIELD(eyeLightDiffuseColor), 3, 0, 100},
    {"Eye Light Specular Color", Shown::Always, PRISM_SCENE_FIELD(eyeLightSpecularColor), 3, 0, 100},
    {"GI Diffuse Strength", Shown::Always, PRISM_SCENE_FIELD(giDiffuseStrength), 1, 0, 100},
    {"GI Background Strength", Shown::Always, PRISM_SCENE_FIELD(giBackgroundStrength), 1, 0, 100},
    {"Exposure", Shown::Always, PRISM_SCENE_FIELD(tonemapExposure), 1, 0, 20},
    {"White Point", Shown::Always, PRISM_SCENE_FIELD(tonemapWhite), 1, 0, 10},
    {"Black Level", Shown::Always, PRISM_SCENE_FIELD(tonemapBlack), 1, 0, 10},
    {"Eye Adaption Minimum", Shown::Always, PRISM_SCENE_FIELD(minLuminance), 1, -20, 20},
    {"Eye Adaption Range", Shown::Always, PRISM_SCENE_FIELD(luminanceRange), 1, -20, 20},
    {"Eye Adaption Update Time", Shown::Always, PRISM_SCENE_FIELD(lumaUpdateTime), 1, 0, 4},
};

#undef PRISM_SCENE_FIELD

} // namespace

void PresetSceneEditor::drawList(PresetSceneLibrary& library) {
    drawRows(library, "##scenePresets");
    drawToolbar(library, PresetScene());
}

void PresetSceneEditor::drawProperties(PresetSceneLibrary& library) {
    const auto found = library.presetMap.find(selectedPresetName);
    // The selected name may no longer be in the map, for instance after a deletion.
    if (selectedPresetName.empty() || found == library.presetMap.end()) return;
    PresetScene& preset = found->second;
    ImGui::PushID(selectedPresetName.c_str());
    // Drawn before the rows, so toggling it swaps the ambient intensity for the two ambient colors
    // within the same frame.
    ImGui::Checkbox("Estimate Ambient", &preset.estimateAmbientLight);
    for (const SceneRow& row : sceneRows) {
        if (row.shown == Shown::WhileEstimating && !preset.estimateAmbientLight) continue;
        if (row.shown == Shown::WhileNotEstimating && preset.estimateAmbientLight) continue;
        ImGui::DragScalarN(row.label, ImGuiDataType_Float, row.field(preset), row.components, 0.01f, &row.minimum,
                           &row.maximum, "%.3f", 0);
    }
    ImGui::PopID();
}

} // namespace Prism
