/*
 * Draws the inspector's controls for one texture hash and answers its questions from the texture
 * cache. TextureInspector::draw runs once per frame: it takes a replacement file from the user,
 * reduces it to a path relative to the pack, and passes that with the hash to the cache interface.
 * TextureCacheInspection implements those calls on the real cache, and its queries hold
 * textureMapMutex while they read the shared texture map. They return copies, so the drawing code
 * never holds the lock.
 */
#include "prism/texture_inspector.h"

#include <imgui.h>

#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "prism/file_dialog.h"
#include "prism/texture.h"
#include "prism/texture_cache.h"
#include "prism/utf.h"

namespace Prism {

namespace {

// The database of a pack must name images by this hash version or later to
// take new entries.
constexpr uint32_t EditableHashVersion = 5;

// Holds a reference and plain pointers, so it must not outlive the strings it is built from;
// draw() passes it as a temporary.
struct Modal {
    const std::string& id;
    const char* text;
    const char* button;
};

void drawModal(const Modal& modal) {
    // EndPopup may only be called when BeginPopupModal returned true, hence the early return while
    // the popup is closed.
    if (!ImGui::BeginPopupModal(modal.id.c_str(), nullptr, ImGuiWindowFlags_None)) return;
    ImGui::Text("%s", modal.text);
    if (ImGui::Button(modal.button)) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

} // namespace

// Returns an empty string for every refusal: a path that can't be resolved, one outside the
// directory, or the directory itself. With directory /packs/a, /packs/a/ui/x.png gives "ui/x.png",
// while /packs/b/x.png gives "../b/x.png" and is refused.
std::string pathInsideDirectory(const std::filesystem::path& path, const std::filesystem::path& directory) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    if (error) return {};
    const std::filesystem::path base = std::filesystem::weakly_canonical(directory, error);
    if (error) return {};
    // This comparison is purely textual, so both sides are made canonical first; otherwise
    // symbolic links or ".." parts could give a wrong answer.
    const std::filesystem::path relative = file.lexically_relative(base);
    // Outside the folder, the path climbs out of it first.
    if (relative.empty() || relative == "." || *relative.begin() == "..") return {};
    // Forward slashes on every platform keep the stored path independent of the system that chose
    // it.
    return relative.generic_string();
}

void TextureInspector::draw(uint64_t hash, ReplacementShift shift) {
    char hex[64];
    // Pads to 16 digits, so 0xAB becomes "00000000000000ab"; "Copy hash" copies these digits
    // without the 0x prefix.
    std::snprintf(hex, sizeof(hex), "%016" PRIx64, hash);
    ImGui::Text("Hash: 0x%s", hex);
    ImGui::SameLine();
    const bool directory = textureCache->packIsDirectory();
    if (ImGui::Button("Replace")) {
        // Both conditions are tested before the file dialog opens, so nobody picks a file that
        // can't be entered. Version 4 is refused, 5 passes.
        if (!directory) {
            ImGui::OpenPopup(directoryOnlyPopupId.c_str());
        } else if (textureCache->hashVersion() < EditableHashVersion) {
            ImGui::OpenPopup(outdatedPopupId.c_str());
        } else {
            const std::filesystem::path chosen = FileDialog::getOpenFilename({FileFilter("Image Files", "dds,png")});
            if (!chosen.empty()) {
                const std::string relative = pathInsideDirectory(chosen, textureCache->packDirectory());
                if (relative.empty()) ImGui::OpenPopup(errorPopupId.c_str());
                else textureCache->replaceTexture(hash, relative, shift);
            }
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Copy hash")) ImGui::SetClipboardText(hex);

    // The modals are submitted every frame, not just on a click: OpenPopup only marks an id as
    // open, and these calls draw it. Both must run at the same level of ImGui's id stack for the
    // ids to match.
    drawModal({errorPopupId, "The texture must be relative to the current texture pack's directory.",
               "Close##replaceError"});
    drawModal({outdatedPopupId,
               "The texture database must be upgraded before being able to do manual replacements (use the texture "
               "hasher tool).",
               "Close##replaceOutdated"});
    drawModal({directoryOnlyPopupId, "Textures can only be replaced when loading a texture pack as a single directory.",
               "Close##replaceDirectoryOnly"});

    const std::optional<TextureInspectorCache::Replacement> replacement = textureCache->findReplacement(hash);
    if (!replacement) return;
    ImGui::BeginDisabled(!directory);
    ImGui::Text("Replacement: %s", replacement->relativePath.c_str());
    int shiftItem = int(replacement->shift);
    // The item index is cast straight to the enum, so the order of the names must follow the
    // enum's values: "Half" is stored as 1.
    if (ImGui::Combo("Shift", &shiftItem, "None\0Half\0Auto\0", -1)) {
        textureCache->setReplacementShift(hash, ReplacementShift(shiftItem));
    }
    int operationItem = int(replacement->operation);
    if (ImGui::Combo("Operation", &operationItem, "Preload\0Stream\0Stall\0Auto\0", -1)) {
        textureCache->setReplacementOperation(hash, ReplacementOperation(operationItem));
    }
    ImGui::EndDisabled();
    if (!directory) ImGui::Text("Properties can only be edited when loading a texture pack as a single directory.");
}

bool TextureCacheInspection::packIsDirectory() {
    std::lock_guard lock(cache.textureMapMutex);
    return cache.textureMap.replacementMap.databaseEditable;
}

uint32_t TextureCacheInspection::hashVersion() {
    std::lock_guard lock(cache.textureMapMutex);
    return cache.textureMap.replacementMap.database.configuration.hashVersion;
}

std::filesystem::path TextureCacheInspection::packDirectory() {
    std::lock_guard lock(cache.textureMapMutex);
    const auto& sources = cache.textureMap.replacementMap.sources;
    return sources.empty() ? std::filesystem::path() : sources.front().path;
}

std::optional<TextureInspectorCache::Replacement> TextureCacheInspection::findReplacement(uint64_t hash) {
    std::lock_guard lock(cache.textureMapMutex);
    const auto& maps = cache.textureMap.replacementMap.resolvedPathMaps;
    // Searches from the last map to the first, so when two maps hold the hash, the later one wins.
    for (auto map = maps.rbegin(); map != maps.rend(); ++map) {
        const auto found = map->find(hash);
        if (found != map->end()) return Replacement{found->second.relativePath, found->second.operation, found->second.shift};
    }
    return std::nullopt;
}

bool TextureCacheInspection::replaceTexture(uint64_t hash, const std::string& relativePath, ReplacementShift shift) {
    return cache.replaceTexture(hash, relativePath, shift);
}

void TextureCacheInspection::setReplacementOperation(uint64_t hash, ReplacementOperation operation) {
    cache.setReplacementOperation(hash, operation);
}

void TextureCacheInspection::setReplacementShift(uint64_t hash, ReplacementShift shift) {
    cache.setReplacementShift(hash, shift);
}

std::optional<std::vector<uint8_t>> TextureCacheInspection::textureMemory(uint64_t hash, uint64_t useStamp) {
    uint32_t index = 0;
    if (!cache.lookupTextureScaled(hash, useStamp, index)) return std::nullopt;
    // Copied under the lock: the cache may drop the texture right after.
    std::lock_guard lock(cache.textureMapMutex);
    const Texture* texture = cache.textureMap.get(index);
    if (texture == nullptr) return std::nullopt;
    return texture->bytesTMEM;
}

} // namespace Prism
