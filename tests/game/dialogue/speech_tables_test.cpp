// The decoder's start-up tables over planted game-data constants.
#include <cmath>

#include "game/frame.h"
#include "speech_fixture.h"

namespace test {
namespace {

namespace sg = game::speech_globals;

constexpr game::vaddr index_table = 0x80360000;
constexpr game::vaddr trees = 0x80361000;
constexpr game::vaddr pow43 = 0x80370000;

class SpeechDecoder : public SpeechFixture {
protected:
    void SetUp() override {
        SpeechFixture::SetUp();
        plant_table_data();
        for (uint32_t w = 0; w < sg::huff_index_words; w++) write_u32(index_table + 4 * w, 8 * w);
        write_u32(sg::speech_huff_index, index_table);
        write_u32(sg::speech_huff_trees, trees);
        write_u32(sg::speech_pow43_block, pow43);
    }
    uint32_t build() { return U32(call(game::speech_decoder_build_tables)); }
    float window(uint32_t type, uint32_t i) { return read_f32(sg::speech_imdct_windows + 4 * (36 * type + i)); }
    float pow43_entry(uint32_t i) { return read_f32(pow43 + 4 * i); }
};

TEST_F(SpeechDecoder, WindowsHoldTheirFlatAndSineStretches) {
    for (uint32_t i = 0; i < 36; i++) write_f32(sg::speech_imdct_windows + 4 * (72 + i), 7.0f);
    ASSERT_EQ(build(), 1u);
    const float f0 = read_f32(sg::window_steps);
    for (uint32_t i = 0; i < 36; i++) {
        EXPECT_EQ(window(0, i), std::sin((static_cast<float>(i) + 0.5f) * f0)) << i;
        EXPECT_EQ(window(2, i), 7.0f) << "the short-block window is not written";
    }
    for (uint32_t i = 18; i < 24; i++) EXPECT_EQ(window(1, i), 1.0f) << i;
    for (uint32_t i = 30; i < 36; i++) EXPECT_EQ(window(1, i), 0.0f) << i;
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(window(3, i), 0.0f) << i;
    for (uint32_t i = 12; i < 18; i++) EXPECT_EQ(window(3, i), 1.0f) << i;
    // Each half of the start and stop windows is a rising or falling sine.
    EXPECT_NEAR(window(1, 0), std::sin(0.5 * M_PI / 36), 1e-6);
    EXPECT_NEAR(window(1, 24), std::sin(6.5 * M_PI / 12), 1e-6);
    EXPECT_NEAR(window(3, 6), std::sin(0.5 * M_PI / 12), 1e-6);
    EXPECT_NEAR(window(3, 35), std::sin(35.5 * M_PI / 36), 1e-6);
}

TEST_F(SpeechDecoder, Pow43TableFollowsTheCubeRootIteration) {
    ASSERT_EQ(build(), 1u);
    EXPECT_EQ(read_u32(sg::speech_pow43_table), pow43);
    EXPECT_EQ(pow43_entry(0), 0.0f);
    EXPECT_EQ(pow43_entry(1), 1.0f) << "the iteration starts at the answer";
    for (const uint32_t i : {2u, 8u, 100u, 4097u, 8191u}) {
        const double reference = std::pow(static_cast<double>(i), 4.0 / 3.0);
        EXPECT_NEAR(pow43_entry(i) / reference, 1.0, 1e-6) << i;
    }
}

// Tolerance data that no step can meet (0 or negative) still ends the build,
// with the same values a sound tolerance gives.
TEST_F(SpeechDecoder, CubeRootRoundsAreBounded) {
    for (const float tolerance : {0.0f, -1.0f}) {
        write_f32(sg::cube_root_tolerance, tolerance);
        ASSERT_EQ(build(), 1u);
        for (const uint32_t i : {2u, 8u, 8191u}) {
            EXPECT_NEAR(pow43_entry(i) / std::pow(static_cast<double>(i), 4.0 / 3.0), 1.0, 1e-6) << tolerance;
        }
    }
}

TEST_F(SpeechDecoder, GainTablesStartAtOneAndStepGeometrically) {
    ASSERT_EQ(build(), 1u);
    const game::vaddr sf = sg::speech_sf_gain_table, sub = sg::speech_subblock_gain_table;
    EXPECT_EQ(read_f32(sf), 1.0f);
    EXPECT_EQ(read_f32(sub), 1.0f);
    EXPECT_EQ(read_f32(sf + 4), 2.0f);
    EXPECT_EQ(read_f32(sf + 8), 1.0f);
    EXPECT_EQ(read_f32(sf + 12), 0.5f);
    EXPECT_EQ(read_f32(sub + 4), 0.25f);
    EXPECT_EQ(read_f32(sub + 8), 0.0625f);
    EXPECT_EQ(read_f32(sub + 4 * 255), 0.0f) << "0.25^255 is below the float range";
}

TEST_F(SpeechDecoder, IndexWordsBecomeTreeAddressesOncePerBuild) {
    ASSERT_EQ(build(), 1u);
    EXPECT_EQ(read_u32(index_table), 0u) << "word 0 is left alone";
    for (uint32_t w = 1; w < sg::huff_index_words; w++) EXPECT_EQ(read_u32(index_table + 4 * w), trees + 8 * w) << w;
    EXPECT_EQ(read_u32(index_table + 4 * sg::huff_index_words), 0u) << "nothing past word 33";
}

TEST_F(SpeechDecoder, WithoutTheBlockOnlyWindowsAndIndexAreBuilt) {
    write_u32(sg::speech_pow43_block, 0);
    write_f32(sg::speech_sf_gain_table, 9.0f);
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(read_u32(sg::speech_pow43_table), 0u);
    EXPECT_EQ(read_f32(sg::speech_sf_gain_table), 9.0f);
    EXPECT_EQ(read_u32(index_table + 4), trees + 8);
    EXPECT_EQ(window(1, 20), 1.0f);
}

} // namespace
} // namespace test
