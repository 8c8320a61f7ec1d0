#pragma once
// Small mods for the opening, scanning and saving tests: a manifest text, and
// the same files written as a folder, as a zip archive file or as archive
// bytes.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/zip_writer.h"

namespace test {

struct ModFile {
    std::string name; // relative, "/" between folders
    std::string data;
    uint16_t method = 0; // in an archive: 0 stored, 8 deflated, 93 Zstandard
};
using ModFiles = std::vector<ModFile>;

// A manifest for the game "fennik", version 1.2.0, with one String option
// "name" (default "plain"); `extra` members are added or replace these.
inline std::string mod_manifest(const std::string& id, const nlohmann::json& extra = nlohmann::json::object()) {
    nlohmann::json manifest = {
        {"game_id", "fennik"},
        {"id", id},
        {"display_name", "Mod " + id},
        {"version", "1.2.0"},
        {"authors", {"Ann"}},
        {"minimum_recomp_version", "0.1.0"},
        {"config_schema",
         {{"options", {{{"id", "name"}, {"name", "Name"}, {"type", "String"}, {"default", "plain"}}}}}},
    };
    manifest.update(extra);
    return manifest.dump();
}

inline void write_mod_folder(const std::filesystem::path& root, const ModFiles& files) {
    std::filesystem::create_directories(root);
    for (const ModFile& file : files) {
        std::filesystem::create_directories((root / file.name).parent_path());
        write_text(root / file.name, file.data);
    }
}

inline Bytes mod_archive(const ModFiles& files) {
    std::vector<ZipMember> members;
    for (const ModFile& file : files) {
        ZipMember member;
        member.name = file.name;
        member.data = Bytes(file.data.begin(), file.data.end());
        member.method = file.method;
        members.push_back(std::move(member));
    }
    return zip_archive(members);
}

inline void write_mod_archive(const std::filesystem::path& path, const ModFiles& files) {
    const Bytes bytes = mod_archive(files);
    write_text(path, std::string(bytes.begin(), bytes.end()));
}

} // namespace test
