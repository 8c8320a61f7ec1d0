#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recomp/mods/types.h"

namespace mod_errors_test {

using namespace recomp::mods;

// Every value's text, by value, then the texts outside each enumeration.
template <class Error>
void expect_texts(const std::vector<std::string>& texts) {
    for (size_t value = 0; value < texts.size(); value++) {
        EXPECT_EQ(error_to_string(static_cast<Error>(value)), texts[value]) << value;
    }
}

TEST(ModErrors, OpeningErrorTextsAndTheirFallback) {
    expect_texts<ModOpenError>({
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
    });
    EXPECT_EQ(error_to_string(static_cast<ModOpenError>(24)), "Unknown mod opening error: 24");
    EXPECT_EQ(error_to_string(static_cast<ModOpenError>(-1)), "Unknown mod opening error: -1");
}

// What the terminal and the Mods tab say of a mod that did not open: the
// parentheses only around a detail, a failed read as one, and a file that
// is no JSON as one sentence with its name and the place. A file of a kind
// named apart (a texture pack) is called by that name, never a mod.
TEST(ModErrors, AnOpeningFailureIsDescribedInAPlayersWords) {
    struct Case {
        ModOpenError error;
        std::string detail;
        std::string told;
        std::string kind = {};
    };
    const Case cases[] = {
        {ModOpenError::MissingManifest, "", "Mod is missing a mod.json"},
        {ModOpenError::DuplicateMod, "m1", "Duplicate mod found (m1)"},
        // One missing field, or a list of them.
        {ModOpenError::MissingRequiredField, "id", "Missing required field in mod.json (id)"},
        {ModOpenError::MissingRequiredField, "id, version", "Missing required fields in mod.json (id, version)"},
        {ModOpenError::FileReadError, "Permission denied", "Mod cannot be read (Permission denied)"},
        {ModOpenError::FileReadError, "mod.json: Input/output error", "Mod cannot be read (mod.json: Input/output error)"},
        {ModOpenError::FileReadError, "", "Mod cannot be read"},
        {ModOpenError::ManifestParseFailed, "line 1, column 4: a key must stand in double quotes",
         "mod.json is not valid JSON at line 1, column 4: a key must stand in double quotes."},
        {ModOpenError::ManifestParseFailed, "a number is too large to be read ('1e999')",
         "mod.json is not valid JSON: a number is too large to be read ('1e999')."},
        {ModOpenError::ManifestParseFailed, "", "Failed to parse mod's mod.json"},
        // A content file that does not parse reads as a mod.json that does
        // not; one that parses and is unfit keeps its file's name in the
        // detail.
        {ModOpenError::ContentParseFailed, "prism.json: line 3, column 13: a text has no closing double quote",
         "prism.json is not valid JSON at line 3, column 13: a text has no closing double quote."},
        {ModOpenError::InvalidContent, "prism.json: is empty", "Mod's content file is unusable (prism.json: is empty)"},
        // The one content file of its kind it lacks, or several.
        {ModOpenError::MissingContent, "prism.json", "Mod is missing a prism.json"},
        {ModOpenError::MissingContent, "a.json, b.json",
         "Mod holds none of the files its kind of archive must carry (a.json, b.json)"},
        {ModOpenError::MissingContent, "prism.json", "Texture pack is missing a prism.json", "texture pack"},
        {ModOpenError::InvalidZip, "", "Texture pack is an invalid zip file", "texture pack"},
        {ModOpenError::FileReadError, "Permission denied", "Texture pack cannot be read (Permission denied)",
         "texture pack"},
        {ModOpenError::InvalidContent, "prism.json: is empty",
         "Texture pack's content file is unusable (prism.json: is empty)", "texture pack"},
        {ModOpenError::ContentParseFailed, "prism.json: line 1, column 2: a key must stand in double quotes",
         "prism.json is not valid JSON at line 1, column 2: a key must stand in double quotes.", "texture pack"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe_open_failure({"mods/a", c.error, c.detail, c.kind}), c.told);
    }
}

TEST(ModErrors, LoadingErrorTextsAndTheirFallbackWithoutAColon) {
    expect_texts<ModLoadError>({
        "Good",
        "Invalid game",
        "Mod requires a newer version of this project",
        "Missing dependency",
        "Wrong dependency version",
        "Failed to load mod code",
        "ROM patch mod conflict",
        "Invalid ROM patch",
    });
    EXPECT_EQ(error_to_string(static_cast<ModLoadError>(8)), "Unknown mod loading error 8");
}

TEST(ModErrors, CodeErrorTextsAndTheirFallback) {
    expect_texts<CodeModLoadError>({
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
    });
    EXPECT_EQ(error_to_string(static_cast<CodeModLoadError>(24)), "Unknown code mod loading error 24");
}

TEST(ModErrors, ACodeErrorBecomesFailedToLoadCodeWithItsTextAndDetail) {
    struct Case {
        CodeModLoadError error;
        std::string detail;
        std::string expected_detail;
    };
    const Case cases[] = {
        {CodeModLoadError::OfflineLibraryLoadFailed, "/data/mods/pack.offline.so",
         "Failed to load offline mod library:/data/mods/pack.offline.so"},
        {CodeModLoadError::RecompilationFailed, "", "Failed to recompile mod"},
    };
    for (const Case& c : cases) {
        const ModLoadErrorDetails details = code_load_failure("pack", c.error, c.detail);
        EXPECT_EQ(details.mod_id, "pack");
        EXPECT_EQ(details.error, ModLoadError::FailedToLoadCode);
        EXPECT_EQ(details.error_param, c.expected_detail);
    }
}

} // namespace mod_errors_test
