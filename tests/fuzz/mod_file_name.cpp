// Mod file names come from the player's folder in any bytes: the id and the
// shown name made from one are always text the JSON files can hold, a UTF-8
// name is both as it stands, and any other gives its bytes back from its id.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "recomp/mods/manifest.h"

namespace {

bool is_utf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// The bytes an id names: each "%XX" back to its byte.
std::string unescaped(const std::string& id) {
    std::string bytes;
    for (size_t i = 0; i < id.size(); i++) {
        if (id[i] == '%' && i + 2 < id.size()) {
            bytes += static_cast<char>(std::strtol(id.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            bytes += id[i];
        }
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string name(reinterpret_cast<const char*>(data), size);
    // No file name holds '/' or NUL.
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    const std::filesystem::path path = std::filesystem::path("mods") / (name + ".rtz");
    const std::string stem = path.stem().string();
    const recomp::mods::NameFromFile made = recomp::mods::mod_name_from_file(path);
    if (!is_utf8(made.mod_id) || !is_utf8(made.display_name)) std::abort();
    if (is_utf8(stem) ? made.mod_id != stem || made.display_name != stem : unescaped(made.mod_id) != stem) {
        std::abort();
    }
    return 0;
}
