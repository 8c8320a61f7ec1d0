/*
 * Checks two filter designs against values worked out independently: a second-order low-pass
 * computed from frequencies in floats, and a one-pole coefficient table in 16-bit fixed point. The
 * first is compared with the same formula in double precision and by its gain at both ends of the
 * band. The second is compared with exact integers, over memory filled with a pattern so that
 * untouched words can be told from written zeros.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "game/audio/filter_design.h"
#include "game/audio/names.h"
#include "game/audio/records.h"
#include "game/frame.h"
#include "game/hud/angles.h"
#include "support/audio_fixture.h"

namespace filter_design_test {

using namespace game::audio;
using game::vaddr;

// The design's arctangent is faked with the host's, so what is checked is
// the design around it. The damping scale is planted apart from 1, so that
// its factor shows.
class LowpassDesign : public test::AudioFixture {
protected:
    static constexpr float damping = 1.75f;

    void SetUp() override {
        AudioFixture::SetUp();
        write_f32(game::audio_at::lowpass_damping_scale, damping);
        neighbours.fake(game::fn::atan2f_positive, [](uint8_t*, recomp_context* c) {
            c->f0.fl = std::atan2(c->f12.fl, c->f14.fl);
        });
        b = reserve(12);
        a = reserve(12);
        // A marker in a[0], which the design leaves alone: its callers get only a[1] and a[2].
        write_f32(a, 123.0f);
    }

    void design(float upper, float cutoff, float q) {
        // The MIPS calling convention passes just the first two leading floats in float registers,
        // so q travels as its raw bits.
        game::call_with_float_pair(rdram, &ctx, game::lowpass2_design, upper, cutoff, game::float_bits(q), b, a);
    }
    std::array<float, 3> bs() { return {read_f32(b), read_f32(b + 4), read_f32(b + 8)}; }

    vaddr b = 0, a = 0;
};

TEST_F(LowpassDesign, ASecondOrderLowPassWithTheCutoffBelowTheUpperFrequency) {
    const float scale = test::planted::lowpass_cutoff_scale();
    const struct {
        float upper, cutoff, q;
        // The cutoff after limiting to upper - 200: 21851 against 22050 becomes 21850, and 90000
        // against 32000 becomes 31800.
        float cutoff_used;
    } rows[] = {
        {22050.0f, 1000.0f, 0.7071f, 1000.0f},
        {22050.0f, 21850.0f, 2.0f, 21850.0f},   // exactly upper - 200
        {22050.0f, 21851.0f, 1.0f, 21850.0f},   // lowered
        {32000.0f, 90000.0f, 0.5f, 31800.0f},   // far above
        {22050.0f, 100.0f, 10.0f, 100.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cutoff);
        neighbours.clear_calls();
        design(row.upper, row.cutoff, row.q);
        const auto calls = neighbours.calls_to(game::fn::atan2f_positive);
        ASSERT_EQ(calls.size(), 1u);
        const float w = std::atan2(row.cutoff_used * scale, row.upper);
        const auto [b0, b1, b2] = bs();
        EXPECT_EQ(b1, 2.0f * b0);
        EXPECT_EQ(b2, b0);
        const float a1 = read_f32(a + 4), a2 = read_f32(a + 8);
        // The design in double precision, from the same angle.
        const double k = double(damping) * w / row.q, w2 = double(w) * w, d = w2 + 1 + k;
        // With these formulas 1 + a1 + a2 comes to 4 * w2 / d, the same as b0 + b1 + b2, hence the
        // unit gain at 0 Hz. For a low cutoff that sum is tiny and rounding weighs more, so the
        // gain check is looser than these.
        EXPECT_NEAR(b0, w2 / d, 1e-6);
        EXPECT_NEAR(a1, 2 * (w2 - 1) / d, 1e-6);
        EXPECT_NEAR(a2, (w2 + 1 - k) / d, 1e-6);
        // A low-pass: unit gain at 0 Hz, none at the upper frequency.
        EXPECT_NEAR((b0 + b1 + b2) / (1.0f + a1 + a2), 1.0f, 1e-3);
        // Exact, because b1 is precisely twice b0 and b2 equals b0.
        EXPECT_EQ(b0 - b1 + b2, 0.0f);
        EXPECT_EQ(read_f32(a), 123.0f) << "a[0] is not written";
    }
}

using OnePoleTable = test::AudioFixture;

TEST_F(OnePoleTable, TheCutoffCoefficientGivesGainAndPowers) {
    // The gain is 16384 less half the coefficient, and entry 8 is that half. Each further entry is
    // the one before times coefficient / 32768, rounded down: 16384 gives 8192, then 4096. Halving
    // -3 gives -2, hence the gain of 16386.
    const struct {
        int16_t coefficient;
        int16_t gain;
        std::array<int16_t, 8> upper;  // entries 8 to 15; 0 to 7 are always 0
    } rows[] = {
        {0, 16384, {0, 0, 0, 0, 0, 0, 0, 0}},
        {32767, 1, {16383, 16382, 16381, 16380, 16379, 16378, 16377, 16376}},
        {-3, 16386, {-2, 0, 0, 0, 0, 0, 0, 0}},  // halved rounding down
        {16384, 8192, {8192, 4096, 2048, 1024, 512, 256, 128, 64}},
        {-16384, 24576, {-8192, 4096, -2048, 1024, -512, 256, -128, 64}},
    };
    const vaddr filter = reserve(lowpass_filter::first + 4);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.coefficient);
        // The fill comes before the coefficient is written, as it covers the coefficient's own
        // halfword too.
        for (uint32_t i = 0; i < 0x2C; i += 4) write_u32(filter + i, 0xA5A5A5A5);
        write_u16(filter, static_cast<uint16_t>(row.coefficient));
        call(game::lowpass_init_onepole, filter);
        EXPECT_EQ(static_cast<int16_t>(read_u16(filter + lowpass_filter::gain)), row.gain);
        for (uint32_t i = 0; i < 16; i++) {
            EXPECT_EQ(static_cast<int16_t>(read_u16(filter + lowpass_filter::coefficients + 2 * i)),
                      i < 8 ? 0 : row.upper[i - 8])
                << "entry " << i;
        }
        EXPECT_EQ(read_u32(filter + lowpass_filter::first), 0u);
        EXPECT_EQ(read_u32(filter + 4), 0xA5A5A5A5u) << "bytes 4 to 7 are not the table's";
    }
}

} // namespace filter_design_test
