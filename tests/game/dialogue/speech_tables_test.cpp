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
        // Word w holds the offset 8 * w, so a converted word shows both the base added and how
        // often: word 5 turns from 40 into trees + 40, and a second conversion would give 2 *
        // trees + 40.
        for (uint32_t w = 0; w < sg::huff_index_words; w++) write_u32(index_table + 4 * w, 8 * w);
        write_u32(sg::speech_huff_index, index_table);
        write_u32(sg::speech_huff_trees, trees);
        write_u32(sg::speech_pow43_block, pow43);
    }
    uint32_t build() { return U32(call(game::speech_decoder_build_tables)); }
    // The windows lie one after another, 36 floats each, so window(1, 20) is float 56, at byte
    // 224.
    float window(uint32_t type, uint32_t i) { return read_f32(sg::speech_imdct_windows + 4 * (36 * type + i)); }
    float pow43_entry(uint32_t i) { return read_f32(pow43 + 4 * i); }
};

// Each window from its own angle steps: five distinct steps planted, so a
// stretch built with another window's step, or with another origin, fails.
TEST_F(SpeechDecoder, WindowsHoldTheirFlatAndSineStretches) {
    const float steps[5] = {0.0431f, 0.0467f, 0.2513f, 0.2719f, 0.0523f};
    for (uint32_t k = 0; k < 5; k++) write_f32(sg::window_steps + 4 * k, steps[k]);
    // Floats 72 to 107 are window 2. The 7.0 planted there must survive, which shows that the
    // build leaves this window alone.
    for (uint32_t i = 0; i < 36; i++) write_f32(sg::speech_imdct_windows + 4 * (72 + i), 7.0f);
    ASSERT_EQ(build(), 1u);
    struct Stretch {
        uint32_t type, from, to;
        int step;  // -1: the constant
        // The sample from which the angle is counted: sample 24 of window 1, with origin 18, has
        // the angle 6.5 * steps[2].
        int origin;
        float constant;
    };
    const Stretch stretches[] = {
        {0, 0, 36, 0, 0, 0},    {1, 0, 18, 1, 0, 0},     {1, 18, 24, -1, 0, 1.0f}, {1, 24, 30, 2, 18, 0},
        {1, 30, 36, -1, 0, 0},  {2, 0, 36, -1, 0, 7.0f}, {3, 0, 6, -1, 0, 0},      {3, 6, 12, 3, 6, 0},
        {3, 12, 18, -1, 0, 1.0f}, {3, 18, 36, 4, 0, 0},
    };
    for (const Stretch& st : stretches) {
        for (uint32_t i = st.from; i < st.to; i++) {
            // The comparison is exact, so the angle is formed in float here; working in double
            // could round differently.
            const float want = st.step < 0 ? st.constant
                                           : std::sin((static_cast<float>(static_cast<int>(i) - st.origin) + 0.5f) * steps[st.step]);
            EXPECT_EQ(window(st.type, i), want) << "window " << st.type << " sample " << i;
        }
    }
}

TEST_F(SpeechDecoder, Pow43TableFollowsTheCubeRootIteration) {
    ASSERT_EQ(build(), 1u);
    EXPECT_EQ(read_u32(sg::speech_pow43_table), pow43);
    EXPECT_EQ(pow43_entry(0), 0.0f);
    EXPECT_EQ(pow43_entry(1), 1.0f) << "the iteration starts at the answer";
    for (const uint32_t i : {2u, 8u, 100u, 4097u, 8191u}) {
        const double reference = std::pow(static_cast<double>(i), 4.0 / 3.0);
        // The entries checked run from about 2.52 to about 165000, so the error is measured as a
        // ratio; one absolute bound would not suit both ends.
        EXPECT_NEAR(pow43_entry(i) / reference, 1.0, 1e-6) << i;
    }
}

// At a coarse tolerance the iteration stops early, so every entry shows the
// stop rule: the step's size against q x T, tested after y has taken the step,
// and the next entry starting from this one.
TEST_F(SpeechDecoder, CubeRootStopsAtTheFirstStepWithinItsTolerance) {
    constexpr float tolerance = 0.01f;
    write_f32(sg::cube_root_tolerance, tolerance);
    ASSERT_EQ(build(), 1u);
    float y = 1.0f;
    uint32_t coarse = 0;
    for (uint32_t i = 1; i < 8192; i++) {
        const float q = static_cast<float>(i) * static_cast<float>(i), e = q * tolerance, c = q * q;
        float d;
        do {
            // Solves y * y * y = i^4, whose root is i^(4/3). For i = 2 the start is y = 1 and c =
            // 16, so the first step is (1 - 16) / 2 = -7.5 and y becomes 8.5.
            d = (y * y * y - c) / (2.0f * y * y);
            y = y - d;
        } while (!(-e <= d && d <= e));
        ASSERT_EQ(pow43_entry(i), y) << i;
        coarse += std::fabs(y / std::pow(static_cast<double>(i), 4.0 / 3.0) - 1.0) > 1e-5 ? 1 : 0;
    }
    EXPECT_GT(coarse, 100u) << "the tolerance leaves entries short of the root";
}

// Tolerance data that no step can meet (0 or negative) still ends the build,
// with the same values a sound tolerance gives.
TEST_F(SpeechDecoder, CubeRootRoundsAreBounded) {
    // With 0 only a step of exactly 0 passes. With -1 nothing can: at i = 2 the bound is -4, and
    // no step is both at least 4 and at most -4. A limit on the rounds has to end the loop.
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
    // Entry 0 stands outside the halving run, which starts at 2 in entry 1.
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
    // A value the build would overwrite with 1.0, so its survival shows that the gain tables were
    // skipped.
    write_f32(sg::speech_sf_gain_table, 9.0f);
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(read_u32(sg::speech_pow43_table), 0u);
    EXPECT_EQ(read_f32(sg::speech_sf_gain_table), 9.0f);
    EXPECT_EQ(read_u32(index_table + 4), trees + 8);
    // Sample 20 lies in the flat stretch of window 1, so no angle steps need planting.
    EXPECT_EQ(window(1, 20), 1.0f);
}

} // namespace
} // namespace test
