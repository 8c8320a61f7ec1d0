/*
 * Draws the list and toolbar shared by the preset editors and keeps the state behind them: the
 * selected name, the typed name and a request to open the name popup. Each frame drawRows goes
 * first and drawToolbar after it, since rows have no access to the library beyond their own preset
 * and leave renames and deletions for the toolbar to carry out. Both report whether something
 * changed, so that callers can react.
 */
#include "prism/preset_editor.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "prism/file_dialog.h"

namespace Prism {

std::vector<FileFilter> presetFileFilters() { return {FileFilter{"JSON", "json"}}; }

// The buffer is edited in place by ImGui, so the name ends at its first null; the bound keeps the
// scan inside the buffer even without one.
std::string PresetEditorRecord::typedName() const {
    return {newPresetName.data(), strnlen(newPresetName.data(), newPresetName.size())};
}

void PresetEditorRecord::setTypedName(std::string_view name) {
    // One byte stays free for the terminating null. With a buffer of 4, "abé" (4 bytes) is first
    // cut to 3, which would split the é, then backed off to 2, giving "ab".
    size_t length = std::min(name.size(), NameBufferSize - 1);
    // Never end inside a character: back off to the byte that starts one.
    if (length < name.size()) {
        while (length > 0 && (uint8_t(name[length]) & 0xC0) == 0x80) length--;
    }
    newPresetName.fill(0);
    std::copy_n(name.data(), length, newPresetName.data());
}

void PresetEditorRecord::beginCreate() {
    selectedPresetName.clear();
    newPresetName.fill(0);
}

// Sets a flag instead of opening the popup here: ImGui derives popup ids from the current id
// stack, and a row sits inside a child window and a PushID, where the toolbar's BeginPopupModal
// would not match it.
void PresetEditorRecord::beginRename(const std::string& name) {
    openNewPresetPopup = true;
    selectedPresetName = name;
    setTypedName(name);
}

bool PresetEditorRecord::drawRowEnabled(PresetBase& preset) { return ImGui::Checkbox("##enabled", &preset.enabled); }

bool PresetEditorRecord::drawRowActions(const std::string& name) {
    bool pressed = false;
    ImGui::SameLine(ImGui::GetWindowWidth() - 130);
    if (ImGui::Button("Rename##preset")) {
        beginRename(name);
        pressed = true;
    }
    ImGui::SameLine();
    // Opened and begun under the same row id, so one popup id string serves all rows without their
    // popups colliding.
    if (ImGui::Button("Delete##preset")) ImGui::OpenPopup(deletePopupId.c_str());
    if (ImGui::BeginPopupModal(deletePopupId.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("Are you sure you want to delete this preset?");
        if (ImGui::Button("OK##deletePopup")) {
            ImGui::CloseCurrentPopup();
            confirmDeletion(name);
            pressed = true;
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel##deletePopup")) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    return pressed;
}

template <typename Preset>
bool PresetEditorRecord::drawRows(PresetLibrary<Preset>& library, const char* childId,
                                  const std::function<void(const std::string&)>& afterSelectable) {
    bool changed = false;
    // A negative height leaves that many pixels free below the list, here 64 for the toolbar.
    ImGui::BeginChild(childId, ImVec2(0, -64));
    for (auto& [name, preset] : library.presetMap) {
        ImGui::PushID(name.c_str());
        changed |= drawRowEnabled(preset);
        ImGui::SameLine();
        // Overlap is allowed because the selectable spans the row and would otherwise take the
        // clicks meant for the buttons drawn over it.
        if (ImGui::Selectable(name.c_str(), name == selectedPresetName, ImGuiSelectableFlags_AllowItemOverlap)) {
            selectedPresetName = name;
        }
        if (afterSelectable) afterSelectable(name);
        changed |= drawRowActions(name);
        ImGui::PopID();
    }
    ImGui::EndChild();
    return changed;
}

template <typename Preset>
bool PresetEditorRecord::drawToolbar(PresetLibrary<Preset>& library, const Preset& templatePreset) {
    // Runs after the row loop has ended, so removing a preset cannot invalidate the iterator
    // drawRows was using.
    bool result = applyPendingDeletion(library);
    ImGui::NewLine();
    const bool newPressed = ImGui::Button("New preset");
    ImGui::SameLine();
    const bool loadPressed = ImGui::Button("Load library");
    ImGui::SameLine();
    const bool savePressed = ImGui::Button("Save library");
    if (newPressed) {
        ImGui::OpenPopup(newPresetPopupId.c_str());
        beginCreate();
    }
    // Cleared once used, so a rename opens the popup a single time and Cancel can close it for
    // good.
    if (openNewPresetPopup) {
        ImGui::OpenPopup(newPresetPopupId.c_str());
        openNewPresetPopup = false;
    }
    if (loadPressed) result |= loadLibrary(library, FileDialog::getOpenFilename(presetFileFilters()));
    if (savePressed) result |= saveLibrary(library, FileDialog::getSaveFilename(presetFileFilters()));

    if (ImGui::BeginPopupModal(newPresetPopupId.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        // The name can be typed as soon as the popup shows.
        if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##newPresetName", newPresetName.data(), newPresetName.size());
        // Checked after the input box, so the OK button and the refusal text follow what was typed
        // in this same frame.
        const PresetNameCheck check = checkTypedName(library);
        ImGui::BeginDisabled(!check.confirmable());
        if (ImGui::Button("OK")) {
            result |= confirmName(library, templatePreset);
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
        if (const char* refusal = check.refusal()) ImGui::Text("%s", refusal);
        ImGui::EndPopup();
    }
    return result;
}

PRISM_PRESET_EDITOR_DRAWING(PresetScene, )
PRISM_PRESET_EDITOR_DRAWING(PresetMaterial, )
PRISM_PRESET_EDITOR_DRAWING(PresetDrawCall, )

} // namespace Prism
