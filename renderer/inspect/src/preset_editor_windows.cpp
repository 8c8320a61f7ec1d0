#include "prism/preset_editor_windows.h"

#include <imgui.h>

namespace Prism {
namespace {

constexpr const char* SceneWindowName = "Scene presets";
constexpr const char* MaterialWindowName = "Material presets";

// The list on the left, the properties on the right.
template <typename DrawList, typename DrawProperties>
void editorWindow(const char* title, bool& shown, DrawList drawList, DrawProperties drawProperties) {
    if (!shown) return;
    ImGui::SetNextWindowSize(ImVec2(760, 520), ImGuiCond_FirstUseEver);
    if (ImGui::Begin(title, &shown)) {
        ImGui::BeginChild("##list", ImVec2(ImGui::GetContentRegionAvail().x * 0.4f, 0), true);
        drawList();
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("##properties");
        drawProperties();
        ImGui::EndChild();
    }
    ImGui::End();
}

} // namespace

void PresetEditorWindows::drawToggles() {
    ImGui::Checkbox(SceneWindowName, &sceneShown);
    ImGui::Checkbox(MaterialWindowName, &materialShown);
    ImGui::Checkbox("Draw call library", &drawCallShown);
}

void drawScenePresetWindow(bool& shown, PresetSceneEditor& editor, PresetSceneLibrary& library) {
    editorWindow(SceneWindowName, shown, [&] { editor.drawList(library); }, [&] { editor.drawProperties(library); });
}

void drawMaterialPresetWindow(bool& shown, PresetMaterialEditor& editor, PresetMaterialLibrary& library,
                              const LightPresetMap& lightPresets, PresetDrawCallLibrary& drawCallPresets) {
    editorWindow(
        MaterialWindowName, shown,
        [&] {
            if (editor.drawList(library)) drawCallPresets.clearCaches();
        },
        [&] {
            if (!editor.drawProperties(library, lightPresets)) return;
            drawCallPresets.updateMaterial(editor.selectedPresetName, library.presetMap.at(editor.selectedPresetName));
        });
}

void drawDrawCallPresetWindow(bool& shown, PresetDrawCallEditor& editor, PresetDrawCallLibrary& library,
                              const PresetMaterialLibrary& materialPresets) {
    editorWindow(editor.libraryWindowName.c_str(), shown, [&] { editor.drawList(library); },
                 [&] { editor.drawProperties(library, materialPresets.presetMap); });
}

} // namespace Prism
