/*
 * Draws the Textures tab and later carries out what was requested there. drawTexturesTab shows the
 * loaded replacement sources and stores button presses and combo choices in TexturePackEdits,
 * leaving the texture cache unchanged; applyTexturePackEdits then performs them in a fixed order.
 * Starting and stopping a texture dump is the exception and takes effect immediately.
 */
#include "prism/state_inspector_textures.h"

#include <imgui.h>

#include <filesystem>
#include <string>

#include "prism/application.h"
#include "prism/file_dialog.h"
#include "prism/rdp/state.h"
#include "prism/state_inspector_panel.h"
#include "prism/texture_cache.h"

namespace Prism {
namespace {

std::vector<FileFilter> rtzFilter() { return {FileFilter{"RTZ Files", "rtz"}}; }

// Asks for sources one after another until a dialog is cancelled; nothing
// when the first is.
template <typename Ask>
void askUntilCancelled(TexturePackEdits& edits, Ask ask) {
    std::vector<ReplacementSource> sources;
    for (std::filesystem::path path = ask(); !path.empty(); path = ask()) sources.push_back({path, ""});
    if (!sources.empty()) edits.load = std::move(sources);
}

// An empty path means the dialog was cancelled, and then no load is requested.
void askOne(TexturePackEdits& edits, const std::filesystem::path& path) {
    if (!path.empty()) edits.load = std::vector<ReplacementSource>{{path, ""}};
}

// u8string yields char8_t, which ImGui's char-based functions do not accept, so the bytes are
// copied unchanged into an ordinary string.
std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The defaults of the one folder's database, and its entries.
void databaseControls(Application& app, const ReplacementPackStatus& status, TexturePackEdits& edits) {
    // The combos work on local copies of the status, so a choice is only recorded in edits and
    // shows up once the cache has applied it. When the pack is not editable they are greyed out
    // and the entry list is skipped.
    ImGui::BeginDisabled(!status.editable);
    static const char* const shiftNames[] = {"None", "Half"};
    int shift = int(status.defaultShift);
    if (ImGui::Combo("Default Shift", &shift, shiftNames, 2)) edits.defaultShift = ReplacementShift(shift);
    static const char* const operationNames[] = {"Preload", "Stream", "Stall"};
    int operation = int(status.defaultOperation);
    if (ImGui::Combo("Default Operation", &operation, operationNames, 3)) {
        edits.defaultOperation = ReplacementOperation(operation);
    }
    ImGui::EndDisabled();
    if (!status.editable) {
        ImGui::Text("Properties can only be edited when loading a texture pack as a single directory.");
        return;
    }
    if (status.defaultOperation != ReplacementOperation::Stream) {
        ImGui::Text("Operation modes other than 'Stream' are not good for performance.");
        ImGui::Text("Only set this if you know what you're doing!");
    }
    ImGui::BeginChild("##textureReplacements", ImVec2(0, 200), true);
    // The clipper limits the work to the rows in view. With thousands of entries, only the visible
    // range is requested from the cache in each step.
    ImGuiListClipper clipper;
    clipper.Begin(int(status.entryCount));
    while (clipper.Step()) {
        const size_t first = size_t(clipper.DisplayStart), count = size_t(clipper.DisplayEnd - clipper.DisplayStart);
        for (const ReplacementTexture& entry : app.textureCache->replacementEntries(first, count)) {
            ImGui::Text("%s %s", entry.hashes.prism.c_str(), entry.path.empty() ? "(automatic name)" : entry.path.c_str());
        }
    }
    ImGui::EndChild();
}

} // namespace

void drawTexturesTab(Application& app, TexturePackEdits& edits) {
    State& state = *app.state;
    // One status is used for the whole tab, so the controls agree with each other within a frame.
    const ReplacementPackStatus status = app.textureCache->replacementPackStatus();
    for (const ReplacementSource& source : status.sources) {
        ImGui::Text("Texture replacement path: %s", utf8(source.path).c_str());
    }
    if (!status.sources.empty()) databaseControls(app, status, edits);

    if (ImGui::Button("Load pack")) askOne(edits, FileDialog::getOpenFilename(rtzFilter()));
    ImGui::SameLine();
    if (ImGui::Button("Load directory")) askOne(edits, FileDialog::getDirectoryPath());
    // Only a folder's database can be written back.
    ImGui::BeginDisabled(!status.editable);
    if (ImGui::Button("Save directory")) edits.save = true;
    ImGui::EndDisabled();
    // The dump folder doubles as the on/off state: empty offers the start button, anything else
    // the stop button.
    if (state.textureDumpDirectory.empty()) {
        if (ImGui::Button("Start dumping textures")) {
            const std::filesystem::path folder = FileDialog::getDirectoryPath();
            if (!folder.empty()) startTextureDump(state, folder);
        }
    } else if (ImGui::Button("Stop dumping textures")) {
        stopTextureDump(state);
    }
    if (status.editable && ImGui::Button("Remove unused entries")) edits.removeUnusedEntries = true;
    if (!status.sources.empty() && ImGui::Button("Unload textures")) edits.unload = true;
    if (ImGui::Button("Load packs")) askUntilCancelled(edits, [] { return FileDialog::getOpenFilename(rtzFilter()); });
    ImGui::SameLine();
    if (ImGui::Button("Load directories")) askUntilCancelled(edits, [] { return FileDialog::getDirectoryPath(); });
}

// The order matters when several edits arrive together. Unloading precedes loading, so a new pack
// is not thrown away again; the defaults and the removal of unused entries then act on the pack
// now loaded; saving comes last, so the written database includes them.
void applyTexturePackEdits(TextureCache& cache, const TexturePackEdits& edits) {
    if (edits.unload) cache.clearReplacements();
    if (edits.load) cache.loadReplacementDirectories(*edits.load);
    if (edits.defaultShift) cache.setDefaultShift(*edits.defaultShift);
    if (edits.defaultOperation) cache.setDefaultOperation(*edits.defaultOperation);
    if (edits.removeUnusedEntries) cache.removeUnusedEntries();
    if (edits.save) cache.saveReplacementDatabase();
}

} // namespace Prism
