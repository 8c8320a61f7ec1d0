// The lights a projection gathers and the main light estimated from them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "prism/framebuffers/scene_lights.h"

namespace {

// Builds 16-byte light records and checks how lights are gathered and reduced to one main light.
// The tests feed records through addLight or accumulateAmbient, where directional lights of equal
// direction share one weighted entry, and then read the result of estimateMainLight by index. In
// that result, values 0 to 2 are the direction scaled to the given distance, 3 to 5 the direction
// before normalizing, and 6 to 8 the colour times the intensity.
struct Light {
    uint8_t bytes[16] = {};
    Light(uint8_t r, uint8_t g, uint8_t b, int8_t x, int8_t y, int8_t z, uint8_t point = 0) {
        bytes[0] = bytes[4] = r, bytes[1] = bytes[5] = g, bytes[2] = bytes[6] = b;
        bytes[3] = point;
        bytes[8] = uint8_t(x), bytes[9] = uint8_t(y), bytes[10] = uint8_t(z);
    }
};

TEST(SceneLights, EqualDirectionsMergeIntoAWeightedMean) {
    Prism::SceneLights lights;
    lights.addLight(Light(255, 0, 0, 0, 127, 0).bytes, false);
    lights.addLight(Light(0, 0, 51, 0, 127, 0).bytes, false);
    ASSERT_EQ(lights.directionalLights.size(), 1u);
    // With a single lit channel the weight is the square of its brightness: 51 / 255 is 0.2, so
    // the blue light weighs 0.04 against 1 for the red one. At intensity 2 the merged colour is
    // about 1.923 red and 0.0154 blue.
    const float w1 = 1.0f, w2 = 0.2f * 0.2f;
    EXPECT_FLOAT_EQ(lights.directionalLights[0].weight, w1 + w2);
    const Prism::ProjectionLight main = lights.estimateMainLight(2.0f, 100.0f);
    EXPECT_FLOAT_EQ(main[6], 2.0f * w1 / (w1 + w2));
    EXPECT_FLOAT_EQ(main[8], 2.0f * 0.2f * w2 / (w1 + w2));
    EXPECT_FLOAT_EQ(main[1], 100.0f); // along +y
    EXPECT_FLOAT_EQ(main[4], 1.0f);
}

TEST(SceneLights, AnyDifferenceInDirectionKeepsLightsApart) {
    Prism::SceneLights lights;
    lights.addLight(Light(255, 255, 255, 0, 127, 0).bytes, false);
    lights.addLight(Light(255, 255, 255, 0, 127, 1).bytes, false);
    // Colour plays no part in the match: this dim light has the first one's direction and joins
    // its entry, while a z of 1 / 127 was enough to split off the second.
    lights.addLight(Light(10, 10, 10, 0, 127, 0).bytes, false);
    EXPECT_EQ(lights.directionalLights.size(), 2u);
}

TEST(SceneLights, TheStrongestLightIsPickedAndABlackOneNever) {
    Prism::SceneLights lights;
    lights.addLight(Light(0, 0, 0, 127, 0, 0).bytes, false);
    const float b = 25000.0f;
    Prism::ProjectionLight main = lights.estimateMainLight(1.5f, b);
    // The black light is not chosen, so the fallback direction (0.5, 1, 0) applies; its length is
    // the square root of 1.25, hence the divisor.
    EXPECT_FLOAT_EQ(main[0], b / std::sqrt(1.25f) * 0.5f); // the default light
    EXPECT_FLOAT_EQ(main[1], b / std::sqrt(1.25f));
    EXPECT_FLOAT_EQ(main[2], 0.0f);
    EXPECT_FLOAT_EQ(main[3], 0.5f);
    EXPECT_FLOAT_EQ(main[6], 0.8f * 1.5f);
    EXPECT_FLOAT_EQ(main[7], 0.7f * 1.5f);
    EXPECT_FLOAT_EQ(main[15], 0.6f * 1.5f * 0.5f);

    lights.addLight(Light(100, 0, 0, 0, 0, 127).bytes, false);
    lights.addLight(Light(200, 0, 0, 0, 0, -127).bytes, false);
    lights.addLight(Light(200, 0, 0, 127, 127, 0).bytes, false); // ties with the earlier one
    main = lights.estimateMainLight(1.0f, b);
    // Both lights of red 200 weigh the same and the first one added wins, so the result points
    // along -z.
    EXPECT_FLOAT_EQ(main[2], -b);
    EXPECT_FLOAT_EQ(main[5], -1.0f);
}

TEST(SceneLights, TheMainLightIsTheUnitDirectionTimesTheDistance) {
    // A slanted direction: the unit direction first, then the distance, to
    // the last bit (d x (b / len) or (d x b) / len round otherwise).
    Prism::SceneLights lights;
    lights.addLight(Light(200, 100, 50, 20, -100, 74).bytes, false);
    const float b = 25000.0f;
    const Prism::ProjectionLight main = lights.estimateMainLight(1.5f, b);
    const float d[3] = {20 / 127.0f, -100 / 127.0f, 74 / 127.0f};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(main[i], d[i] / len * b) << i;
        EXPECT_EQ(main[3 + i], d[i]) << i;
    }
}

TEST(SceneLights, TheRecordsFixedSlots) {
    const Prism::ProjectionLight main = Prism::SceneLights().estimateMainLight(1.5f, 25000.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(main[9]), 0x51BA43B7u);
    EXPECT_FLOAT_EQ(main[10], 250.0f);
    EXPECT_EQ(main[11], 1.0f);
    EXPECT_EQ(main[12], 1.0f);
    EXPECT_EQ(main[16], 0.0f);
    EXPECT_EQ(main[17], 1.0f);
    // As a float this bit pattern is a denormal next to zero, which a tolerant float comparison
    // would accept as 0, so the bits are compared.
    EXPECT_EQ(std::bit_cast<uint32_t>(main[19]), 1u);
}

TEST(SceneLights, SkippedPointLightsAddNothing) {
    Prism::SceneLights lights;
    lights.addLight(Light(255, 0, 0, 0, 127, 0, 1).bytes, true);
    EXPECT_TRUE(lights.directionalLights.empty());
    lights.addLight(Light(255, 0, 0, 0, 127, 0, 1).bytes, false);
    // The flag skips point lights alone: byte 3 is zero here, so the light is added although the
    // flag is set.
    lights.addLight(Light(0, 255, 0, 127, 0, 0).bytes, true);
    EXPECT_EQ(lights.directionalLights.size(), 2u);
}

TEST(SceneLights, AmbientAverageAndItsEmptyCase) {
    Prism::SceneLights lights;
    EXPECT_EQ(lights.averageAmbient(2.0f), (Prism::float3{0, 0, 0}));
    lights.accumulateAmbient(Light(255, 0, 51, 0, 0, 0).bytes);
    lights.accumulateAmbient(Light(0, 0, 153, 0, 0, 0).bytes);
    const Prism::float3 mean = lights.averageAmbient(2.0f);
    // Red averages (1 + 0) / 2 = 0.5 and blue (0.2 + 0.6) / 2 = 0.4; the factor 2 gives 1 and 0.8.
    EXPECT_FLOAT_EQ(mean.x, 1.0f);
    EXPECT_FLOAT_EQ(mean.z, 0.8f);
    lights.clear();
    EXPECT_EQ(lights.ambientCount, 0u);
}

TEST(SceneLights, APickedLightWithoutDirectionIsPlacedAlongTheDefault) {
    Prism::SceneLights lights;
    lights.addLight(Light(255, 255, 255, 0, 0, 0).bytes, false);
    const Prism::ProjectionLight main = lights.estimateMainLight(1.0f, 10.0f);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(std::isfinite(main[i])) << i;
    // A zero vector has no unit direction, so the position falls back to (0.5, 1, 0), here about
    // 8.94 along y, while the direction and colour stay those of the picked light.
    EXPECT_FLOAT_EQ(main[1], 10.0f / std::sqrt(1.25f));
    EXPECT_EQ(main[3], 0.0f); // the direction as picked
    EXPECT_FLOAT_EQ(main[6], 1.0f);
}

} // namespace
