// prism-pack: opens a texture pack as the texture cache would (a regular
// file is a zip archive, a folder a folder pack), reads and resolves its
// "prism.json", and tells for each hash given which file replaces it.
// With --load, loads the packs in the order given into the texture cache on
// the first Vulkan device and tells what each pack brought.
//
//   prism-pack <pack> [hash ...]
//   prism-pack --load <pack> [pack ...]
//
// Exit status 1 when a pack cannot be opened or listed, or when the program
// would refuse it as a mod: no "prism.json", or one that makes no database
// (the line then is the mod list's reason).
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "prism/dds.h"
#include "prism/frame/queue_worker.h"
#include "prism/packs/file_system.h"
#include "prism/packs/replacement_database.h"
#include "prism/texture_cache.h"
#include "recomp/mods/types.h"
#include "rhi/vulkan.h"

namespace {

namespace fs = std::filesystem;
using namespace Prism;

constexpr const char* databaseName = "prism.json";

std::unique_ptr<FileSystem> openPack(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_regular_file(status)) {
        auto zip = FileSystemZip::create(path, "");
        if (!zip) {
            std::fprintf(stderr, "prism-pack: %s is not a pack archive (no zip directory can be read in it).\n",
                         path.c_str());
        }
        return zip;
    }
    if (fs::is_directory(status)) return FileSystemDirectory::create(path);
    if (status.type() == fs::file_type::not_found) {
        std::fprintf(stderr, "prism-pack: %s does not exist.\n", path.c_str());
    } else if (error) {
        std::fprintf(stderr, "prism-pack: %s cannot be looked at: %s.\n", path.c_str(), error.message().c_str());
    } else {
        std::fprintf(stderr, "prism-pack: %s is neither a file nor a folder.\n", path.c_str());
    }
    return nullptr;
}

enum class Loaded { Missing, Failed, Read };

// A missing or empty file is no database; one that cannot be read is bad.
Loaded loadFile(const FileSystem& pack, const std::string& path, std::string& bytes) {
    const uint64_t size = pack.getSize(path);
    if (size == 0) return Loaded::Missing;
    bytes.assign(size, '\0');
    if (!pack.load(path, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size())) {
        std::fprintf(stderr, "prism-pack: %s cannot be read from the pack.\n", path.c_str());
        return Loaded::Failed;
    }
    return Loaded::Read;
}

bool isDds(const std::string& path) {
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dds";
}

std::string describeDds(const FileSystem& pack, const std::string& path) {
    // Archives give an entry only whole, so the file is read whole.
    std::string bytes;
    if (loadFile(pack, path, bytes) != Loaded::Read) return " (unreadable)";
    DDSDescriptor d;
    if (decodeDDSHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d)) return " (not a DDS file)";
    char text[96];
    std::snprintf(text, sizeof(text), " (format %u, %ux%u, %u mips)", d.format, d.width, d.height, d.mipCount);
    return text;
}

int run(int argc, char** argv) {
    const std::unique_ptr<FileSystem> pack = openPack(argv[1]);
    if (!pack) return 1;

    ReplacementResolvedPathMap resolved;
    std::string bytes;
    const Loaded loaded = loadFile(*pack, databaseName, bytes);
    if (loaded == Loaded::Failed) return 1;
    // What the mods menu says of the pack when it refuses it.
    const auto refuse = [&](recomp::mods::ModOpenError error, const std::string& detail) {
        const std::string reason = recomp::mods::describe_open_failure({argv[1], error, detail, "texture pack"});
        std::fprintf(stderr, "prism-pack: %s: %s\n", argv[1], reason.c_str());
        return 1;
    };
    if (!pack->exists(databaseName)) return refuse(recomp::mods::ModOpenError::MissingContent, databaseName);
    if (const DatabaseProblem problem = replacementDatabaseProblem(bytes); !problem.reason.empty()) {
        return refuse(problem.unparsed ? recomp::mods::ModOpenError::ContentParseFailed
                                       : recomp::mods::ModOpenError::InvalidContent,
                      std::string(databaseName) + ": " + problem.reason);
    }
    {
        const std::optional<ReplacementDatabase> db = parseReplacementDatabase(bytes);
        if (!db) return 1;
        const nlohmann::json configuration = nlohmann::json(*db)["configuration"];
        std::printf("configuration: autoPath %s, defaultOperation %s, defaultShift %s, hashVersion %u\n",
                    configuration["autoPath"].get<std::string>().c_str(),
                    configuration["defaultOperation"].get<std::string>().c_str(),
                    configuration["defaultShift"].get<std::string>().c_str(), db->configuration.hashVersion);
        std::printf("textures: %zu, extraFiles: %zu\n", db->textures.size(), db->extraFiles.size());
        // The texture cache ignores databases of newer hash versions.
        if (db->configuration.hashVersion > newestHashVersion) {
            std::printf("database ignored: hash version above %u\n", newestHashVersion);
        } else if (!db->resolvePaths(*pack, 0, resolved, false)) {
            return 1;
        }
    }

    for (int i = 2; i < argc; i++) {
        const uint64_t hash = ReplacementDatabase::stringToHash(argv[i]);
        const auto found = resolved.find(hash);
        const std::string name = ReplacementDatabase::hashToString(hash);
        if (found == resolved.end()) {
            std::printf("%s: no replacement\n", name.c_str());
            continue;
        }
        const std::string& path = found->second.relativePath;
        std::printf("%s: %s%s\n", name.c_str(), path.c_str(), isDds(path) ? describeDds(*pack, path).c_str() : "");
    }
    return 0;
}

int loadPacks(int count, char** paths) {
    // A path that is not there is said before any device is made.
    for (int i = 0; i < count; i++) {
        std::error_code error;
        if (fs::status(paths[i], error).type() == fs::file_type::not_found) {
            std::fprintf(stderr, "prism-pack: %s does not exist.\n", paths[i]);
            return 1;
        }
    }
    auto renderInterface = rhi::CreateVulkanInterface();
    std::unique_ptr<rhi::RenderDevice> device = renderInterface ? renderInterface->createDevice() : nullptr;
    if (!device) {
        std::fprintf(stderr, "prism-pack: no usable graphics device\n");
        return 1;
    }
    QueueWorker direct(device.get(), "Texture Direct", rhi::RenderCommandListType::DIRECT);
    QueueWorker copy(device.get(), "Texture Copy", rhi::RenderCommandListType::COPY);
    std::vector<ReplacementSource> sources;
    for (int i = 0; i < count; i++) sources.push_back({paths[i], ""});
    // No texture is uploaded, so no decoding shader is needed.
    TextureCache cache(&direct, &copy, TextureCache::streamThreadCount(std::thread::hardware_concurrency()), nullptr);
    if (!cache.loadReplacementDirectories(sources)) return 1;

    std::lock_guard lock(cache.textureMapMutex);
    const ReplacementMap& packs = cache.textureMap.replacementMap;
    std::printf("hash versions:");
    for (uint32_t version : packs.hashVersions) std::printf(" %u", version);
    std::printf("\nlow-mip textures: %zu\n", packs.lowMipCacheTextures.size());
    for (size_t i = 0; i < sources.size(); i++) {
        std::printf("%s: hash version %u, %zu entries\n", sources[i].path.c_str(), packs.databaseHashVersions[i],
                    packs.resolvedPathMaps[i].size());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::string(argv[1]) == "--load" && argc < 3)) {
        std::fprintf(stderr, "usage: prism-pack <pack folder or archive> [hash ...]\n"
                             "       prism-pack --load <pack> [pack ...]\n");
        return 2;
    }
    // A damaged pack may claim sizes no buffer can have.
    try {
        if (std::string(argv[1]) == "--load") return loadPacks(argc - 2, argv + 2);
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "prism-pack: %s\n", e.what());
        return 1;
    }
}
