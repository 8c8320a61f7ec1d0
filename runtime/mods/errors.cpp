/*
 * Turns the mod loader's error enums into English text. Three tables are indexed by an
 * enumerator's numeric value, and one shared template does the lookup for the error_to_string
 * overloads. describe_open_failure builds on that lookup: it first tries wordings that weave the
 * failure's detail into the sentence, and otherwise takes the table text and appends the detail in
 * brackets. code_load_failure folds a code error into the broader load error, so the specific
 * cause lives on only in the detail string.
 */
#include <cctype>
#include <iterator>
#include <span>

#include "recomp/mods/types.h"

namespace recomp::mods {

namespace {

// The value is checked at both ends, so one without a text yields the prefix and its number
// instead of a read outside the table: with the 8 load texts, 7 gives "Invalid ROM patch" and 8
// gives "Unknown mod loading error 8".
template <class Error>
std::string text_of(Error error, std::span<const char* const> texts, const char* unknown_prefix) {
    const auto value = static_cast<int32_t>(error);
    if (value >= 0 && static_cast<size_t>(value) < texts.size()) {
        return texts[static_cast<size_t>(value)];
    }
    return unknown_prefix + std::to_string(value);
}

// A text's position is its enumerator's value, so a new error needs its text at the matching
// place.
constexpr const char* open_texts[] = {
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
    "Mod holds none of the files its kind of archive must carry",
    "Mod's content file is unusable",
    "Failed to parse mod's content file",
};
// Compares the count only, taking ContentParseFailed as the highest value: a forgotten text stops
// the build, two swapped ones do not.
static_assert(std::size(open_texts) == static_cast<size_t>(ModOpenError::ContentParseFailed) + 1);

constexpr const char* load_texts[] = {
    "Good",
    "Invalid game",
    "Mod requires a newer version of this project",
    "Missing dependency",
    "Wrong dependency version",
    "Failed to load mod code",
    "ROM patch mod conflict",
    "Invalid ROM patch",
};
static_assert(std::size(load_texts) == static_cast<size_t>(ModLoadError::InvalidRomPatch) + 1);

constexpr const char* code_texts[] = {
    "Good",
    "Code mod loading internal error",
    "Mod has a symbol file but no binary file",
    "Mod has a binary file but no symbol file",
    "Failed to parse mod symbol file",
    "Dependency is present in mod symbols but not in the manifest",
    "Failed to load offline mod library",
    "Failed to load mod library",
    "Failed to find native export",
    "Failed to recompile mod",
    "Reference symbol does not exist",
    "Imported function not found",
    "Event for callback not found",
    "Function to be replaced does not exist",
    "Function hooks are currently unavailable in this project",
    "Function to be hooked does not exist",
    "Function is not hookable",
    "Failed to find replacement function",
    "Attempted to replace a function that's been patched by the base recomp",
    "Conflicts with other mod",
    "Duplicate exports in mod",
    "Offline recompiled mod has a function hooked by another mod",
    "Mod DLL does not specify an API version",
    "Mod DLL has an unsupported API version",
};
static_assert(std::size(code_texts) == static_cast<size_t>(CodeModLoadError::UnsupportedApiVersion) + 1);

} // namespace

std::string error_to_string(ModOpenError error) {
    return text_of(error, open_texts, "Unknown mod opening error: ");
}

// No colon after "error", unlike the opening fallback.
std::string error_to_string(ModLoadError error) {
    return text_of(error, load_texts, "Unknown mod loading error ");
}

std::string error_to_string(CodeModLoadError error) {
    return text_of(error, code_texts, "Unknown code mod loading error ");
}

namespace {

// "<file> is not valid JSON at line 1, column 4: a key must stand in double
// quotes.": the JSON reader's place and what stood wrong there.
std::string not_json(const std::string& file, const std::string& words) {
    // Words that start with a place read on after "at"; others follow a colon, so "unexpected end"
    // gives "mod.json is not valid JSON: unexpected end."
    return file + " is not valid JSON" + (words.starts_with("line ") ? " at " : ": ") + words + ".";
}

} // namespace

std::string describe_open_failure(const ModOpenErrorDetails& failure) {
    const std::string& detail = failure.error_param;
    // What the texts call the file: a mod, or its kind by its own name.
    std::string subject = failure.kind_name.empty() ? "Mod" : failure.kind_name;
    // The subject is never empty here, so it has a first character. The cast to unsigned char
    // matters because toupper does not accept the negative values that bytes from 0x80 on can have
    // as char.
    subject[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(subject[0])));
    switch (failure.error) {
        // A read that failed says so, with the system's reason.
        case ModOpenError::FileReadError:
            return subject + " cannot be read" + (detail.empty() ? "" : " (" + detail + ")");
        // The one content file its kind carries, named as a missing mod.json is.
        case ModOpenError::MissingContent:
            // A detail with ", " in it lists several files and would not fit after "a", so it goes
            // on to the table text with the list in brackets.
            if (!detail.empty() && detail.find(", ") == std::string::npos) return subject + " is missing a " + detail;
            break;
        case ModOpenError::ManifestParseFailed:
            if (!detail.empty()) return not_json("mod.json", detail);
            break;
        // "prism.json: line 1, …": the file's name, then the place.
        case ModOpenError::ContentParseFailed:
            if (const size_t named = detail.find(": "); named != std::string::npos) {
                return not_json(detail.substr(0, named), detail.substr(named + 2));
            }
            break;
        // The detail of a missing field may list several: "fields" before them.
        case ModOpenError::MissingRequiredField:
            if (detail.find(", ") != std::string::npos) return "Missing required fields in mod.json (" + detail + ")";
            break;
        default:
            break;
    }
    std::string text = error_to_string(failure.error);
    // Only a leading "Mod" is swapped: for the kind "texture pack", "Mod's content file is
    // unusable" becomes "Texture pack's content file is unusable", while "Duplicate mod found"
    // stays as it is.
    if (text.starts_with("Mod ") || text.starts_with("Mod'")) {
        text.replace(0, 3, subject);
    }
    if (!detail.empty()) {
        text += " (" + detail + ")";
    }
    return text;
}

ModLoadErrorDetails code_load_failure(const std::string& mod_id, CodeModLoadError error,
                                      const std::string& error_param) {
    std::string detail = error_to_string(error);
    // The parameter follows the colon without a space, as in "Failed to find native export:name".
    if (!error_param.empty()) {
        detail += ":" + error_param;
    }
    return {mod_id, ModLoadError::FailedToLoadCode, std::move(detail)};
}

} // namespace recomp::mods
