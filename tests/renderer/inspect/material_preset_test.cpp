// Material presets: the GPU record's layout, the JSON form with its read
// defaults and conversions, the saved form and the round trip.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>

#include <nlohmann/json.hpp>

#include "prism/preset_material.h"
#include "support/temp_folder.h"

namespace material_preset_test {

using nlohmann::json;
using namespace Prism;

// The raster shaders read the record at these offsets.
static_assert(sizeof(MaterialDescription) == 108);
static_assert(offsetof(MaterialDescription, rspLightDiffuseMix) == 0);
static_assert(offsetof(MaterialDescription, reserved) == 4);
static_assert(offsetof(MaterialDescription, ignoreNormalFactor) == 8);
static_assert(offsetof(MaterialDescription, uvDetailScale) == 12);
static_assert(offsetof(MaterialDescription, reflectionFactor) == 16);
static_assert(offsetof(MaterialDescription, reflectionFresnelFactor) == 20);
static_assert(offsetof(MaterialDescription, roughnessFactor) == 24);
static_assert(offsetof(MaterialDescription, refractionFactor) == 28);
static_assert(offsetof(MaterialDescription, shadowCatcherFactor) == 32);
static_assert(offsetof(MaterialDescription, specularColor) == 36);
static_assert(offsetof(MaterialDescription, specularExponent) == 48);
static_assert(offsetof(MaterialDescription, solidAlphaMultiplier) == 52);
static_assert(offsetof(MaterialDescription, shadowAlphaMultiplier) == 56);
static_assert(offsetof(MaterialDescription, depthOrderBias) == 60);
static_assert(offsetof(MaterialDescription, depthDecalBias) == 64);
static_assert(offsetof(MaterialDescription, shadowRayBias) == 68);
static_assert(offsetof(MaterialDescription, selfLight) == 72);
static_assert(offsetof(MaterialDescription, lightGroupMaskBits) == 84);
static_assert(offsetof(MaterialDescription, diffuseColorMix) == 88);
static_assert(offsetof(MaterialDescription, enabledAttributes) == 104);

TEST(MaterialPreset, DefaultPresetSavesByteForByteAndReadsBackEqual) {
    test::TempFolder folder;
    PresetMaterialLibrary library;
    library.presetMap["m"] = PresetMaterial();
    ASSERT_TRUE(library.save(folder / "m.json"));
    EXPECT_EQ(test::read_text(folder / "m.json"), test::read_text(INSPECT_TEST_DATA "/material_default.json"));

    // Every key is present, so no read default applies.
    PresetMaterialLibrary loaded;
    ASSERT_TRUE(loaded.load(folder / "m.json"));
    EXPECT_EQ(loaded.presetMap, library.presetMap);
}

TEST(MaterialPreset, EntriesWithoutADescriptionAreSkipped) {
    PresetMaterialLibrary library;
    library.presetMap["m"] = PresetMaterial();
    library.presetMap["m"].lightScale = 3;
    const auto before = library.presetMap;
    EXPECT_TRUE(library.fromJson(json::parse(
        R"({"presets": [{"name": "m", "enabled": true, "lightScale": 2}, {"name": "n", "lightScale": 2}]})")));
    EXPECT_EQ(library.presetMap, before);
}

TEST(MaterialPreset, AbsentKeysTakeTheReadDefaults) {
    PresetMaterial p;
    p.description.reserved = 0xDEAD;
    ASSERT_TRUE(p.readJson(json::parse(R"({"description": {}})")));
    PresetMaterial expected;
    expected.enabled = false;
    expected.description.specularColor = {1, 1, 1};
    expected.description.specularExponent = 1;
    expected.description.solidAlphaMultiplier = 1;
    expected.description.shadowAlphaMultiplier = 1;
    EXPECT_EQ(p, expected) << "lights: no preset, scale 1, interpolation on; reserved word 0";

    // A freshly made preset has every description value 0 instead.
    EXPECT_EQ(PresetMaterial().description, MaterialDescription());
    EXPECT_EQ(MaterialDescription().specularColor, (float3{0, 0, 0}));
}

TEST(MaterialPreset, NumbersConvertToTheFieldTypes) {
    struct Case {
        const char* value;
        uint32_t enabledAttributes;
    };
    const Case cases[] = {
        {"-1", 0xFFFFFFFF},  {"4294967297", 1}, {"3.9", 3},     {"-1.5", 0xFFFFFFFF},
        {"true", 1},         {"false", 0},      {"1e20", 1661992960}, {"-3e10", 64771072},
        {"18446744073709551615", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        MaterialDescription d;
        fromJsonMaterialDescription(json::parse(std::string(R"({"enabledAttributes": )") + c.value + "}"), d);
        EXPECT_EQ(d.enabledAttributes, c.enabledAttributes) << c.value;
    }
    MaterialDescription d;
    fromJsonMaterialDescription(json::parse(R"({"roughnessFactor": true, "lightGroupMaskBits": 2.5e10, "diffuseColorMix": [1, 2, 3, 4, 5]})"), d);
    EXPECT_EQ(d.roughnessFactor, 1.0f);
    EXPECT_EQ(d.lightGroupMaskBits, 3525163520u);
    EXPECT_EQ(d.diffuseColorMix, (std::array<float, 4>{1, 2, 3, 4}));
}

TEST(MaterialPreset, WrongValueTypesRaiseTheJsonLibrarysErrors) {
    struct Case {
        const char* entry;
        const char* error;
    };
    const Case cases[] = {
        {R"({"description": "x"})", "[json.exception.type_error.306] cannot use value() with string"},
        {R"({"description": null})", "[json.exception.type_error.306] cannot use value() with null"},
        {R"({"description": {"uvDetailScale": "1"}})", "[json.exception.type_error.302] type must be number, but is string"},
        {R"({"description": {"enabledAttributes": null}})", "[json.exception.type_error.302] type must be number, but is null"},
        {R"({"description": {"specularColor": [1, 1]}})", "[json.exception.out_of_range.401] array index 2 is out of range"},
        {R"({"description": {"diffuseColorMix": [1, 1, 1]}})", "[json.exception.out_of_range.401] array index 3 is out of range"},
        {R"({"description": {}, "lightPresetName": 5})", "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"description": {}, "interpolationEnabled": null})", "[json.exception.type_error.302] type must be boolean, but is null"},
        {R"({"description": {}, "lightScale": 1e300})", "[json.exception.out_of_range.406] number overflow reading \"lightScale\""},
    };
    for (const Case& c : cases) {
        PresetMaterial p;
        try {
            p.readJson(json::parse(c.entry));
            ADD_FAILURE() << c.entry << " was read";
        } catch (const json::exception& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.error)) << e.what();
        }
    }
}

TEST(MaterialPreset, RandomPresetsRoundTripThroughAFile) {
    test::TempFolder folder;
    std::mt19937 rng(0x3a7e);
    auto number = [&rng] {
        return rng() % 5 == 0 ? 0.0f : std::uniform_real_distribution<float>(-1e4f, 1e4f)(rng) * (rng() % 2 ? 1.0f : 1e-5f);
    };
    PresetMaterialLibrary library;
    for (int i = 0; i < 40; i++) {
        PresetMaterial& p = library.presetMap[std::string(1, char('A' + i % 26)) + std::to_string(i)];
        MaterialDescription& d = p.description;
        for (float* f : {&d.rspLightDiffuseMix, &d.ignoreNormalFactor, &d.uvDetailScale, &d.reflectionFactor,
                         &d.reflectionFresnelFactor, &d.roughnessFactor, &d.refractionFactor, &d.shadowCatcherFactor,
                         &d.specularColor.x, &d.specularColor.y, &d.specularColor.z, &d.specularExponent,
                         &d.solidAlphaMultiplier, &d.shadowAlphaMultiplier, &d.depthOrderBias, &d.depthDecalBias,
                         &d.shadowRayBias, &d.selfLight.x, &d.selfLight.y, &d.selfLight.z, &d.diffuseColorMix[0],
                         &d.diffuseColorMix[1], &d.diffuseColorMix[2], &d.diffuseColorMix[3], &p.lightPrimColorTint,
                         &p.lightPrimAlphaAttenuation, &p.lightEnvColorTint, &p.lightEnvAlphaAttenuation, &p.lightScale}) {
            *f = number();
        }
        d.lightGroupMaskBits = static_cast<uint32_t>(rng());
        d.enabledAttributes = static_cast<uint32_t>(rng());
        p.enabled = rng() % 2;
        p.interpolationEnabled = rng() % 2;
        p.lightPresetName = rng() % 3 ? "light \"" + std::to_string(rng() % 100) + "\"\n" : "";
    }
    ASSERT_TRUE(library.save(folder / "m.json"));
    PresetMaterialLibrary loaded;
    ASSERT_TRUE(loaded.load(folder / "m.json"));
    EXPECT_EQ(loaded.presetMap, library.presetMap);

    // The reserved word never reaches the file.
    const json saved = json::parse(test::read_text(folder / "m.json"));
    ASSERT_EQ(saved["presets"].size(), 40u);
    for (const json& entry : saved["presets"]) {
        EXPECT_EQ(entry["description"].size(), 19u);
    }
}

} // namespace material_preset_test
