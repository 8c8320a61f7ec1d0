// Scene presets: the defaults every frame travels with, the read defaults of
// absent keys, the saved form and the round trip.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "prism/preset_scene.h"
#include "support/temp_folder.h"

namespace scene_preset_test {

using nlohmann::json;
using namespace Prism;

// Compares bit patterns, so a default that is off by one unit in the last place fails, and so does
// a negative zero in tonemapBlack. For example 0x3FC00000 has exponent 0 and fraction one half,
// which is 1.5, and 0x3EB33333 is the float nearest to 0.35.
TEST(ScenePreset, ConstructorDefaultsAreTheNearestFloats) {
    const PresetScene p;
    EXPECT_TRUE(p.enabled);
    EXPECT_TRUE(p.estimateAmbientLight);
    const struct {
        const char* field;
        float value;
        uint32_t bits;
    } floats[] = {
        {"ambientLightIntensity", p.ambientLightIntensity, 0x3CF5C28F},
        {"ambientBaseColor.x", p.ambientBaseColor.x, 0x3CF5C28F},
        {"ambientNoGIColor.z", p.ambientNoGIColor.z, 0x3CF5C28F},
        {"eyeLightDiffuseColor.y", p.eyeLightDiffuseColor.y, 0x3C03126F},
        {"eyeLightSpecularColor.x", p.eyeLightSpecularColor.x, 0x3B83126F},
        {"giDiffuseStrength", p.giDiffuseStrength, 0x3FC00000},
        {"giBackgroundStrength", p.giBackgroundStrength, 0x3F000000},
        {"tonemapExposure", p.tonemapExposure, 0x3EB33333},
        {"tonemapWhite", p.tonemapWhite, 0x3F866666},
        {"tonemapBlack", p.tonemapBlack, 0},
        {"minLuminance", p.minLuminance, 0x3E99999A},
        {"luminanceRange", p.luminanceRange, 0},
        {"lumaUpdateTime", p.lumaUpdateTime, 0x3F8CCCCD},
    };
    for (const auto& f : floats) EXPECT_EQ(std::bit_cast<uint32_t>(f.value), f.bits) << f.field;
    // The table looks at one component of each colour; these lines compare whole vectors.
    EXPECT_EQ(p.ambientBaseColor, p.ambientNoGIColor);
    EXPECT_EQ(p.eyeLightDiffuseColor, (float3{0.008f, 0.008f, 0.008f}));
    EXPECT_EQ(p.eyeLightSpecularColor, (float3{0.004f, 0.004f, 0.004f}));
}

TEST(ScenePreset, DefaultPresetSavesByteForByte) {
    test::TempFolder folder;
    PresetSceneLibrary library;
    library.presetMap["s"] = PresetScene();
    ASSERT_TRUE(library.save(folder / "s.json"));
    // Compared as text, so a change in key order, indentation or the way a float is printed fails
    // here even if the file still reads back the same.
    EXPECT_EQ(test::read_text(folder / "s.json"), test::read_text(INSPECT_TEST_DATA "/scene_default.json"));

    PresetSceneLibrary loaded;
    ASSERT_TRUE(loaded.load(folder / "s.json"));
    EXPECT_EQ(loaded.presetMap, library.presetMap);
}

// Reading does not leave absent keys at the constructor's values: enabled goes from true to false
// and tonemapExposure from 0.35 to 0. Expected therefore sets every field that the constructor
// test looks at.
TEST(ScenePreset, AbsentKeysTakeTheReadDefaults) {
    PresetScene p;
    ASSERT_TRUE(p.readJson(json::parse(R"({"name": "s"})")));
    PresetScene expected;
    expected.enabled = false;
    // This and the intensity below are the two that do not fall back to false or zero.
    expected.estimateAmbientLight = true;
    expected.ambientLightIntensity = 0.03f;
    expected.ambientBaseColor = expected.ambientNoGIColor = {};
    expected.eyeLightDiffuseColor = expected.eyeLightSpecularColor = {};
    expected.giDiffuseStrength = expected.giBackgroundStrength = 0;
    expected.tonemapExposure = expected.tonemapWhite = expected.tonemapBlack = 0;
    expected.minLuminance = expected.luminanceRange = expected.lumaUpdateTime = 0;
    EXPECT_EQ(p, expected);
}

TEST(ScenePreset, ValuesReadAsTheJsonLibraryConvertsThem) {
    PresetScene p;
    ASSERT_TRUE(p.readJson(json::parse(R"({"enabled": true, "ambientBaseColor": [1, 2, 3, 4],
        "ambientNoGIColor": [true, false, 0.5], "giDiffuseStrength": -7, "tonemapWhite": 100000,
        "lumaUpdateTime": 18446744073709551615})")));
    EXPECT_TRUE(p.enabled);
    EXPECT_EQ(p.ambientBaseColor, (float3{1, 2, 3})) << "extra elements ignored";
    EXPECT_EQ(p.ambientNoGIColor, (float3{1, 0, 0.5f}));
    EXPECT_EQ(p.giDiffuseStrength, -7.0f) << "never clamped";
    EXPECT_EQ(p.tonemapWhite, 100000.0f);
    // Neither side is exact. The nearest float to 2^64 - 1 is 2^64, and the literal rounds the
    // same way as the value read.
    EXPECT_EQ(p.lumaUpdateTime, 18446744073709551615.0f);

    // The conversion works one way only: a boolean is taken as a number, as in ambientNoGIColor
    // above, but the number 1 is refused for a boolean. readJson throws here; the library's read
    // turns such an exception into a false result and a message.
    for (const char* refused : {R"({"ambientBaseColor": [1, 2]})", R"({"ambientBaseColor": "red"})",
                                R"({"estimateAmbientLight": 1})", "[]"}) {
        EXPECT_THROW(p.readJson(json::parse(refused)), json::exception) << refused;
    }
}

float randomFloat(std::mt19937& rng) {
    // Limits of the type, all finite, because JSON has no infinity and one would be saved as null:
    // both zeros, the smallest subnormal, the lowest value and the smallest normal. 16777217 is
    // 2^24 + 1, which a float rounds to 16777216.
    static const float specials[] = {0.0f, -0.0f, 1e-45f, -3.4028235e38f, 1.17549435e-38f, 0.1f, 16777217.0f};
    if (rng() % 4 == 0) return specials[rng() % std::size(specials)];
    // Half of these values lie within a million of zero, the other half are scaled down to within
    // one, so both large and small magnitudes get printed.
    return std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng) * (rng() % 2 ? 1.0f : 1e-6f);
}

TEST(ScenePreset, RandomPresetsRoundTripThroughAFile) {
    test::TempFolder folder;
    // A fixed seed gives the same generator output on each run, though the values drawn through
    // the distribution may differ between standard libraries.
    std::mt19937 rng(0x5ce9e);
    PresetSceneLibrary library;
    for (int i = 0; i < 40; i++) {
        PresetScene& p = library.presetMap["scene " + std::to_string(i)];
        p.enabled = rng() % 2;
        p.estimateAmbientLight = rng() % 2;
        for (float3* c : {&p.ambientBaseColor, &p.ambientNoGIColor, &p.eyeLightDiffuseColor, &p.eyeLightSpecularColor}) {
            *c = {randomFloat(rng), randomFloat(rng), randomFloat(rng)};
        }
        for (float* f : {&p.ambientLightIntensity, &p.giDiffuseStrength, &p.giBackgroundStrength, &p.tonemapExposure,
                         &p.tonemapWhite, &p.tonemapBlack, &p.minLuminance, &p.luminanceRange, &p.lumaUpdateTime}) {
            *f = randomFloat(rng);
        }
    }
    ASSERT_TRUE(library.save(folder / "s.json"));
    PresetSceneLibrary loaded;
    ASSERT_TRUE(loaded.load(folder / "s.json"));
    // Holds only if each float is saved with enough digits to read back as the same value.
    EXPECT_EQ(loaded.presetMap, library.presetMap);
}

} // namespace scene_preset_test
