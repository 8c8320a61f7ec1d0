/*
 * Turns small JSON texts into manifests through parse_mod_manifest and compares the returned code,
 * the detail text and the filled fields with expected values. Most inputs start from one shared
 * valid manifest: a helper copies it, changes or drops keys and writes it back as text, so a
 * refusal can be traced to that single change. Another helper runs the reader without a
 * configuration and hands back code, detail and manifest together. The boolean key reader and the
 * id check are called directly, without a whole manifest around them. The tests share only that
 * constant manifest, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "recomp/mods/manifest.h"

namespace mod_manifest_test {

using namespace recomp::mods;
using recomp::Version;
using nlohmann::json;

// Every required key, valid; cases change one key at a time.
const json valid_manifest = {
    {"game_id", "fennik"},
    {"id", "my_mod"},
    {"display_name", "My Mod"},
    {"version", "1.0.0"},
    {"authors", {"Ann"}},
    {"minimum_recomp_version", "1.4.0"},
};

// The valid manifest with `key` set to the JSON text `value`, or removed
// when there is no value.
std::string with(const std::string& key, std::optional<std::string> value) {
    // Work on a copy, since every case starts from the same constant manifest.
    json manifest = valid_manifest;
    if (value) {
        // The value is JSON text, so a string brings its own quotes: `"1.2"` in quotes sets a
        // string, while a bare 1.2 sets a number. Text that is not JSON throws here, before the
        // reader under test sees it, so cases of broken JSON are written out as whole files
        // instead.
        manifest[key] = json::parse(*value);
    } else {
        // Erasing a key that is not there does nothing, so a misspelt key would leave the manifest
        // valid.
        manifest.erase(key);
    }
    // A json object keeps its keys sorted, so the text lists them in byte order, whatever order a
    // case set them in.
    return manifest.dump();
}

// The valid manifest without the keys.
std::string without(std::initializer_list<const char*> keys) {
    json manifest = valid_manifest;
    for (const char* key : keys) manifest.erase(key);
    return manifest.dump();
}

// What one call of the reader leaves behind. The manifest is worth reading only when the error is
// Good, which is why the tests on fields assert the code first.
struct Parsed {
    ModOpenError error;
    std::string detail;
    ModManifest manifest;
};

// The span views the caller's text without copying it, and the reader writes detail and manifest
// straight into the result. With the null configuration, relations between options are not
// checked, so cases about them cannot be added through this helper.
Parsed parse(const std::string& text) {
    Parsed parsed;
    parsed.error = parse_mod_manifest(parsed.manifest, std::span<const char>{text.data(), text.size()},
                                      parsed.detail, nullptr);
    return parsed;
}

// The detail is part of the contract and is compared in full: the position and reason for broken
// JSON, the key's name for a missing key or a wrong type, and the refused text itself for a bad
// version or dependency. A root that is not an object gives an empty detail.
TEST(ModManifest, RefusedFilesGiveTheirCodeAndDetail) {
    struct Case {
        const char* what;
        std::string text;
        ModOpenError error;
        std::string detail;
    };
    const Case cases[] = {
        // A file that is no JSON says where the reader stopped and what
        // stood wrong there, in plain words.
        {"empty", "", ModOpenError::ManifestParseFailed,
         "line 1, column 1: the file ends before what it opened is closed"},
        {"not JSON", "mod", ModOpenError::ManifestParseFailed,
         "line 1, column 1: a word stands where a value belongs (a text stands in double quotes; the only words "
         "are true, false and null)"},
        {"two values", valid_manifest.dump() + " {}", ModOpenError::ManifestParseFailed,
         "line 1, column " + std::to_string(valid_manifest.dump().size() + 2) +
             ": the file goes on after its value has ended ('{')"},
        {"a comment on line 2", "{\n// mine\n" + valid_manifest.dump(), ModOpenError::ManifestParseFailed,
         "line 2, column 1: JSON allows no comments"},
        {"a key without quotes", "{ no", ModOpenError::ManifestParseFailed,
         "line 1, column 4: a key must stand in double quotes"},
        {"a comma after the last key", R"({"id": "m",})", ModOpenError::ManifestParseFailed,
         "line 1, column 12: '}' stands where a key in double quotes belongs"},
        {"no comma between keys", R"({"id": "m" "version": "1.0.0"})", ModOpenError::ManifestParseFailed,
         "line 1, column 20: a text stands where ',' or '}' belongs"},
        {"no colon", R"({"id" 7})", ModOpenError::ManifestParseFailed,
         "line 1, column 7: a number stands where ':' belongs"},
        {"a comma after the last author", R"({"authors": ["Ann",]})", ModOpenError::ManifestParseFailed,
         "line 1, column 20: ']' stands where a value belongs"},
        {"no comma between authors", R"({"authors": ["Ann" "Bo"]})", ModOpenError::ManifestParseFailed,
         "line 1, column 23: a text stands where ',' or ']' belongs"},
        {"an open text", R"({"id": "m)", ModOpenError::ManifestParseFailed,
         "line 1, column 10: a text has no closing double quote"},
        {"a line break in a text", "{\"id\": \"a\nb\"}", ModOpenError::ManifestParseFailed,
         "line 2, column 0: a text holds a line break or another control character (JSON writes them as \\n, "
         "\\t, ...)"},
        {"not UTF-8", "{\"id\": \"\xff\"}", ModOpenError::ManifestParseFailed,
         "line 1, column 9: a text holds bytes that are not UTF-8"},
        {"a number with a sign only", R"({"x": -})", ModOpenError::ManifestParseFailed,
         "line 1, column 8: a number is not written as JSON writes numbers"},
        {"a number too large", R"({"x": 1e999})", ModOpenError::ManifestParseFailed,
         "a number is too large to be read ('1e999')"},
        {"an array", "[]", ModOpenError::InvalidManifestSchema, ""},
        {"a string", "\"mod\"", ModOpenError::InvalidManifestSchema, ""},
        // Every missing key is named, the first one first.
        {"every missing key, game_id first", R"({"description": "d"})", ModOpenError::MissingRequiredField,
         "game_id, id, display_name, version, authors, minimum_recomp_version"},
        {"no id", with("id", std::nullopt), ModOpenError::MissingRequiredField, "id"},
        {"no id nor authors", without({"id", "authors"}), ModOpenError::MissingRequiredField, "id, authors"},
        {"version 1.2", with("version", R"("1.2")"), ModOpenError::InvalidVersionString, "1.2"},
        {"letters after the patch", with("version", R"("1.2.3beta")"), ModOpenError::InvalidVersionString,
         "1.2.3beta"},
        {"four parts", with("version", R"("1.2.3.4")"), ModOpenError::InvalidVersionString, "1.2.3.4"},
        {"above 65535", with("version", R"("65536.0.0")"), ModOpenError::InvalidVersionString, "65536.0.0"},
        {"version as a number", with("version", "1.2"), ModOpenError::IncorrectFieldType, "version"},
        {"minimum version x", with("minimum_recomp_version", R"("x")"),
         ModOpenError::InvalidMinimumRecompVersionString, "x"},
        {"authors with a number", with("authors", R"(["Ann", 7])"), ModOpenError::IncorrectFieldType, "authors"},
        {"description null", with("description", "null"), ModOpenError::IncorrectFieldType, "description"},
        {"enabled_by_default a string", with("enabled_by_default", R"("yes")"), ModOpenError::IncorrectFieldType,
         "enabled_by_default"},
        {"dependency 1lib", with("dependencies", R"(["lib_a", "1lib"])"), ModOpenError::InvalidDependencyString,
         "1lib"},
        {"dependency lib:", with("dependencies", R"(["lib:"])"), ModOpenError::InvalidDependencyString, "lib:"},
        {"dependency lib:1.0", with("dependencies", R"(["lib:1.0"])"), ModOpenError::InvalidDependencyString,
         "lib:1.0"},
        {"dependency my-mod", with("optional_dependencies", R"(["my-mod"])"),
         ModOpenError::InvalidDependencyString, "my-mod"},
        {"dependency empty", with("dependencies", R"([""])"), ModOpenError::InvalidDependencyString, ""},
        {"dependencies not an array", with("dependencies", R"("lib_a")"), ModOpenError::IncorrectFieldType,
         "dependencies"},
        {"library exports a string", with("native_libraries", R"({"a": ["f"], "b": "g"})"),
         ModOpenError::IncorrectFieldType, "native_libraries"},
        {"libraries as an array", with("native_libraries", R"([["f"]])"), ModOpenError::IncorrectFieldType,
         "native_libraries"},
        {"schema as an array", with("config_schema", "[]"), ModOpenError::IncorrectFieldType, "config_schema"},
    };
    for (const Case& c : cases) {
        // The table shares one pair of checks, so the label tells which row failed.
        SCOPED_TRACE(c.what);
        const Parsed parsed = parse(c.text);
        // Both checks are non-fatal, so a row with a wrong code still shows its detail and the
        // later rows still run.
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.detail, c.detail);
    }
}

TEST(ModManifest, AValidManifestFillsEveryFieldAndDefaults) {
    json manifest = valid_manifest;
    // The mod's own id is freer than the ids of dependencies: spaces, a comma and an exclamation
    // mark pass here, while a dependency named my-mod is refused.
    manifest["id"] = "my mod, v2!";
    // The key is required but its list may be empty.
    manifest["authors"] = json::array();
    manifest["short_description"] = "Short";
    manifest["website"] = "https://example.org";
    const Parsed parsed = parse(manifest.dump());
    ASSERT_EQ(parsed.error, ModOpenError::Good) << parsed.detail;
    const ModManifest& m = parsed.manifest;
    EXPECT_EQ(m.game_ids, std::vector<std::string>{"fennik"});
    EXPECT_EQ(m.mod_id, "my mod, v2!");
    EXPECT_EQ(m.display_name, "My Mod");
    // From here on, some expectations cover keys the input leaves out: an absent description reads
    // as empty, enabled_by_default as true and custom_gamemode as false.
    EXPECT_EQ(m.description, "");
    EXPECT_EQ(m.short_description, "Short");
    EXPECT_TRUE(m.authors.empty());
    EXPECT_EQ(m.minimum_recomp_version.to_string(), "1.4.0");
    EXPECT_TRUE(m.enabled_by_default);
    EXPECT_FALSE(m.custom_gamemode);
    EXPECT_TRUE(m.dependencies.empty());
    EXPECT_TRUE(m.native_libraries.empty());
}

// The boolean key reader: a missing key is refused only when required, else
// takes the default it is given; a value of another kind is refused.
TEST(ModManifest, TheBooleanReaderRefusesAMissingRequiredKeyAndOtherKinds) {
    struct Case {
        const char* object;
        bool required;
        bool default_value;
        ModOpenError error;
        bool value; // when good
    } cases[] = {
        {R"({"flag": false})", true, true, ModOpenError::Good, false},
        {R"({})", false, true, ModOpenError::Good, true},
        {R"({})", false, false, ModOpenError::Good, false},
        {R"({})", true, true, ModOpenError::MissingRequiredField, false},
        {R"({"flag": 1})", false, true, ModOpenError::IncorrectFieldType, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + (c.required ? " required" : ""));
        // Start from the opposite of the expected value, so a reader that reports Good without
        // writing the result fails the check.
        bool out = !c.value;
        std::string detail;
        EXPECT_EQ(get_manifest_bool(out, json::parse(c.object), "flag", c.required, detail, c.default_value), c.error);
        if (c.error == ModOpenError::Good) {
            EXPECT_EQ(out, c.value);
            // Success must leave the detail untouched, while each failure names the key.
            EXPECT_EQ(detail, "");
        } else {
            EXPECT_EQ(detail, "flag");
        }
    }
}

// The suffix keeps its leading '-' or '+', and leading zeros are dropped as plain decimal:
// 01.02.03 reads as 1, 2, 3.
TEST(ModManifest, VersionsReadTheirNumbersAndSuffix) {
    struct Case {
        const char* text;
        Version expected;
    };
    const Case cases[] = {
        {"1.2.3", {1, 2, 3, ""}},
        {"1.2.3-beta", {1, 2, 3, "-beta"}},
        {"1.2.3+build.5", {1, 2, 3, "+build.5"}},
        {"01.02.03", {1, 2, 3, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Dumping the text as json adds the quotes that the helper expects around a string value.
        const Parsed parsed = parse(with("version", json(c.text).dump()));
        ASSERT_EQ(parsed.error, ModOpenError::Good);
        const Version& v = parsed.manifest.version;
        // Compares the four fields themselves, suffix included, without relying on how Version
        // defines its own comparison.
        EXPECT_EQ(std::tie(v.major, v.minor, v.patch, v.suffix),
                  std::tie(c.expected.major, c.expected.minor, c.expected.patch, c.expected.suffix));
    }
}

// A dependency without a version gets 0.0.0. An id listed twice keeps both entries in the list,
// while the index by id holds the position of the first.
TEST(ModManifest, DependenciesRequiredFirstWithTheFirstIndexOfEachId) {
    json manifest = valid_manifest;
    manifest["optional_dependencies"] = {"*", "lib_a:2.0.0"};
    manifest["dependencies"] = {"lib_a", "lib_b:1.0.0", "."};
    const Parsed parsed = parse(manifest.dump());
    ASSERT_EQ(parsed.error, ModOpenError::Good) << parsed.detail;
    struct Expected {
        std::string id;
        std::string version;
        bool optional;
    };
    const std::vector<Expected> expected = {
        {"lib_a", "0.0.0", false}, {"lib_b", "1.0.0", false}, {".", "0.0.0", false},
        {"*", "0.0.0", true},      {"lib_a", "2.0.0", true},
    };
    const auto& dependencies = parsed.manifest.dependencies;
    // Must be fatal, as the loop below indexes both lists by the same counter.
    ASSERT_EQ(dependencies.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(dependencies[i].mod_id, expected[i].id) << i;
        EXPECT_EQ(dependencies[i].version.to_string(), expected[i].version) << i;
        EXPECT_EQ(dependencies[i].optional, expected[i].optional) << i;
    }
    // lib_a stands at 0 as required and at 4 as optional with version 2.0.0; the index keeps 0, so
    // a lookup finds the required entry.
    EXPECT_EQ(parsed.manifest.dependencies_by_id.at("lib_a"), 0u);
    EXPECT_EQ(parsed.manifest.dependencies_by_id.at("*"), 3u);
}

TEST(ModManifest, NativeLibrariesInByteOrderOfTheirNames) {
    const Parsed parsed = parse(with("native_libraries", R"({"gamma_lib": ["g"], "alpha_lib": ["a1", "a2"],
                                                             "Zeta": []})"));
    ASSERT_EQ(parsed.error, ModOpenError::Good) << parsed.detail;
    const auto& libraries = parsed.manifest.native_libraries;
    ASSERT_EQ(libraries.size(), 3u);
    // Upper case sorts before lower case in byte order ('Z' is 0x5A, 'a' is 0x61), so Zeta comes
    // first. A library may export nothing.
    EXPECT_EQ(libraries[0].name, "Zeta");
    EXPECT_TRUE(libraries[0].exports.empty());
    EXPECT_EQ(libraries[1].name, "alpha_lib");
    // Only the libraries are sorted; the exports within one keep the order of the file.
    EXPECT_EQ(libraries[1].exports, (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(libraries[2].name, "gamma_lib");
    EXPECT_EQ(libraries[2].exports, std::vector<std::string>{"g"});
}

// The system's JSON reader must take a byte-order mark and refuse comments
// anywhere, whatever its version.
TEST(ModManifest, AByteOrderMarkIsAcceptedAndCommentsAreRefused) {
    const std::string text = valid_manifest.dump();
    EXPECT_EQ(parse("\xEF\xBB\xBF" + text).error, ModOpenError::Good);
    // Plain white space may surround the value, unlike a second value or a comment.
    EXPECT_EQ(parse(" \n\t" + text + "\n").error, ModOpenError::Good);
    std::string inner = text;
    // Position 1 is just behind the opening brace, so this comment lies inside the object, while
    // the one below follows the complete value.
    inner.insert(1, "/* note */");
    EXPECT_EQ(parse(inner).error, ModOpenError::ManifestParseFailed);
    EXPECT_EQ(parse(text + "// end").error, ModOpenError::ManifestParseFailed);
}

// The cases accept a letter or underscore followed by letters, digits or underscores. "*" and "."
// pass only as whole ids: "**", ".." and "a.b" are refused. Letters outside ASCII are refused too,
// as the UTF-8 bytes at the end of the last case show.
TEST(ModManifest, ModIdRules) {
    struct Case {
        const char* id;
        bool valid;
    };
    const Case cases[] = {
        {"lib_a", true}, {"_x9", true}, {"Z", true}, {"*", true},  {".", true},
        {"", false},     {"1lib", false}, {"my-mod", false}, {"a.b", false}, {"**", false}, {"..", false},
        {"caf\xC3\xA9", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_mod_id(std::string{c.id}), c.valid) << c.id;
    }
}

} // namespace mod_manifest_test
