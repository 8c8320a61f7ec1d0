/*
 * Lays out the three preset windows and passes edits in the material window on to the draw call
 * library. Each window function hands its editor's list and properties to editorWindow as two
 * callbacks, and the list runs first, so a selection made there already applies to the properties
 * in the same frame.
 */
#include "prism/preset_editor_windows.h"

#include <imgui.h>

namespace Prism {
namespace {

constexpr const char* SceneWindowName = "Scene presets";
constexpr const char* MaterialWindowName = "Material presets";

// The list on the left, the properties on the right. The windows first
// show below the developer's panel, each a step further on.
template <typename DrawList, typename DrawProperties>
void editorWindow(const char* title, int place, bool& shown, DrawList drawList, DrawProperties drawProperties) {
    // The same flag is bound to the toggle and to the window's close button, so either one can
    // hide the window.
    if (!shown) return;
    // Place 2, for example, starts at (100, 250). The condition leaves a position the user has
    // since chosen alone.
    ImGui::SetNextWindowPos(ImVec2(40.0f + 30 * place, 190.0f + 30 * place), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(760, 440), ImGuiCond_FirstUseEver);
    if (ImGui::Begin(title, &shown)) {
        ImGui::BeginChild("##list", ImVec2(320, 0), true);
        drawList();
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("##properties");
        drawProperties();
        ImGui::EndChild();
    }
    // ImGui wants End after every Begin, even one that returned false for a collapsed window.
    ImGui::End();
}

} // namespace

void PresetEditorWindows::drawToggles() {
    ImGui::Checkbox(SceneWindowName, &sceneShown);
    ImGui::Checkbox(MaterialWindowName, &materialShown);
    ImGui::Checkbox("Draw call library", &drawCallShown);
}

void drawScenePresetWindow(bool& shown, PresetSceneEditor& editor, PresetSceneLibrary& library) {
    editorWindow(SceneWindowName, 0, shown, [&] { editor.drawList(library); }, [&] { editor.drawProperties(library); });
}

void drawMaterialPresetWindow(bool& shown, PresetMaterialEditor& editor, PresetMaterialLibrary& library,
                              const LightPresetMap& lightPresets, PresetDrawCallLibrary& drawCallPresets) {
    editorWindow(
        MaterialWindowName, 1, shown,
        [&] {
            // Draw call presets keep data derived from materials, which a changed list may have
            // made stale.
            if (editor.drawList(library)) drawCallPresets.clearCaches();
        },
        [&] {
            if (!editor.drawProperties(library, lightPresets)) return;
            // The lookup with at() cannot fail here: drawProperties returns true only after
            // finding the selected name in this map.
            drawCallPresets.updateMaterial(editor.selectedPresetName, library.presetMap.at(editor.selectedPresetName));
        });
}

void drawDrawCallPresetWindow(bool& shown, PresetDrawCallEditor& editor, PresetDrawCallLibrary& library,
                              const PresetMaterialLibrary& materialPresets) {
    editorWindow(editor.libraryWindowName.c_str(), 2, shown, [&] { editor.drawList(library); },
                 [&] { editor.drawProperties(library, materialPresets.presetMap); });
}

} // namespace Prism
