/*
 * Draws the preset list and the property section for draw-call presets, and takes requests to
 * create one from a captured call. A request is stored with a flag, and drawList opens the popup
 * on its next pass. The two sections also share the selected name and a scroll flag: choosing a
 * duplicate in drawProperties sets both, and drawList later scrolls to that row. Edits that may
 * alter matching clear the library's caches.
 */
#include <imgui.h>

#include "editor_widgets.h"
#include "prism/draw_status.h"
#include "prism/preset_editors.h"

namespace Prism {
namespace {

// A drag over one unsigned word or hash of the key: no range, the type's
// own format.
template <typename Value>
bool dragValue(const char* label, Value& value) {
    // Anything not 8 bytes wide is edited as 32 bits, so Value must be a 4- or 8-byte unsigned
    // type.
    constexpr ImGuiDataType type = sizeof(Value) == 8 ? ImGuiDataType_U64 : ImGuiDataType_U32;
    return ImGui::DragScalar(label, type, &value, 1.0f, nullptr, nullptr, nullptr, 0);
}

bool textureHashes(PresetDrawCallQuery& key) {
    bool changed = false;
    ImGui::Indent();
    for (int slot = 0; slot < 2; slot++) {
        // Both drags carry the label "Hash", so the slot number is needed to give them separate
        // ImGui ids.
        ImGui::PushID(slot);
        changed |= dragValue("Hash", key.tmemHashes[slot]);
        ImGui::PopID();
    }
    ImGui::Unindent();
    return changed;
}

bool wordPair(const char* lowLabel, uint32_t& low, const char* highLabel, uint32_t& high) {
    ImGui::SameLine();
    bool changed = dragValue(lowLabel, low);
    ImGui::SameLine();
    // The drag call stays outside any short-circuit, so the second value is drawn even in a pass
    // where the first one changed.
    changed |= dragValue(highLabel, high);
    return changed;
}

// One comparable attribute: its label, the bit number in the mask, and the function that draws its
// values in the key. A plain function pointer suffices because the lambdas below capture nothing.
struct CompareRow {
    const char* label;
    uint32_t attribute;
    bool (*values)(PresetDrawCallQuery& key);
};

const CompareRow compareRows[] = {
    {"Texture hashes", DrawAttributeTexture, textureHashes},
    {"Combine", DrawAttributeCombine,
     [](PresetDrawCallQuery& k) { return wordPair("##colorCombinerL", k.combineL, "##colorCombinerH", k.combineH); }},
    {"Other mode", DrawAttributeOtherMode,
     [](PresetDrawCallQuery& k) { return wordPair("##otherModeL", k.otherModeL, "##otherModeH", k.otherModeH); }},
    {"Geometry mode", DrawAttributeGeometryMode,
     [](PresetDrawCallQuery& k) {
         ImGui::SameLine();
         return dragValue("##geometryMode", k.geometryMode);
     }},
};

// The check box of the row's attribute bit and its label; the values while
// the bit is set. True when anything changed.
bool compareRow(const CompareRow& row, PresetDrawCall& preset) {
    bool changed = false;
    // Each row uses the same "##Checkbox" id, so the label's scope keeps the boxes apart.
    ImGui::PushID(row.label);
    const bool compared = bitCheckbox("##Checkbox", row.label, preset.mask.attribute, uint64_t(1) << row.attribute, changed);
    ImGui::PopID();
    // Clearing the bit hides the values but leaves them in the key, so setting it again brings
    // them back.
    if (compared) changed |= row.values(preset.key);
    return changed;
}

} // namespace

void PresetDrawCallEditor::beginCreateFromDrawCall(const PresetDrawCallQuery& query) {
    pendingPreset.key = query;
    pendingPreset.mask = PresetDrawCallMask::allOnes();
    openCreatePopup = true;
    // The request is already recorded at this point, so it survives when there is no ImGui
    // context; just the window calls are skipped.
    if (ImGui::GetCurrentContext() == nullptr) return;
    ImGui::SetWindowCollapsed(libraryWindowName.c_str(), false);
    ImGui::SetWindowFocus(libraryWindowName.c_str());
}

void PresetDrawCallEditor::drawList(PresetDrawCallLibrary& library) {
    const bool changed = drawRows(library, "##drawCallPresets", [this](const std::string& name) {
        if (!scrollToSelected || name != selectedPresetName) return;
        ImGui::SetScrollHereY(0.0f);
        // Dropped after one scroll, otherwise the list would be pulled back to the selected row on
        // each pass.
        scrollToSelected = false;
    });
    if (openCreatePopup) {
        // ImGui resolves a popup id against the current window and id stack, so the popup is
        // opened here rather than where the request was made.
        ImGui::OpenPopup(newPresetPopupId.c_str());
        beginCreate();
        openCreatePopup = false;
    }
    if (drawToolbar(library, pendingPreset)) {
        // The captured key is dropped once the toolbar reports true, so it does not carry over
        // into the next preset.
        pendingPreset.key = PresetDrawCallQuery();
        library.clearCaches();
    } else if (changed) {
        library.clearCaches();
    }
}

void PresetDrawCallEditor::drawProperties(PresetDrawCallLibrary& library,
                                          const std::map<std::string, PresetMaterial>& materialPresets) {
    const auto found = library.presetMap.find(selectedPresetName);
    if (selectedPresetName.empty() || found == library.presetMap.end()) return;
    PresetDrawCall& preset = found->second;
    bool changed = false;
    ImGui::PushID(found->first.c_str());
    for (const CompareRow& row : compareRows) changed |= compareRow(row, preset);
    changed |= nameCombo("Material preset", preset.materialPresetName, materialPresets);

    bool listed = false;
    for (const auto& [name, other] : library.presetMap) {
        // Just the keys are compared, so a preset with the same key but another mask or material
        // is listed too.
        if (name == found->first || !(other.key == preset.key)) continue;
        if (!listed) {
            ImGui::NewLine();
            ImGui::Text("Duplicate calls:");
            ImGui::Indent();
            listed = true;
        }
        if (ImGui::Selectable(name.c_str())) {
            selectedPresetName = name;
            scrollToSelected = true;
            // The selection now names another preset, whose own duplicates are listed from the
            // next pass on.
            break;
        }
    }
    if (listed) ImGui::Unindent();
    ImGui::PopID();
    if (changed) library.clearCaches();
}

} // namespace Prism
