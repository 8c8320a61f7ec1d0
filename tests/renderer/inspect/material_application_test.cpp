// Applying matched material presets to a draw call: which fields each bit
// overrides, the interpolation flag, and the lights a preset adds.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "prism/material_application.h"

namespace material_application_test {

using namespace Prism;

// A record whose every field differs from the preset's below.
MaterialDescription drawCallMaterial() {
    // Fields not set here keep the record's defaults. Bit tests need each one to differ from the
    // preset's value, or a missing override would go unnoticed.
    MaterialDescription d;
    d.rspLightDiffuseMix = 0.25f;
    d.uvDetailScale = 1;
    d.reflectionFresnelFactor = 1;
    d.specularColor = {0.5f, 0.5f, 0.5f};
    d.specularExponent = 5;
    d.solidAlphaMultiplier = d.shadowAlphaMultiplier = 1;
    d.shadowRayBias = 1;
    d.lightGroupMaskBits = 0xFFFFFFFF;
    return d;
}

PresetMaterial presetWith(uint32_t bits) {
    PresetMaterial p;
    MaterialDescription& d = p.description;
    float next = 10;
    // Gives the 24 floats the values 10 to 33 in this order, so a value copied from the wrong
    // field shows up. A new float field has to be added to this list, or it keeps its default and
    // tests nothing.
    for (float* f : {&d.rspLightDiffuseMix, &d.ignoreNormalFactor, &d.uvDetailScale, &d.reflectionFactor,
                     &d.reflectionFresnelFactor, &d.roughnessFactor, &d.refractionFactor, &d.shadowCatcherFactor,
                     &d.specularColor.x, &d.specularColor.y, &d.specularColor.z, &d.specularExponent,
                     &d.solidAlphaMultiplier, &d.shadowAlphaMultiplier, &d.depthOrderBias, &d.depthDecalBias,
                     &d.shadowRayBias, &d.selfLight.x, &d.selfLight.y, &d.selfLight.z, &d.diffuseColorMix[0],
                     &d.diffuseColorMix[1], &d.diffuseColorMix[2], &d.diffuseColorMix[3]}) {
        *f = next++;
    }
    // The reserved word gets a value of its own so that a preset copying it into the material
    // would be caught.
    d.reserved = 77;
    d.lightGroupMaskBits = 0x1234;
    d.enabledAttributes = bits;
    return p;
}

// Field offsets and sizes of the record, by the bit that selects them.
struct FieldPlace {
    // Both are in bytes, counted from the start of the record.
    size_t offset, size;
};
// The table states the layout independently of the field names, so reordering the record's members
// breaks the test. Bits mostly rise with the offsets, with two exceptions: bit 17 selects the
// field at offset 0, and bit 18 the one at 64, between those of bits 11 and 13. Bit 12 and the
// bits from 19 up have no entry.
const std::map<int, FieldPlace> fieldOfBit = {
    {0, {8, 4}},   {1, {12, 4}},  {2, {16, 4}},  {3, {20, 4}},  {4, {24, 4}},   {5, {28, 4}},
    {6, {32, 4}},  {7, {36, 12}}, {8, {48, 4}},  {9, {52, 4}},  {10, {56, 4}},  {11, {60, 4}},
    {18, {64, 4}}, {13, {68, 4}}, {14, {72, 12}}, {15, {84, 4}}, {16, {88, 16}}, {17, {0, 4}},
};

// Shorthand for tests that don't care about placement. The default table is empty, so no light can
// be added unless a test passes its own. `material`, `interpolation` and `lights` are changed in
// place.
void apply(const PresetMaterial& preset, MaterialDescription& material, bool& interpolation,
           std::vector<LightRecord>& lights, const LightPresetMap& table = {}) {
    applyMaterialPreset(preset, table, MaterialLightPlacement{}, material, interpolation, lights);
}

TEST(MaterialApplication, EachBitOverridesItsFieldAlone) {
    // Each bit starts from a fresh material, so the effect of one can't hide or cause a difference
    // in the next. Bits without a field run too, and must leave the material as it was.
    for (int bit = 0; bit < 32; bit++) {
        const PresetMaterial preset = presetWith(1u << bit);
        MaterialDescription material = drawCallMaterial();
        const MaterialDescription before = material;
        bool interpolation = false;
        std::vector<LightRecord> lights;
        apply(preset, material, interpolation, lights);

        MaterialDescription expected = before;
        const auto field = fieldOfBit.find(bit);
        if (field != fieldOfBit.end()) {
            // Copies the raw bytes the table names and nothing else. For bit 7 these are the 12
            // bytes from offset 36, all three specular components at once.
            std::memcpy(reinterpret_cast<char*>(&expected) + field->second.offset,
                        reinterpret_cast<const char*>(&preset.description) + field->second.offset, field->second.size);
        }
        // A byte comparison also covers the reserved word and the bit set, which no bit may carry
        // over.
        EXPECT_EQ(std::memcmp(&material, &expected, sizeof material), 0) << "bit " << bit;
    }
}

TEST(MaterialApplication, NamedCasesOfTheBitSet) {
    bool interpolation = false;
    std::vector<LightRecord> lights;

    MaterialDescription material = drawCallMaterial();
    apply(presetWith(0x1000), material, interpolation, lights);
    EXPECT_EQ(material, drawCallMaterial()) << "bit 12 belongs to no field";

    material = drawCallMaterial();
    apply(presetWith(0x40000), material, interpolation, lights);
    MaterialDescription expected = drawCallMaterial();
    // The field values of presetWith don't depend on its bits, so presetWith(0) supplies the
    // values the applied preset has.
    expected.depthDecalBias = presetWith(0).description.depthDecalBias;
    EXPECT_EQ(material, expected);

    material = drawCallMaterial();
    apply(presetWith(0x20000), material, interpolation, lights);
    expected = drawCallMaterial();
    expected.rspLightDiffuseMix = presetWith(0).description.rspLightDiffuseMix;
    EXPECT_EQ(material, expected);

    // Every bit: every field but the reserved word and the bit set.
    material = drawCallMaterial();
    apply(presetWith(0xFFFFFFFF), material, interpolation, lights);
    expected = presetWith(0).description;
    // These two keep the draw call's own values, which are 0, and don't take the preset's 77 and
    // 0xFFFFFFFF.
    expected.reserved = 0;
    expected.enabledAttributes = 0;
    EXPECT_EQ(material, expected);
}

TEST(MaterialApplication, LaterPresetsWinBitByBitAndSetTheInterpolationFlag) {
    // 0x81 is bits 7 and 0, and the second preset sets bit 7 only. The specular colour is
    // therefore overwritten by the later preset, while the field of bit 0 keeps the first one's
    // value.
    PresetMaterial first = presetWith(0x81);
    first.interpolationEnabled = false;
    PresetMaterial second = presetWith(0x80);
    second.description.specularColor = {7, 8, 9};
    second.interpolationEnabled = true;

    MaterialDescription material = drawCallMaterial();
    // Starts as true so that the first preset's false is a visible change. Each step below flips
    // the flag again for the same reason.
    bool interpolation = true;
    std::vector<LightRecord> lights;
    apply(first, material, interpolation, lights);
    EXPECT_FALSE(interpolation);
    apply(second, material, interpolation, lights);
    EXPECT_TRUE(interpolation);
    EXPECT_EQ(material.specularColor, (float3{7, 8, 9}));
    EXPECT_EQ(material.ignoreNormalFactor, first.description.ignoreNormalFactor);

    // The flag is copied with no bit set and with the preset disabled.
    PresetMaterial plain = presetWith(0);
    plain.enabled = false;
    plain.interpolationEnabled = false;
    apply(plain, material, interpolation, lights);
    EXPECT_FALSE(interpolation);
    EXPECT_TRUE(lights.empty());
}

// Every element equals the base plus its index, so a wrong factor, a swapped element or a mixed-up
// light shows in the numbers.
LightRecord lightRecord(float base) {
    LightRecord r;
    for (size_t i = 0; i < r.size(); i++) r[i] = base + float(i);
    return r;
}

TEST(MaterialApplication, LightPresetLightsAreScaledTintedAndAttenuated) {
    LightPresetMap table;
    LightPreset& lamps = table["lamps"];
    lamps.enabled = false; // used by the material either way
    // The bases 0 and 1 of the enabled lights equal their positions in the output, which lets the
    // check below rebuild the source from the loop counter. The disabled light starts at 100, so
    // it would stand out if it were appended.
    lamps.lights = {{true, lightRecord(0)}, {false, lightRecord(100)}, {true, lightRecord(1)}};
    table["other"].lights = {{true, lightRecord(50)}};
    // Translation first, then the primitive and the environment colour, each with alpha as its
    // fourth value. For green under a primitive tint of 0.5, the factor is 1 + (0.25 - 1) * 0.5 =
    // 0.625.
    const MaterialLightPlacement placement{{10, 20, 30}, {0.5f, 0.25f, 1, 0.5f}, {1, 0.5f, 0.5f, 0.25f}};

    // Tints and attenuations other than 1, where 1 + (c - 1) * t and c * t
    // or c would agree. Factors: prim tint 0.5 gives (0.75, 0.625, 1), env
    // tint 0.75 gives (1, 0.625, 0.625); prim alpha attenuation 0.5 gives
    // 0.75, env alpha attenuation 0.5 gives 0.625. Amounts of 0 or less
    // leave the light as scaled and placed.
    struct Case {
        const char* name;
        float primTint, primAttenuation, envTint, envAttenuation;
        std::array<float, 3> colorFactor;
        float rangeFactor;
    };
    const Case cases[] = {
        {"all four act", 0.5f, 0.5f, 0.75f, 0.5f, {0.75f * 1, 0.625f * 0.625f, 1 * 0.625f}, 0.75f * 0.625f},
        {"0 or less: no effect", 0, -1, -0.5f, 0, {1, 1, 1}, 1},
        {"prim alone", 0.5f, 0.5f, 0, 0, {0.75f, 0.625f, 1}, 0.75f},
        {"env alone", -1, 0, 0.75f, 0.5f, {1, 0.625f, 0.625f}, 0.625f},
    };
    for (const Case& c : cases) {
        PresetMaterial preset = presetWith(0);
        preset.lightPresetName = "lamps";
        preset.lightScale = 2;
        preset.lightPrimColorTint = c.primTint;
        preset.lightPrimAlphaAttenuation = c.primAttenuation;
        preset.lightEnvColorTint = c.envTint;
        preset.lightEnvAlphaAttenuation = c.envAttenuation;

        MaterialDescription material = drawCallMaterial();
        bool interpolation = false;
        // A light from earlier in the list must survive unchanged, since applying a preset appends
        // and doesn't replace.
        std::vector<LightRecord> lights = {lightRecord(-1)};
        applyMaterialPreset(preset, table, placement, material, interpolation, lights);
        ASSERT_EQ(lights.size(), 3u) << c.name << ": appended after what was there; the disabled light is left out";
        EXPECT_EQ(lights[0], lightRecord(-1)) << c.name;

        for (int n = 0; n < 2; n++) {
            const LightRecord source = lightRecord(float(n));
            LightRecord expected = source;
            const float translation[3] = {10, 20, 30};
            // Position is scaled before it is moved, so the translation isn't doubled. The x of
            // the second light goes from 1 to 1 * 2 + 10 = 12.
            for (int axis = 0; axis < 3; axis++) expected[axis] = source[axis] * 2 + translation[axis];
            // Element 9 takes both the light scale and the attenuation. With all four amounts
            // active, the first light has 9 * 2 * 0.46875 = 8.4375.
            expected[9] = source[9] * 2 * c.rangeFactor;
            for (int ch = 0; ch < 3; ch++) {
                // Elements 6 to 8 and 13 to 15 are two colour triples that take the same tint.
                // They don't take the light scale, and the elements not named here are expected to
                // pass through unchanged.
                expected[6 + ch] = source[6 + ch] * c.colorFactor[ch];
                expected[13 + ch] = source[13 + ch] * c.colorFactor[ch];
            }
            // Exact comparison of floats works because the inputs are short binary fractions, so
            // their products carry no rounding error whatever the order of multiplication.
            EXPECT_EQ(lights[1 + n], expected) << c.name << ", light " << n;
        }
    }
}

TEST(MaterialApplication, UnknownOrEmptyLightPresetNamesAddNoLights) {
    LightPresetMap table;
    table["lamps"].lights = {{true, lightRecord(0)}};
    // An empty name, a shortened one and one in another case: the lookup has to be exact.
    for (const char* name : {"", "lamp", "Lamps"}) {
        PresetMaterial preset = presetWith(0x2);
        preset.lightPresetName = name;
        MaterialDescription material = drawCallMaterial();
        bool interpolation = false;
        std::vector<LightRecord> lights;
        apply(preset, material, interpolation, lights, table);
        EXPECT_TRUE(lights.empty()) << name;
        // A light preset that isn't found must not stop the rest. The flag started as false and
        // bit 1 selects uvDetailScale, so both checks show that the preset was still applied.
        EXPECT_TRUE(interpolation);
        EXPECT_EQ(material.uvDetailScale, preset.description.uvDetailScale);
    }
}

} // namespace material_application_test
