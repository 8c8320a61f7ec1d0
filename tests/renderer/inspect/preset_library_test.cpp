// The library file shared by every preset kind: which entries a document
// gives, what a refused document or a failed save leaves behind, and the
// messages on standard error.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "prism/preset_material.h"
#include "prism/preset_scene.h"
#include "scene_presets.h"
#include "support/temp_folder.h"

namespace preset_library_test {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace Prism;
using test::sceneWithExposure;

// Reads the text into the library; what went to standard error comes back.
template <typename Library>
std::string readText(Library& library, const std::string& text, bool& result) {
    std::istringstream stream(text);
    testing::internal::CaptureStderr();
    // The outcome goes out by reference because the return value is the captured text. Nothing may
    // leave the function before the capture is closed in the next line.
    result = library.read(stream);
    return testing::internal::GetCapturedStderr();
}

// Returns the names in the order of the saved array, so a test can check the order as well. The
// file must come from a library with at least one preset: an empty one saves null, and looking up
// "presets" in that throws.
std::vector<std::string> savedNames(const fs::path& file) {
    std::vector<std::string> names;
    const json document = json::parse(test::read_text(file));
    for (const json& entry : document["presets"]) names.push_back(entry["name"]);
    return names;
}

TEST(PresetLibraryDocument, EntriesComeFromEveryShapeOfPresets) {
    struct Case {
        const char* document;
        std::vector<std::pair<std::string, float>> presets; // name, exposure
    };
    // A preset without tonemapExposure is expected at 0, the value for an absent key, and not at
    // the 0.35 a constructed PresetScene holds. The pairs are listed in the order in which the map
    // is walked, by name, not in document order.
    const Case cases[] = {
        {R"({"presets": [{"name": "a", "tonemapExposure": 1}, {"name": "b", "tonemapExposure": 2}]})", {{"a", 1}, {"b", 2}}},
        // An object's values are the entries, in key order; the keys are not names.
        {R"({"presets": {"z": {"name": "b", "tonemapExposure": 2}, "y": {"name": "a"}}})", {{"a", 0}, {"b", 2}}},
        {R"({"presets": null})", {}},
        {R"({"other": [{"name": "a"}]})", {}},
        {"null", {}},
        // Nameless and empty-named entries are skipped, whatever else they hold.
        {R"({"presets": [{"tonemapExposure": 1}, {"name": "", "tonemapExposure": 2}, {"name": "c"}]})", {{"c", 0}}},
        // Within one document the last entry of a name wins.
        {R"({"presets": [{"name": "a", "tonemapExposure": 1}, {"name": "a", "tonemapExposure": 3}]})", {{"a", 3}}},
        // What follows the document is not read.
        {R"({"presets": [{"name": "a", "tonemapExposure": 4}]} trailing text)", {{"a", 4}}},
    };
    for (const Case& c : cases) {
        PresetSceneLibrary library;
        bool result = false;
        // An accepted document prints nothing, even when some of its entries were skipped.
        EXPECT_EQ(readText(library, c.document, result), "") << c.document;
        EXPECT_TRUE(result) << c.document;
        std::vector<std::pair<std::string, float>> got;
        for (const auto& [name, preset] : library.presetMap) got.emplace_back(name, preset.tonemapExposure);
        EXPECT_EQ(got, c.presets) << c.document;
    }
}

TEST(PresetLibraryDocument, RefusedDocumentsLeaveTheLibraryAsItWas) {
    struct Case {
        const char* document;
        const char* error; // the JSON library's text
    };
    // The first two fail in the parser, the others while the parsed values are being read. The
    // error is searched for as a part of the message, so the first case can leave the column open
    // and the last can leave out the exception's number. Two elements for ambientBaseColor fail at
    // index 2 because the third component is asked for there.
    const Case cases[] = {
        {R"({"presets": [{"name": "a"})", "[json.exception.parse_error.101] parse error at line 1, column "},
        {"", "[json.exception.parse_error.101] parse error at line 1, column 1"},
        {"[]", "[json.exception.type_error.305] cannot use operator[] with a string argument with array"},
        {R"({"presets": 5})", "[json.exception.type_error.305] cannot use operator[] with a string argument with number"},
        {R"({"presets": [[]]})", "[json.exception.type_error.305] cannot use operator[] with a string argument with array"},
        {R"({"presets": [{"name": 7}]})", "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"presets": [{"name": null}]})", "[json.exception.type_error.302] type must be string, but is null"},
        // A good entry before the fault is not kept either.
        {R"({"presets": [{"name": "keep", "tonemapExposure": 5}, {"name": "b", "ambientBaseColor": [1, 2]}]})",
         "[json.exception.out_of_range.401] array index 2 is out of range"},
        {R"({"presets": [{"name": "b", "enabled": "yes"}]})", "[json.exception.type_error.302] type must be boolean, but is string"},
        {R"({"presets": [{"name": "b", "giDiffuseStrength": null}]})", "[json.exception.type_error.302] type must be number, but is null"},
        // A value a float cannot hold would be saved as null and never read back.
        {R"({"presets": [{"name": "b", "tonemapWhite": 1e39}]})", "[json.exception.out_of_range.406] number overflow reading \"tonemapWhite\""},
        {R"({"presets": [{"name": "b", "eyeLightDiffuseColor": [0, -1e39, 0]}]})", "number overflow reading \"eyeLightDiffuseColor\""},
    };
    for (const Case& c : cases) {
        PresetSceneLibrary library;
        // The name matches the good entry in one of the cases. If entries were stored as they are
        // read, that case would turn the exposure from 9 into 5 before the second entry fails.
        library.presetMap["keep"] = sceneWithExposure(9);
        const auto before = library.presetMap;
        // Starts as the opposite of what is expected, so the check depends on the value read
        // returns.
        bool result = true;
        const std::string error = readText(library, c.document, result);
        EXPECT_FALSE(result) << c.document;
        // The same prefix stands before parser errors and before type and range errors.
        EXPECT_TRUE(error.starts_with("JSON parsing error: ")) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(error.ends_with("\n")) << error;
        EXPECT_EQ(library.presetMap, before) << c.document;
    }
}

TEST(PresetLibraryDocument, WritingAppendsToTheDocumentItIsGiven) {
    PresetSceneLibrary library;
    json document;
    // Success with nothing written: the document stays null, which is why an empty library saves
    // as null.
    EXPECT_TRUE(library.toJson(document));
    EXPECT_TRUE(document.is_null()) << "an empty library adds nothing";

    library.presetMap["a"] = PresetScene();
    // The element already there is not a preset, and it stays untouched at index 0; the new entry
    // goes to index 1. Members beside "presets" are kept too.
    document = json::parse(R"({"presets": [1], "other": 2})");
    EXPECT_TRUE(library.toJson(document));
    EXPECT_EQ(document["presets"].size(), 2u);
    EXPECT_EQ(document["presets"][1]["name"], "a");
    EXPECT_EQ(document["other"], 2);

    // Only null or an object can take the presets, and an existing "presets" has to be an array.
    // The second check in the loop shows that a refusal leaves no half-written document.
    for (const char* refused : {R"({"presets": {}})", "[]", "3"}) {
        document = json::parse(refused);
        EXPECT_FALSE(library.toJson(document)) << refused;
        EXPECT_EQ(document, json::parse(refused));
    }
}

TEST(PresetLibraryFile, NamesAreSavedInByteOrder) {
    test::TempFolder folder;
    PresetSceneLibrary library;
    // Added out of order on purpose. By bytes, B (0x42) comes before a (0x61), a before the longer
    // aa, and aa before a\x7F because 0x61 is less than 0x7F. The name starting with 0xC3 comes
    // last only if bytes compare as unsigned; as a signed char it would be negative and come
    // first.
    for (const char* name : {"aa", "a", "B", "\xC3\xA9", "a\x7F"}) library.presetMap[name] = PresetScene();
    ASSERT_TRUE(library.save(folder / "s.json"));
    EXPECT_EQ(savedNames(folder / "s.json"), (std::vector<std::string>{"B", "a", "aa", "a\x7F", "\xC3\xA9"}));
}

TEST(PresetLibraryFile, EmptyLibrarySavesAsNullAndReadsBack) {
    test::TempFolder folder;
    ASSERT_TRUE(PresetMaterialLibrary().save(folder / "m.json"));
    EXPECT_EQ(test::read_text(folder / "m.json"), "null\n");

    PresetMaterialLibrary library;
    library.presetMap["kept"] = PresetMaterial();
    // Reading null succeeds and adds nothing. Loading does not clear the library first, so the
    // preset it held remains.
    EXPECT_TRUE(library.load(folder / "m.json"));
    EXPECT_EQ(library.presetMap.size(), 1u);
}

TEST(PresetLibraryFile, LoadingAddsAndReplacesByName) {
    test::TempFolder folder;
    PresetSceneLibrary file;
    file.presetMap["x"] = sceneWithExposure(2);
    file.presetMap["new"] = sceneWithExposure(3);
    ASSERT_TRUE(file.save(folder / "s.json"));

    PresetSceneLibrary library;
    library.presetMap["keep"] = sceneWithExposure(1);
    library.presetMap["x"] = sceneWithExposure(5);
    // A second field is changed besides the exposure, so a load that merged only some fields into
    // the old preset would fail the comparison below.
    library.presetMap["x"].enabled = false;
    ASSERT_TRUE(library.load(folder / "s.json"));
    ASSERT_EQ(library.presetMap.size(), 3u);
    EXPECT_EQ(library.presetMap["keep"], sceneWithExposure(1));
    EXPECT_EQ(library.presetMap["x"], sceneWithExposure(2)) << "replaced whole, enabled included";
    EXPECT_EQ(library.presetMap["new"], sceneWithExposure(3));
}

TEST(PresetLibraryFile, FileErrorsAreReportedAndChangeNothing) {
    test::TempFolder folder;
    PresetSceneLibrary library;
    library.presetMap["keep"] = sceneWithExposure(1);
    const auto before = library.presetMap;

    // The second path is a folder. On some systems a folder can be opened for reading and fails
    // only at the first read, yet the same message is expected for both.
    for (const fs::path& unreadable : {folder / "missing.json", folder.path()}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(library.load(unreadable));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open file at " + unreadable.string() + ".\n");
        EXPECT_EQ(library.presetMap, before);
    }

    // The first entry is good and has the name of the preset held, so storing it before the second
    // one fails would change the exposure from 1 to 7.
    test::write_text(folder / "broken.json", R"({"presets": [{"name": "keep", "tonemapExposure": 7}, {"name": 1}]})");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(library.load(folder / "broken.json"));
    EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with("JSON parsing error: "));
    EXPECT_EQ(library.presetMap, before);

    // The parent folder does not exist; save has to report that and must not create it.
    const fs::path unwritable = folder / "no such folder" / "s.json";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(library.save(unwritable));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to save file to " + unwritable.string() + ".\n");
    EXPECT_FALSE(fs::exists(unwritable.parent_path()));
}

TEST(PresetLibraryFile, FailedSavesLeaveThePreviousFileByteForByte) {
    test::TempFolder folder;
    const fs::path file = folder / "s.json";
    PresetSceneLibrary library;
    library.presetMap["a"] = PresetScene();
    ASSERT_TRUE(library.save(file));
    const std::string previous = test::read_text(file);

    // A name cut inside a UTF-8 sequence cannot be written as JSON.
    library.presetMap["\xC3"] = PresetScene();
    testing::internal::CaptureStderr();
    // Here the name fails while the JSON text is made, which has its own message; a file that
    // cannot be made gives "Unable to save file" instead.
    EXPECT_FALSE(library.save(file));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error when saving file to " + file.string() + ".\n");
    EXPECT_EQ(test::read_text(file), previous);
    // Without this the next save would fail on the name again and not on the blocked temporary
    // file.
    library.presetMap.erase("\xC3");

    // The temporary file cannot be made.
    fs::create_directory(folder / "s.json.new");
    // The library now differs from the file, so a save that went through after all would show in
    // the comparison with the previous text.
    library.presetMap["b"] = PresetScene();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(library.save(file));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to save file to " + file.string() + ".\n");
    EXPECT_EQ(test::read_text(file), previous);

    // With the folder gone the same library saves, which shows that the failures left nothing
    // behind in it. The temporary file must not remain after a good save.
    fs::remove(folder / "s.json.new");
    EXPECT_TRUE(library.save(file));
    EXPECT_EQ(savedNames(file), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(fs::exists(folder / "s.json.new"));
}

} // namespace preset_library_test
