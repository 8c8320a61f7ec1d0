// The JSON form of draw-call presets: the current keys, the three older
// forms, the value conversions, the written form and the library file.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "prism/preset_drawcall.h"
#include "support/temp_folder.h"

namespace drawcall_preset_json_test {

using nlohmann::json;
using namespace Prism;

// 18446744073709551615 in decimal, as the JSON texts below spell it.
constexpr uint64_t ones64 = ~0ull;

struct ReadCase {
    const char* entry;
    std::function<void(PresetDrawCall&)> expect; // edits a disabled, all-zero preset
};

// Where an older key is present, the newer keys beside it are ignored. "combine" packs both words
// into 64 bits: 4294967298 is 1 * 2^32 + 2, so combineH is 1 and combineL is 2, and the two 7s
// next to it have no effect.
TEST(DrawCallPresetJson, ReadTable) {
    const ReadCase cases[] = {
        {R"({"name": "n"})", [](PresetDrawCall&) {}},
        {R"({"enabled": true, "materialPresetName": "m"})",
         [](PresetDrawCall& p) { p.enabled = true, p.materialPresetName = "m"; }},
        {R"({"key": {"tmemHashes": [5], "combineL": 1, "combineH": 2, "otherModeL": 3, "otherModeH": 4,
                     "geometryMode": 5},
             "mask": {"otherModeL": 6, "otherModeH": 7, "geometryMode": 8, "attribute": 18446744073709551615}})",
         [](PresetDrawCall& p) {
             p.key.tmemHashes[0] = 5;
             p.key.combineL = 1, p.key.combineH = 2, p.key.otherModeL = 3, p.key.otherModeH = 4;
             p.key.geometryMode = 5;
             // In member order: other mode L and H, geometry mode, attribute.
             p.mask = {6, 7, 8, ones64};
         }},
        {R"({"key": {"tmemHashes": [1, 2, 3, 4, 5, 6, 7, 8, 9]}})",
         [](PresetDrawCall& p) {
             // There are eight slots; the ninth value of the array is dropped without an error.
             for (uint64_t i = 0; i < 8; i++) p.key.tmemHashes[i] = i + 1;
         }},
        {R"({"filter": {"tmemHashes": [7], "enabledAttributes": 256}})",
         [](PresetDrawCall& p) {
             p.key.tmemHashes[0] = 7;
             // An older "filter" has no word masks, so these become all ones, and
             // enabledAttributes 256 becomes the attribute mask 0x100.
             p.mask = {~0u, ~0u, ~0u, 0x100};
         }},
        {R"({"filter": {"enabledAttributes": -1}})", [](PresetDrawCall& p) { p.mask = PresetDrawCallMask::allOnes(); }},
        {R"({"filter": {"combineL": 9}, "key": {"combineL": 1}, "mask": {"attribute": 128}})",
         [](PresetDrawCall& p) {
             p.key.combineL = 9;
             // The filter wins over both "key" and "mask". It names no enabledAttributes, so the
             // attribute mask is 0 and not the 128 from "mask".
             p.mask = {~0u, ~0u, ~0u, 0};
         }},
        {R"({"key": {"textureHashes": null, "tmemHashes": [1, 2]}})",
         [](PresetDrawCall& p) {
             // The mere presence of "textureHashes", even as null, sets all eight slots to all
             // ones and hides the "tmemHashes" beside it.
             for (uint64_t& h : p.key.tmemHashes) h = ones64;
         }},
        {R"({"key": {"combine": 4294967298, "combineL": 7, "combineH": 7}})",
         [](PresetDrawCall& p) { p.key.combineL = 2, p.key.combineH = 1; }},
        {R"({"key": {"combineL": true, "combineH": false, "otherModeL": 4294967297, "otherModeH": -1,
                     "geometryMode": 12.9}})",
         [](PresetDrawCall& p) {
             // Conversions to 32 bits: true becomes 1, 4294967297 loses its upper half and leaves
             // 1, and -1 wraps to all ones.
             p.key.combineL = 1, p.key.otherModeL = 1, p.key.otherModeH = ~0u;
             p.key.geometryMode = 12;
         }},
        {R"({"key": {"tmemHashes": [-1, 2.5]}, "mask": {"attribute": -2.5}})",
         [](PresetDrawCall& p) {
             p.key.tmemHashes[0] = ones64, p.key.tmemHashes[1] = 2;
             // -2.5 is cut to -2 and then wraps to 2^64 - 2.
             p.mask.attribute = ones64 - 1;
         }},
    };
    for (const ReadCase& c : cases) {
        PresetDrawCall read;
        read.key.combineL = 0xDEAD; // nothing of an earlier value survives
        ASSERT_TRUE(read.readJson(json::parse(c.entry))) << c.entry;
        PresetDrawCall expected;
        // A new preset is enabled, but an entry that does not say so reads as disabled.
        expected.enabled = false;
        c.expect(expected);
        EXPECT_EQ(read, expected) << c.entry;
    }
}

TEST(DrawCallPresetJson, WrongTypesRaiseTheLibrarysErrors) {
    // In the JSON library 302 reports a value of the wrong type and 306 a lookup by key in
    // something that is not an object. A boolean is refused for the 64-bit fields here, although
    // the 32-bit words in the table above accept one.
    const std::pair<const char*, int> cases[] = {
        {R"({"mask": {"attribute": true}})", 302},
        {R"({"key": {"tmemHashes": [true]}})", 302},
        {R"({"key": {"tmemHashes": 7}})", 302},
        {R"({"key": {"combine": "1"}})", 302},
        {R"({"materialPresetName": 1})", 302},
        {R"({"key": []})", 306},
        {R"({"filter": 3})", 306},
        {"[]", 306},
    };
    for (const auto& [entry, id] : cases) {
        PresetDrawCall preset;
        try {
            preset.readJson(json::parse(entry));
            // Reached only when the entry was read without an exception.
            ADD_FAILURE() << entry << " was read";
        } catch (const json::type_error& e) {
            EXPECT_EQ(e.id, id) << entry << ": " << e.what();
        }
    }
}

TEST(DrawCallPresetJson, WrittenEntriesKeepTheKeyOrderAndReadBack) {
    PresetDrawCall preset;
    preset.key.tmemHashes[0] = ones64;
    // Slot 1 stays zero, so the written array has to keep empty slots in place:
    // 18446744073709551615, 0, 3.
    preset.key.tmemHashes[2] = 3;
    preset.key.combineL = 0xFFFFFFFF;
    preset.key.geometryMode = 4;
    preset.mask = {1, 2, 3, ones64};
    preset.materialPresetName = "metal";
    PresetDrawCallLibrary library;
    library.presetMap["p"] = preset;

    json document;
    ASSERT_TRUE(library.toJson(document));
    // The library sorts object keys by name, so combineH comes before combineL and "name", taken
    // from the map key, comes last. The largest hash has to appear unsigned, not as -1.
    EXPECT_EQ(document.dump(),
              R"({"presets":[{"enabled":true,"key":{"combineH":0,"combineL":4294967295,"geometryMode":4,)"
              R"("otherModeH":0,"otherModeL":0,"tmemHashes":[18446744073709551615,0,3,0,0,0,0,0]},)"
              R"("mask":{"attribute":18446744073709551615,"geometryMode":3,"otherModeH":2,"otherModeL":1},)"
              R"("materialPresetName":"metal","name":"p"}]})");

    PresetDrawCallLibrary reread;
    ASSERT_TRUE(reread.fromJson(document));
    EXPECT_EQ(reread.presetMap, library.presetMap);
}

TEST(DrawCallPresetJson, LibraryFilesLoadWholeOrNotAtAll) {
    test::TempFolder folder;
    PresetDrawCallLibrary library;
    library.presetMap["a"].materialPresetName = "x";
    library.presetMap["b"].mask.attribute = 0x800;
    ASSERT_TRUE(library.save(folder / "calls.json"));
    PresetDrawCallLibrary loaded;
    ASSERT_TRUE(loaded.load(folder / "calls.json"));
    EXPECT_EQ(loaded.presetMap, library.presetMap);

    // A bad entry after a good one: nothing of the document is taken and no
    // exception leaves the library.
    testing::internal::CaptureStderr();
    // Entry "c" is valid, but the boolean in "d" raises a type error. "c" must not reach the
    // library either, so entries may be taken over only once all of them have been read.
    std::istringstream bad(R"({"presets": [{"name": "c"}, {"name": "d", "mask": {"attribute": true}}]})");
    EXPECT_FALSE(loaded.read(bad));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("JSON parsing error"), std::string::npos);
    EXPECT_EQ(loaded.presetMap, library.presetMap);
}

} // namespace drawcall_preset_json_test
