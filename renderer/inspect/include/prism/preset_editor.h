#pragma once
// What the three preset library editors share: the record of the list's
// selection and popups, the operations the list, toolbar and name popup
// carry out on a library, and the ImGui drawing of the list's rows and the
// toolbar. The operations draw nothing, so they can be driven without a
// frame; the drawing only decides which of them to run.
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "prism/preset_drawcall.h"
#include "prism/preset_library.h"
#include "prism/preset_material.h"
#include "prism/preset_scene.h"
#include "prism/utf.h"

namespace Prism {

// The one filter the editors' file dialogs offer: "JSON" ("json").
std::vector<FileFilter> presetFileFilters();

// What the name popup makes of the typed name.
struct PresetNameCheck {
    bool differs = false; // not the selected preset's name
    bool taken = false;   // differs, and another preset has it
    bool empty = false;

    bool confirmable() const { return !empty && !taken; }
    // Why the name cannot be confirmed; null when it can.
    const char* refusal() const {
        if (empty) return "Please enter a valid name.";
        return taken ? "That name is already being used." : nullptr;
    }
};

class PresetEditorRecord {
public:
    // The name buffer holds at most this many bytes and a terminating zero.
    static constexpr size_t NameBufferSize = 256;

    std::string newPresetPopupId = "New preset name";
    std::string deletePopupId = "Delete preset";
    // The preset the property section shows; empty for none, which also
    // makes the name popup create rather than rename.
    std::string selectedPresetName;
    // A confirmed deletion that the toolbar carries out once the list is done.
    std::string pendingDeleteName;
    std::array<char, NameBufferSize> newPresetName{};
    // Set by a row's Rename; the toolbar opens the name popup.
    bool openNewPresetPopup = false;
    // What the last file dialog returned (empty after a cancelled one).
    std::filesystem::path libraryPath;

    std::string typedName() const;
    // Fills the name buffer, cut to its size at a character boundary.
    void setTypedName(std::string_view name);

    // "New preset": the name popup will create a preset.
    void beginCreate();
    // A row's Rename: selects the row, fills the buffer with its name and
    // asks for the name popup.
    void beginRename(const std::string& name);
    // OK in a row's deletion popup.
    void confirmDeletion(const std::string& name) { pendingDeleteName = name; }

    template <typename Preset>
    PresetNameCheck checkTypedName(const PresetLibrary<Preset>& library) const {
        const std::string typed = typedName();
        PresetNameCheck check;
        check.differs = typed != selectedPresetName;
        check.taken = check.differs && library.presetMap.contains(typed);
        check.empty = typed.empty();
        return check;
    }

    // OK of the name popup: renames the selected preset to the typed name
    // (the selection follows), or, with no selection, adds a copy of the
    // template under it (the selection stays empty). True when the library
    // changed; nothing happens for an unchanged or unconfirmable name.
    template <typename Preset>
    bool confirmName(PresetLibrary<Preset>& library, const Preset& templatePreset) {
        const PresetNameCheck check = checkTypedName(library);
        if (!check.confirmable() || !check.differs) return false;
        const std::string typed = typedName();
        if (selectedPresetName.empty()) {
            library.presetMap.insert_or_assign(typed, templatePreset);
            return true;
        }
        if (auto node = library.presetMap.extract(selectedPresetName)) {
            node.key() = typed;
            library.presetMap.insert(std::move(node));
        }
        selectedPresetName = typed;
        return true;
    }

    // The toolbar's first step: removes the preset whose deletion was
    // confirmed and drops the selection when it was that preset. True when
    // a deletion was pending.
    template <typename Preset>
    bool applyPendingDeletion(PresetLibrary<Preset>& library) {
        if (pendingDeleteName.empty()) return false;
        library.presetMap.erase(pendingDeleteName);
        if (selectedPresetName == pendingDeleteName) selectedPresetName.clear();
        pendingDeleteName.clear();
        return true;
    }

    // "Load library" with the path the dialog returned: the library becomes
    // the file's presets. The file is read into a library of its own first,
    // so a file that cannot be read or parsed (its line printed) leaves the
    // presets as they were. True when a path was chosen.
    template <typename Preset>
    bool loadLibrary(PresetLibrary<Preset>& library, const std::filesystem::path& chosen) {
        libraryPath = chosen;
        if (chosen.empty()) return false;
        PresetLibrary<Preset> read;
        if (read.load(chosen)) library.presetMap.swap(read.presetMap);
        return true;
    }

    // "Save library" with the path the dialog returned; a failure prints
    // its line. True when a path was chosen.
    template <typename Preset>
    bool saveLibrary(const PresetLibrary<Preset>& library, const std::filesystem::path& chosen) {
        libraryPath = chosen;
        if (chosen.empty()) return false;
        library.save(chosen);
        return true;
    }

    // Drawing, once per inspector frame inside the editor's window.
    //
    // A row's "##enabled" check box; true when it was clicked.
    bool drawRowEnabled(PresetBase& preset);
    // A row's "Rename##preset" and "Delete##preset" buttons with the
    // deletion popup; true when Rename or the deletion's OK was pressed.
    bool drawRowActions(const std::string& name);
    // The pending deletion, "New preset", "Load library", "Save library"
    // and the name popup, whose creations copy the template. True when this
    // pass deleted, created or renamed a preset, or a file dialog returned
    // a path.
    template <typename Preset>
    bool drawToolbar(PresetLibrary<Preset>& library, const Preset& templatePreset);

protected:
    // The list's child region, a row per preset in name order; each row's
    // selectable is followed by `afterSelectable` (given the name). True when
    // a row's enabled flag, Rename or deletion's OK was pressed.
    template <typename Preset>
    bool drawRows(PresetLibrary<Preset>& library, const char* childId,
                  const std::function<void(const std::string& name)>& afterSelectable = {});
};

// The drawing is built for the three preset kinds.
#define PRISM_PRESET_EDITOR_DRAWING(Preset, Extern)                                                           \
    Extern template bool PresetEditorRecord::drawToolbar<Preset>(PresetLibrary<Preset>&, const Preset&);      \
    Extern template bool PresetEditorRecord::drawRows<Preset>(PresetLibrary<Preset>&, const char*,            \
                                                              const std::function<void(const std::string&)>&);
PRISM_PRESET_EDITOR_DRAWING(PresetScene, extern)
PRISM_PRESET_EDITOR_DRAWING(PresetMaterial, extern)
PRISM_PRESET_EDITOR_DRAWING(PresetDrawCall, extern)

} // namespace Prism
