#pragma once
// The editors of the scene, material and draw-call preset libraries, drawn
// with Dear ImGui. Each edits the library it is handed, straight into its
// presets: there is no apply step and no undo. A host runs `drawList` and
// `drawProperties` once per inspector frame inside a window.
#include <array>
#include <cstdint>
#include <string>

#include "prism/material_application.h"
#include "prism/preset_editor.h"

namespace Prism {

class PresetSceneEditor : public PresetEditorRecord {
public:
    // The list and the toolbar; new presets get the scene defaults.
    void drawList(PresetSceneLibrary& library);
    // Every field of the selected preset; nothing without one.
    void drawProperties(PresetSceneLibrary& library);
};

class PresetMaterialEditor : public PresetEditorRecord {
public:
    // The list and the toolbar; new presets are default-constructed. True
    // when the toolbar changed the library's names or presets (or a file
    // dialog returned a path), which copies of its presets held elsewhere
    // do not follow by themselves.
    bool drawList(PresetMaterialLibrary& library);
    // One row per attribute (its bit in enabledAttributes and its value),
    // the light preset chosen from `lightPresets` with its light values, and
    // the interpolation flag. True when this pass changed the preset.
    bool drawProperties(PresetMaterialLibrary& library, const LightPresetMap& lightPresets);

    // One attribute row: a check box that sets or clears `bit` in
    // `enabledAttributes` and the label, disabled while the bit is clear,
    // then the "##value" widget while it is set. A change
    // sets `changed`, which they never clear.
    static void drawAttributeFloat(const char* label, uint32_t bit, float& value, uint32_t& enabledAttributes,
                                   bool& changed, float speed, float minimum, float maximum);
    static void drawAttributeFloat3(const char* label, uint32_t bit, float3& value, uint32_t& enabledAttributes,
                                    bool& changed, float speed, float minimum, float maximum);
    static void drawAttributeFloat4(const char* label, uint32_t bit, std::array<float, 4>& value,
                                    uint32_t& enabledAttributes, bool& changed, float speed, float minimum,
                                    float maximum);
    // The 32 bits as a signed integer.
    static void drawAttributeInt(const char* label, uint32_t bit, uint32_t& value, uint32_t& enabledAttributes,
                                 bool& changed);
};

// Every change it makes empties the library's match caches, so the next
// workload is matched against the presets as they now are.
class PresetDrawCallEditor : public PresetEditorRecord {
public:
    // The title of the window that shows this editor.
    std::string libraryWindowName = "Draw call library";
    // What the name popup's creations copy: a draw call's key after
    // beginCreateFromDrawCall, a zero key after a creation.
    PresetDrawCall pendingPreset;
    // The next drawList opens the name popup to create from pendingPreset.
    bool openCreatePopup = false;
    // The next drawList scrolls the selected row to the top of the list.
    bool scrollToSelected = false;

    // "Create draw call mod": the next creation compares every attribute and
    // bit of the call's record. Brings the editor's window forward when it
    // exists; the request waits for the next drawList either way.
    void beginCreateFromDrawCall(const PresetDrawCallQuery& query);

    void drawList(PresetDrawCallLibrary& library);
    // The compared attributes with their values, the material preset chosen
    // from `materialPresets`, and the presets with the same key.
    void drawProperties(PresetDrawCallLibrary& library, const std::map<std::string, PresetMaterial>& materialPresets);
};

} // namespace Prism
