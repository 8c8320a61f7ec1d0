#pragma once
// Mod files for the installer's tests: "mod.json" texts, mod archives and
// texture packs as zip bytes, written under a temporary data folder whose
// "mods" folder the installer fills.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "recomp/app_folders.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"

namespace menus_test {

namespace fs = std::filesystem;
using test::Bytes;
using test::ZipMember;

inline Bytes bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

inline std::string manifest_text(const std::string& id, const std::string& name, const std::string& version) {
    return R"({"game_id": "fennik", "id": ")" + id + R"(", "display_name": ")" + name + R"(", "version": ")" +
           version + R"(", "authors": ["Tester"], "minimum_recomp_version": "0.1.0"})";
}

inline Bytes mod_zip(const std::string& id, const std::string& name = "", const std::string& version = "1.0.0") {
    return test::zip_archive({{"mod.json", bytes_of(manifest_text(id, name.empty() ? id : name, version))}});
}
inline Bytes texture_pack_zip() { return test::zip_archive({{"prism.json", bytes_of("{}")}}); }
inline Bytes broken_mod_zip() { return test::zip_archive({{"mod.json", bytes_of("{ not json")}}); }
inline Bytes broken_pack_zip() { return test::zip_archive({{"prism.json", bytes_of("{\"textures\": ")}}); }

class ModFolder {
public:
    ModFolder() { recomp::set_app_folder_path(data.path()); }
    ~ModFolder() { recomp::set_app_folder_path({}); }

    fs::path mods() const { return data / "mods"; }
    // A file the user drops, outside the mods folder.
    fs::path dropped(const std::string& name, const Bytes& bytes) const {
        fs::create_directories(data / "in");
        const fs::path path = data / "in" / name;
        test::write_text(path, {bytes.begin(), bytes.end()});
        return path;
    }
    void install(const std::string& name, const Bytes& bytes) const {
        fs::create_directories(mods());
        test::write_text(mods() / name, {bytes.begin(), bytes.end()});
    }
    // Every file under the mods folder, relative to it.
    std::set<std::string> mods_files() const {
        std::set<std::string> names;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(mods(), ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_directory()) names.insert(fs::relative(it->path(), mods()).generic_string());
        }
        return names;
    }

    test::TempFolder data;
};

} // namespace menus_test
