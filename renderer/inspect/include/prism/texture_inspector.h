#pragma once
// The block the debugger shows for a texture: its hash, "Replace" (an image
// of the loaded pack's folder), "Copy hash", and the pack's replacement of
// the hash with its editable shift and operation.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "prism/packs/replacement_database.h"

namespace Prism {

class TextureCache;

// What the debugger needs of the texture cache; tests stand in for it.
class TextureInspectorCache {
public:
    struct Replacement {
        std::string relativePath;
        ReplacementOperation operation = ReplacementOperation::Auto;
        ReplacementShift shift = ReplacementShift::Auto;
    };

    virtual ~TextureInspectorCache() = default;
    // The pack was loaded as one folder, so its database can be edited.
    virtual bool packIsDirectory() = 0;
    // The database's "hashVersion".
    virtual uint32_t hashVersion() = 0;
    // The folder of the first pack source.
    virtual std::filesystem::path packDirectory() = 0;
    // The replacement of the newest pack that has one.
    virtual std::optional<Replacement> findReplacement(uint64_t hash) = 0;
    virtual bool replaceTexture(uint64_t hash, const std::string& relativePath, ReplacementShift shift) = 0;
    virtual void setReplacementOperation(uint64_t hash, ReplacementOperation operation) = 0;
    virtual void setReplacementShift(uint64_t hash, ReplacementShift shift) = 0;
    // The TMEM bytes the cached texture of the hash was decoded from; none
    // when the cache does not hold it. Records the use stamp.
    virtual std::optional<std::vector<uint8_t>> textureMemory(uint64_t hash, uint64_t useStamp) = 0;
};

// The texture cache itself, each call under its texture mutex.
class TextureCacheInspection final : public TextureInspectorCache {
public:
    explicit TextureCacheInspection(TextureCache& cache) : cache(cache) {}
    bool packIsDirectory() override;
    uint32_t hashVersion() override;
    std::filesystem::path packDirectory() override;
    std::optional<Replacement> findReplacement(uint64_t hash) override;
    bool replaceTexture(uint64_t hash, const std::string& relativePath, ReplacementShift shift) override;
    void setReplacementOperation(uint64_t hash, ReplacementOperation operation) override;
    void setReplacementShift(uint64_t hash, ReplacementShift shift) override;
    std::optional<std::vector<uint8_t>> textureMemory(uint64_t hash, uint64_t useStamp) override;

private:
    TextureCache& cache;
};

struct TextureInspector {
    TextureInspectorCache* textureCache = nullptr;
    std::string directoryOnlyPopupId = "Replace directory only";
    std::string outdatedPopupId = "Replace outdated";
    std::string errorPopupId = "Replace error";

    // The replacement shift a new replacement gets: None or Auto.
    void draw(uint64_t hash, ReplacementShift shift);
};

// `path` relative to `directory` after both are made canonical (parts that
// do not exist are kept as written); empty when it is not inside.
std::string pathInsideDirectory(const std::filesystem::path& path, const std::filesystem::path& directory);

} // namespace Prism
