#include "recomp/mods/types.h"

namespace recomp::mods {

std::string error_to_string(ModOpenError error) {
    static const char* const texts[] = {
        "Good",
        "Mod does not exist",
        "Mod is not a file or folder",
        "Error reading mod file(s)",
        "Mod is an invalid zip file",
        "Mod is missing a mod.json",
        "Failed to parse mod's mod.json",
        "Mod's mod.json has an invalid schema",
        "Incorrect type for field in mod.json",
        "Missing required field in config schema in mod.json",
        "Incorrect type for field in config schema in mod.json",
        "Invalid default for option in config schema in mod.json",
        "Invalid version string in mod.json",
        "Invalid minimum recomp version string in mod.json",
        "Invalid dependency string in mod.json",
        "Missing required field in mod.json",
        "Duplicate mod found",
        "Mod is for a different game",
        "Invalid disable option dependency in mod.json",
        "Invalid hidden option dependency in mod.json",
        "Duplicate enum strings found in mod.json (enum strings are case insensitive)",
    };
    auto value = static_cast<int32_t>(error);
    if (value >= 0 && static_cast<size_t>(value) < std::size(texts)) {
        return texts[value];
    }
    return "Unknown mod opening error: " + std::to_string(value);
}

} // namespace recomp::mods
