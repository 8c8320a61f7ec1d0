// A seeded mutation run over the preset library readers: scene, material and
// draw-call documents, each mutated a few thousand times and read through fuzz_one.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "preset_fuzz_one.h"
#include "prism/preset_drawcall.h"
#include "prism/preset_material.h"
#include "prism/preset_scene.h"
#include "support/mutator.h"

namespace {

using namespace Prism;

// One document for each library kind, and both shapes of "presets": arrays for scenes and draw
// calls, an object for materials. They already sit near the edges, so that small mutations cross
// them: 3e38 just fits a float, 4294967295 is the largest 32-bit unsigned value and 4294967298
// lies beyond it, 18446744073709551615 is the largest 64-bit one. The scene document also has an
// empty-named and a nameless entry.
const char* const seeds[] = {
    R"({"presets": [{"name": "a", "enabled": true, "estimateAmbientLight": false, "ambientLightIntensity": 0.5,
      "ambientBaseColor": [0.1, 0.2, 0.3], "ambientNoGIColor": [1, 2, 3, 4], "eyeLightDiffuseColor": [0, 0, 0],
      "eyeLightSpecularColor": [true, 1e-3, -2], "giDiffuseStrength": 1.5, "tonemapExposure": 0.35,
      "tonemapWhite": 1.05, "lumaUpdateTime": 1.1, "description": {"specularExponent": 4}},
     {"name": "B", "minLuminance": 3e38}, {"name": ""}, {"tonemapBlack": 1}]})",
    R"({"presets": {"k": {"name": "m", "enabled": false, "interpolationEnabled": false, "lightPresetName": "lamps",
      "lightScale": 2, "lightPrimColorTint": 0.5, "lightEnvAlphaAttenuation": 1,
      "description": {"enabledAttributes": 4294967295, "specularColor": [1, 0.5, 0.25], "selfLight": [0, 0, 1],
        "diffuseColorMix": [0, 0, 0, 1], "lightGroupMaskBits": -1, "depthDecalBias": 0.02, "uvDetailScale": 2}},
     "l": {"name": "n", "description": {}}, "x": {"name": "o", "lightScale": 3}}})",
    R"({"presets": [{"name": "c", "enabled": true, "materialPresetName": "m",
      "key": {"tmemHashes": [1, 18446744073709551615, 0, 4], "combineL": 1, "combineH": true, "otherModeL": -1,
        "otherModeH": 2.5, "geometryMode": 4},
      "mask": {"otherModeL": 1, "otherModeH": 2, "geometryMode": 3, "attribute": 2944}},
     {"name": "d", "filter": {"textureHashes": [], "combine": 4294967298, "enabledAttributes": -1}},
     {"name": "e", "key": {"tmemHashes": [1, 2, 3, 4, 5, 6, 7, 8, 9]}}]})",
};

// Fragments handed to the mutator, picked for the limits of the readers. 1e39 parses as a double
// but is too large for a float, 1e999 is too large for a double as well, and 18446744073709551616
// is one past the largest 64-bit unsigned integer. The lone \xC3 begins a UTF-8 sequence that
// nothing completes.
const std::vector<std::string> tokens = {"{", "}", "[", "]", ",", ":", "\"", "null", "true", "false", "0", "-1",
                                         "1e39", "1e999", "2.5e10", "18446744073709551616", "\"name\":", "\"\"",
                                         "\"presets\":", "\"description\":", "{}", "[1, 2]", "\"\\u0000\"", "\xC3",
                                         "\"enabled\":", "\"specularColor\":", "/*c*/",
                                         "\"key\":", "\"mask\":", "\"filter\":", "\"tmemHashes\":", "[1, 2.5, -1]",
                                         "\"attribute\":", "\"combine\":"};

// Whole members, put right after an opening brace where they stay well formed.
const std::vector<std::string> members = {"\"name\": \"z\", ", "\"tonemapWhite\": 1e39, ", "\"lightScale\": -1e39, ",
                                          "\"selfLight\": [1, 1e39, 0], ", "\"enabledAttributes\": -2.5, ",
                                          "\"presets\": 1, ", "\"description\": null, ", "\"name\": \"\", ",
                                          "\"lightGroupMaskBits\": 1e300, ", "\"specularColor\": [1, 2], ",
                                          "\"textureHashes\": 0, ", "\"attribute\": true, ", "\"combine\": 1e30, ",
                                          "\"enabledAttributes\": 1e20, ", "\"tmemHashes\": {}, "};

// Half of the results get a whole member on top of the mutator's own edits, so that bad values
// reach the preset readers and do not just fail in the parser. The position kept is the one after
// the brace, and each member ends in a comma: {"a": 1} becomes {"name": "z", "a": 1}. An empty {}
// is left with a trailing comma, which is not JSON.
std::string mutate(test::Mutator& mutator, const std::string& seed) {
    std::string s = mutator.mutate(seed, tokens);
    if (mutator.below(2) == 0) {
        std::vector<size_t> braces;
        for (size_t i = 0; i < s.size(); i++) {
            if (s[i] == '{') braces.push_back(i + 1);
        }
        // A mutation can remove every brace; below would then be asked for an index into an empty
        // list.
        if (!braces.empty()) s.insert(braces[mutator.below(braces.size())], members[mutator.below(members.size())]);
    }
    return s;
}

// Starts from an empty library, unlike the check in presetLibraryFuzzOne, so a non-empty map means
// that this text gave at least one preset. A document such as null is accepted but does not count.
template <typename Library>
bool takesSomething(const std::string& text) {
    Library library;
    std::istringstream stream(text);
    return library.read(stream) && !library.presetMap.empty();
}

TEST(PresetLibraryFuzz, MutatedDocumentsReadWholeOrNotAtAll) {
    test::Mutator mutator(0x9e5e7);
    constexpr int runs = 6000;
    int scenes = 0, materials = 0, drawCalls = 0;
    // Refused inputs print a message each, and there are thousands of them.
    testing::internal::CaptureStderr();
    for (const char* seed : seeds) {
        presetLibraryFuzzOne(reinterpret_cast<const uint8_t*>(seed), std::strlen(seed));
    }
    // The five bytes that an empty library saves, read here as an input of their own.
    presetLibraryFuzzOne(reinterpret_cast<const uint8_t*>("null\n"), 5);
    for (int run = 0; run < runs; run++) {
        const std::string input = mutate(mutator, seeds[mutator.below(std::size(seeds))]);
        presetLibraryFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        // Each input is tried on all three libraries, whichever seed it came from; the bool adds 0
        // or 1.
        scenes += takesSomething<PresetSceneLibrary>(input);
        materials += takesSomething<PresetMaterialLibrary>(input);
        drawCalls += takesSomething<PresetDrawCallLibrary>(input);
    }
    // Ends the capture and drops the text. GoogleTest allows one capture of standard error at a
    // time, so leaving it open would break the next test that captures.
    testing::internal::GetCapturedStderr();
    // The run only means something when a good share of the inputs get
    // through to the presets, and a good share are refused.
    EXPECT_GT(scenes, runs / 20);
    // With 6000 runs the limits are 300 and 5400, both exclusive, so each count has to lie between
    // 301 and 5399.
    EXPECT_LT(scenes, runs * 9 / 10);
    EXPECT_GT(materials, runs / 20);
    EXPECT_LT(materials, runs * 9 / 10);
    EXPECT_GT(drawCalls, runs / 20);
    EXPECT_LT(drawCalls, runs * 9 / 10);
}

} // namespace
