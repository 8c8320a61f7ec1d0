// Mod file names come from the player's folder in any bytes: the id and the
// shown name made from one are always text the JSON files can hold, a UTF-8
// name is both as it stands unless it reads as an escaped id, any other
// gives its bytes back from its id, and two names never share an id (the
// input is cut in two at its first byte 0x01).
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

struct Named {
    std::string stem;
    recomp::mods::NameFromFile made;
};

// The names made from one file name, checked alone.
Named checked_name(std::string name) {
    // No file name holds '/' or NUL.
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    const std::filesystem::path path = std::filesystem::path("mods") / (name + ".rtz");
    Named named{path.stem().string(), recomp::mods::mod_name_from_file(path)};
    const std::string& stem = named.stem;
    const recomp::mods::NameFromFile& made = named.made;
    if (!is_utf8(made.mod_id) || !is_utf8(made.display_name)) std::abort();
    const bool as_it_stands = made.mod_id == stem && made.display_name == stem;
    if (is_utf8(stem) && !as_it_stands && (unescaped(made.mod_id) != stem || made.display_name != stem)) std::abort();
    if (!is_utf8(stem) && unescaped(made.mod_id) != stem) std::abort();
    return named;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\x01');
    const Named first = checked_name(input.substr(0, cut));
    if (cut == std::string::npos) return 0;
    const Named second = checked_name(input.substr(cut + 1));
    if (first.made.mod_id == second.made.mod_id && first.stem != second.stem) std::abort();
    return 0;
}
