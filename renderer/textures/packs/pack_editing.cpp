// Editing the pack of a single loaded folder: replacing a texture by an
// image of the pack, changing operations and shifts, dropping entries that
// name no image, and saving the database back into the folder.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "prism/atomic_file.h"
#include "prism/frame/queue_worker.h"
#include "prism/texture_cache.h"

namespace Prism {
namespace {

namespace fs = std::filesystem;

// Effective values of a record from its path and its database values.
void resolveRecord(const ReplacementDatabase& database, ReplacementResolvedPath& record) {
    // Both calls start from the stored database values, not from the record's current effective
    // ones, so this can run again after an edit without an earlier result being taken for an
    // explicit choice.
    record.operation = database.resolveOperation(record.relativePath, record.databaseOperation);
    record.shift = database.resolveShift(record.relativePath, record.databaseShift);
}

} // namespace

// Loads one image synchronously: it returns after the GPU has finished the copy, or with null if
// the file cannot be read or made into a texture. databaseIndex must name an open pack, as it
// indexes the list unchecked.
std::unique_ptr<Texture> TextureCache::loadPackImage(uint32_t databaseIndex, const std::string& relativePath) {
    const FileSystem& pack = *textureMap.replacementMap.fileSystems[databaseIndex];
    std::vector<uint8_t> bytes;
    if (!pack.loadWhole(relativePath, bytes)) return nullptr;
    std::unique_ptr<rhi::RenderBuffer> uploadBuffer;
    loaderCommandList->begin();
    auto texture = loadTextureFromBytes(copyWorker->device, loaderCommandList.get(), bytes, uploadBuffer);
    // The list is closed before the null test, so a failed image does not leave it open for the
    // next begin().
    loaderCommandList->end();
    if (!texture) return nullptr;
    copyWorker->commandQueue->executeCommandLists(loaderCommandList.get(), loaderCommandFence.get());
    // uploadBuffer is a local that backs the recorded copy; returning before the fence wait would
    // free it while the GPU may still read it.
    copyWorker->commandQueue->waitForCommandFence(loaderCommandFence.get());
    return texture;
}

// Points the texture with this hash at an image of the open folder. The database and the resolved
// map change in memory here, and the queues under uploadMutex get the rest of the work; the
// folder's file changes only through saveReplacementDatabase. On false, neither the database nor
// the map has changed.
bool TextureCache::replaceTexture(uint64_t hash, const std::string& relativePath, ReplacementShift shift) {
    waitForStreams(false);
    waitForUploads();
    std::lock_guard lock(textureMapMutex);
    ReplacementMap& map = textureMap.replacementMap;
    if (!map.databaseEditable) return false;
    std::string path = relativePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::unique_ptr<Texture> loaded;
    // An image already held is reused. Otherwise it is loaded before the database is touched, so
    // an unreadable file leaves the existing entry in place.
    if (map.getFromRelativePath(0, path) == nullptr) {
        loaded = loadPackImage(0, path);
        if (!loaded) return false;
    }

    ReplacementTexture entry;
    // "ui/a.png" is stored as "ui/a"; on the next load resolvePaths tries ".dds" and then ".png"
    // on that stem.
    entry.path = ReplacementDatabase::removeKnownExtension(path);
    entry.hashes.prism = ReplacementDatabase::hashToString(hash);
    entry.operation = ReplacementOperation::Auto;
    entry.shift = shift;
    map.database.addReplacement(entry);

    ReplacementResolvedPath record;
    record.hash = hash;
    record.relativePath = path;
    record.operation = map.database.resolveOperation(entry.path, ReplacementOperation::Auto);
    record.shift = map.database.resolveShift(entry.path, shift);
    record.databaseShift = shift;
    map.resolvedPathMaps[0][hash] = record;
    {
        // uploadMutex is taken while textureMapMutex is held, the same order as when
        // recheckReplacements runs under its callers' lock. Taking them the other way round could
        // deadlock.
        std::lock_guard uploadLock(uploadMutex);
        if (loaded) {
            // A newly read image is queued like the result of a stream thread, with the pending
            // record tying its path to the hash. An image that was already held needs just the
            // check queued in the other branch.
            streamResults.push_back({std::move(loaded), 0, path, false, map.generation});
            map.streamPendingMaps[0].emplace(path, record);
        } else {
            pendingReplacementChecks.push_back({record, map.generation});
        }
    }
    uploadQueueChanged.notify_all();
    return true;
}

bool TextureCache::saveReplacementDatabase() {
    std::lock_guard lock(textureMapMutex);
    const ReplacementMap& map = textureMap.replacementMap;
    if (!map.databaseEditable) return false;
    std::ostringstream text;
    // The whole text is built in memory first, so a database that cannot be written as JSON leaves
    // the folder untouched.
    if (!map.database.writeJson(text)) return false;
    const fs::path folder = map.sources[0].path;
    const fs::path target = folder / "prism.json";
    // "prism.json" stays in place throughout: the old one is copied aside,
    // the new one renamed over it.
    std::error_code error;
    // On a first save there is no file to copy; exists() then returns false with the error clear,
    // and the save goes on. Later saves overwrite the previous ".old", so one earlier state is
    // kept.
    if (fs::exists(target, error)) {
        fs::copy_file(target, folder / "prism.json.old", fs::copy_options::overwrite_existing, error);
    }
    // Covers a failure of either the query or the copy, and stops before the current file is
    // replaced without a backup.
    if (error) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return false;
    }
    if (replaceFileContents(target, text.str()) != FileReplaceResult::Replaced) {
        std::fprintf(stderr, "Failed to write %s\n", target.c_str());
        return false;
    }
    return true;
}

void TextureCache::removeUnusedEntries() {
    std::lock_guard lock(textureMapMutex);
    ReplacementMap& map = textureMap.replacementMap;
    if (!map.databaseEditable) return;
    const ReplacementResolvedPathMap& resolved = map.resolvedPathMaps[0];
    auto& textures = map.database.textures;
    textures.erase(std::remove_if(textures.begin(), textures.end(),
                                  [&](const ReplacementTexture& entry) {
                                      // An entry with an explicit path stays even if its file is
                                      // absent. An entry without one goes when no automatic name
                                      // gave its hash a file.
                                      if (!entry.path.empty()) return false;
                                      const auto found =
                                          resolved.find(ReplacementDatabase::stringToHash(entry.hashes.prism));
                                      return found == resolved.end() || found->second.relativePath.empty();
                                  }),
                   textures.end());
    // Erasing shifts the later entries: with index 1 of three removed, the third moves from 2 to 1
    // while the index map still says 2. Lookups would then hit the wrong entry or run past the
    // end.
    map.database.buildHashIndexMap();
}

// The lock is held over both the change and the recheck. The recheck takes uploadMutex itself, so
// the callback must not keep that one locked.
void TextureCache::changeDefault(const std::function<void(ReplacementDatabase&, ReplacementResolvedPathMap&)>& change) {
    std::lock_guard lock(textureMapMutex);
    ReplacementMap& map = textureMap.replacementMap;
    if (!map.databaseEditable) return;
    change(map.database, map.resolvedPathMaps[0]);
    recheckReplacements(false, 0);
}

void TextureCache::setDefaultOperation(ReplacementOperation operation) {
    changeDefault([operation](ReplacementDatabase& database, ReplacementResolvedPathMap& resolved) {
        database.configuration.defaultOperation = operation;
        // Records whose own database value is not Auto come out unchanged; the others pick up the
        // new default unless a filter overrides it.
        database.resolveOperations(resolved);
    });
}

void TextureCache::setDefaultShift(ReplacementShift shift) {
    changeDefault([shift](ReplacementDatabase& database, ReplacementResolvedPathMap& resolved) {
        database.configuration.defaultShift = shift;
        database.resolveShifts(resolved);
    });
}

// Edits a copy of the entry and writes it back over the original. The callback must leave
// hashes.prism alone, since addReplacement uses it to find the slot.
void TextureCache::changeEntry(uint64_t hash, const std::function<void(ReplacementTexture&)>& change) {
    std::lock_guard lock(textureMapMutex);
    ReplacementMap& map = textureMap.replacementMap;
    if (!map.databaseEditable) return;
    ReplacementTexture entry = map.database.getReplacement(hash);
    // getReplacement answers an unknown hash with a default entry, recognised here by its empty
    // hash text.
    if (entry.hashes.prism.empty()) return;
    change(entry);
    map.database.addReplacement(entry);
    const auto found = map.resolvedPathMaps[0].find(hash);
    // An entry that resolved to no file has no record: its database change stands, and there is
    // nothing to look up again.
    if (found == map.resolvedPathMaps[0].end()) return;
    // The database values go in first because resolveRecord reads them from the record. Setting
    // Auto thus hands the texture back to the filters and default.
    found->second.databaseOperation = entry.operation;
    found->second.databaseShift = entry.shift;
    resolveRecord(map.database, found->second);
    recheckReplacements(false, hash);
}

void TextureCache::setReplacementOperation(uint64_t hash, ReplacementOperation operation) {
    changeEntry(hash, [operation](ReplacementTexture& entry) { entry.operation = operation; });
}

void TextureCache::setReplacementShift(uint64_t hash, ReplacementShift shift) {
    changeEntry(hash, [shift](ReplacementTexture& entry) { entry.shift = shift; });
}

ReplacementPackStatus TextureCache::replacementPackStatus() {
    std::lock_guard lock(textureMapMutex);
    const ReplacementMap& map = textureMap.replacementMap;
    ReplacementPackStatus status;
    // A failed load keeps the list it was given, so the inspector names the
    // packs it tried and can unload them.
    status.sources = map.sources;
    status.editable = map.databaseEditable;
    if (status.editable) {
        status.defaultOperation = map.database.configuration.defaultOperation;
        status.defaultShift = map.database.configuration.defaultShift;
        status.entryCount = map.database.textures.size();
    }
    return status;
}

std::vector<ReplacementTexture> TextureCache::replacementEntries(size_t first, size_t count) {
    std::lock_guard lock(textureMapMutex);
    const ReplacementMap& map = textureMap.replacementMap;
    if (!map.databaseEditable) return {};
    const auto& textures = map.database.textures;
    const size_t begin = std::min(first, textures.size());
    // Subtracting begin before taking the minimum keeps a huge count from overflowing. With 100
    // entries, first 90 and count 50 give 90 to 100; first 200 gives an empty range at 100.
    const size_t end = begin + std::min(count, textures.size() - begin);
    return {textures.begin() + ptrdiff_t(begin), textures.begin() + ptrdiff_t(end)};
}

} // namespace Prism
