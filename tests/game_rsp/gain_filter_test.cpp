/*
 * Checks the mix, apply gain and pole filter commands of the audio microcode against plain C++
 * models that have to match sample for sample. The tests share one path: prepare a command list,
 * place samples and coefficients in DMEM, dispatch up to the break exit, then read the buffer
 * back. Where a command carries a buffer offset it counts from 0x500, so 0x100 means 0x600. The
 * pole filter also takes its history from console memory and stores it back there, which lets one
 * command continue the one before.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sample_task.h"

namespace gain_filter_test {

using test::command;
using test::mulf;
using test::saturate;

// Passed as the second command word. The gain form keeps its select byte in bits 31-24 of that
// word, so the address has to fit in the lower 24 bits.
constexpr uint32_t state_at = 0x300000;

class GainFilter : public test::SampleTask {
protected:
    // The seed is fixed and googletest builds a new fixture per test, so a test's samples do not
    // depend on which tests ran before it.
    std::mt19937 rng{99};

    // Successive calls continue one random stream and give different samples. The default range is
    // symmetric and leaves out -32768.
    std::vector<int16_t> random_samples(size_t count, int range = 32767) {
        std::uniform_int_distribution<int> value(-range, range);
        std::vector<int16_t> s(count);
        for (auto& v : s) v = (int16_t)value(rng);
        return s;
    }
};

TEST_F(GainFilter, MixAddsTheScaledInputOnceRounded) {
    struct Case {
        int16_t out, in, gain, want;
    };
    // The first two cases run into the two limits. In the third the input contributes 2 * 2000 *
    // 0x4000 >> 16 = 1000, and the old output supplies the other 1000.
    const Case fixed[] = {{32767, 32767, 0x7FFF, 32767}, {-32768, -32768, 0x7FFF, -32768}, {1000, 2000, 0x4000, 2000}};
    for (const Case& c : fixed) {
        prepare({command(test::op_mix, (uint16_t)c.gain, 0x100u << 16 | 0x300)});
        put(0x600, std::vector<int16_t>(184, c.in));
        put(0x800, std::vector<int16_t>(185, c.out));
        ASSERT_EQ(dispatch(), game::exit_break);
        EXPECT_EQ(get(0x800, 184), std::vector<int16_t>(184, c.want)) << c.out << " + " << c.in;
        EXPECT_EQ(get(0x800 + 368, 1)[0], c.out) << "184 samples only";
    }
    // Buffers off the 16-byte lines too, and weights K of the task's data
    // other than the synthetic one.
    const std::pair<int, uint32_t> gains_and_skews[] = {{0x7FFF, 0}, {-0x8000, 0}, {0x1234, 6}, {-0x0777, 10}};
    for (const int weight : {test::mix_weight, 0x4C1D, -0x3A5D}) {
        test::Lanes weights = test::c60;
        weights[5] = weight;
        set_data_vector(0x060, weights);
        for (const auto& [gain, skew] : gains_and_skews) {
            SCOPED_TRACE(testing::Message() << "K " << weight << ", gain " << gain);
            const std::vector<int16_t> in = random_samples(184), out = random_samples(184);
            // Skew 6 gives the offsets 0x106 and 0x30C, that is 0x606 and 0x80C. The cast keeps
            // the sign bits of a negative gain out of the upper half of the first word.
            prepare({command(test::op_mix, (uint16_t)gain, (0x100u + skew) << 16 | (0x300 + 2 * skew))});
            put(0x600 + skew, in);
            put(0x800 + 2 * skew, out);
            ASSERT_EQ(dispatch(), game::exit_break);
            std::vector<int16_t> want(184);
            for (int i = 0; i < 184; i++) {
                // Both products and a single 0x8000 are summed before the shift; rounding each
                // product by itself could end one higher. The sum needs 64 bits, since each
                // doubled product alone can come close to 2^31.
                want[i] = saturate((2 * (int64_t)out[i] * weight + 0x8000 + 2 * (int64_t)in[i] * gain) >> 16);
            }
            EXPECT_EQ(get(0x800 + 2 * skew, 184), want);
        }
    }
}

TEST_F(GainFilter, ApplyGainScalesByIntegerThenFraction) {
    const std::vector<int16_t> x = random_samples(184);
    struct Case {
        int integer;
        uint32_t fraction;
    };
    for (const Case& c : {Case{1, 0}, Case{1, 0xFFFF}, Case{3, 0x8000}, Case{-2, 0xC000}, Case{0x7FFF, 0x0101}}) {
        SCOPED_TRACE(testing::Message() << c.integer << " " << c.fraction);
        prepare({command(test::op_apply_gain, 0x200, c.fraction << 16 | (uint16_t)c.integer)});
        put(0x700, x);
        ASSERT_EQ(dispatch(), game::exit_break);
        std::vector<int16_t> want(184);
        for (int i = 0; i < 184; i++) {
            // Saturation comes between the two factors. With integer 3 and fraction 0x8000, x =
            // 20000 gives 60000, is held at 32767 and ends as 16383 instead of 30000.
            const int64_t scaled = saturate((int64_t)x[i] * c.integer) * (int64_t)c.fraction;
            want[i] = (int16_t)(scaled >> 16);
            if (c.integer == 1 && c.fraction == 0xFFFF) {
                // The shift rounds towards minus infinity: 5 * 0xFFFF >> 16 is 4, but -5 * 0xFFFF
                // >> 16 stays -5.
                EXPECT_EQ(want[i], x[i] > 0 ? x[i] - 1 : x[i]);
            }
        }
        EXPECT_EQ(get(0x700, 184), want);
    }
}

// c0 x(n) + c1 x(n-1) + c0 x(n-2) + 2 a2 y(n-2) + 2 a1 y(n-1), rounded per
// product and saturated per addition, from the history x(-2), x(-1), y(-2),
// y(-1) it moves on.
struct Recursion {
    int16_t c0, c1, a1, a2;
    int16_t x2 = 0, x1 = 0, y2 = 0, y1 = 0;

    std::vector<int16_t> run(const std::vector<int16_t>& x) {
        std::vector<int16_t> y;
        for (int16_t in : x) {
            // The order of the saturated additions shows in the result. With ff 30000, b2 10000
            // and b1 -10000 the sum stops at 32767 and ends at 22767, not at 30000.
            const int16_t ff = saturate(saturate(mulf(in, c0) + mulf(x1, c1)) + mulf(x2, c0));
            const int16_t b2 = saturate(2 * mulf(y2, a2)), b1 = saturate(2 * mulf(y1, a1));
            y.push_back(saturate(saturate(ff + b2) + b1));
            // The older value has to move before the newer one replaces it. The feedback takes the
            // saturated output, not the wide sum.
            x2 = x1, x1 = in, y2 = y1, y1 = y.back();
        }
        return y;
    }
    std::vector<int16_t> history() const { return {x2, x1, y2, y1}; }
};

// Continued over two commands.
TEST_F(GainFilter, CoefficientFilterMatchesTheRecursion) {
    Recursion filter{0x1800, -0x2400, 0x3A00, -0x1C00};
    // The second pass leaves the init bit clear and writes no state itself, so it depends on the
    // history the first command stored.
    for (bool init : {true, false}) {
        const std::vector<int16_t> x = random_samples(184);
        prepare({command(test::op_pole_filter, (init ? 0x10000u : 0u) | 0x100, state_at)});
        put(0x400, {filter.c0, filter.c1, 0x0000});
        put(0x410, {filter.a1, filter.a2});
        put(0x600, x);
        ASSERT_EQ(dispatch(), game::exit_break);
        // The model has to run before its history is read in the next check, because run() is what
        // advances it.
        EXPECT_EQ(get(0x600, 184), filter.run(x));
        EXPECT_EQ(get_console(state_at, 4), filter.history());
    }
}

// The form is chosen by the whole word at 0x400 and the coefficient form runs
// unless the whole word at 0x402 is zero: a zero c0 with c1 set, or a zero c1
// with the halfword after it set, still runs the recursion.
TEST_F(GainFilter, PoleFilterTestsWholeWordsOfTheCoefficients) {
    struct Case {
        const char* name;
        int16_t c0, c1, after_c1;
    };
    // -0x2400 is 0xDC00, so the first case has the word 0x0000DC00 at 0x400. The second has
    // 0x00000102 at 0x402, non-zero only through its lower half.
    const Case cases[] = {{"c0 zero", 0, -0x2400, 0}, {"c1 zero", 0x1800, 0, 0x0102}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> state = {1100, -2200, 3300, -4400};
        Recursion filter{c.c0, c.c1, 0x3A00, -0x1C00, state[0], state[1], state[2], state[3]};
        put_console(state_at, state);
        const std::vector<int16_t> x = random_samples(184);
        prepare({command(test::op_pole_filter, 0x100, state_at)});
        put(0x400, {c.c0, c.c1, c.after_c1});
        put(0x410, {filter.a1, filter.a2});
        put(0x600, x);
        ASSERT_EQ(dispatch(), game::exit_break);
        EXPECT_EQ(get(0x600, 184), filter.run(x));
        EXPECT_EQ(get_console(state_at, 4), filter.history());
    }
}

TEST_F(GainFilter, CoefficientFilterWithoutItsSecondWordLeavesTheBuffer) {
    const std::vector<int16_t> state = {11, 22, 33, 44};
    put_console(state_at, state);
    const std::vector<int16_t> x = random_samples(184);
    prepare({command(test::op_pole_filter, 0x100, state_at)});
    // The word at 0x400 is 0x18000000 and selects the coefficient form, while the word at 0x402 is
    // zero and stops the recursion.
    put(0x400, {0x1800, 0, 0});
    put(0x600, x);
    ASSERT_EQ(dispatch(), game::exit_break);
    EXPECT_EQ(get(0x600, 184), x);
    EXPECT_EQ(get_console(state_at, 4), state);
    EXPECT_EQ(get(0x5FE, 1)[0], 44) << "the last output of the state lands before the buffer";
}

// y(k) = (c(k) p + sum over j < k of h(k-1-j) x(j) + g x(k)) * 4 >> 16 with
// h = c * (4g mod 2^16) >> 16 and p the block's previous output.
TEST_F(GainFilter, GainFilterMatchesTheImpulseResponseForm) {
    const std::vector<int16_t> c = {0x3000, -0x2000, 0x1800, 0x0C00, -0x0600, 0x0300, 0x7FFF, -0x8000};
    std::vector<int16_t> previous(4);
    struct Step {
        uint32_t gain, select;
    };
    // A gain of 0x4000 or more has the init bit set; a non-zero select byte
    // picks the buffer at 0x670.
    for (const Step& s : {Step{0x5123, 0}, Step{0x2345, 0x01}, Step{0x3FFF, 0xFF}, Step{0xC001, 0}}) {
        SCOPED_TRACE(s.gain);
        const uint32_t buffer = s.select != 0 ? 0x670 : 0x500;
        const bool init = (s.gain & 0x4000) != 0;
        if (init) previous.assign(4, 0);
        const std::vector<int16_t> x = random_samples(184);
        put_console(state_at, previous);
        prepare({command(test::op_pole_filter, s.gain, s.select << 24 | state_at)});
        put(0x400, {0, 0});
        put(0x410, c);
        put(buffer, x);
        ASSERT_EQ(dispatch(), game::exit_break);

        // The same 16 bits are used in two ways: g is signed, g4 is the unsigned low half of four
        // times the gain. For 0xC001 g is -16383 and g4 is 4.
        const int g = (int16_t)s.gain, g4 = (int)((s.gain * 4) & 0xFFFF);
        int h[8];
        for (int k = 0; k < 8; k++) h[k] = (int)(((int64_t)c[k] * g4) >> 16);
        EXPECT_EQ(get(0x410, 8), std::vector<int16_t>(h, h + 8)) << "the response replaces the coefficients";
        EXPECT_EQ(get(buffer - 8, 4), previous) << "the previous outputs land before the buffer";

        std::vector<int16_t> want;
        int p = previous[3];
        for (int b = 0; b < 184; b += 8) {
            for (int k = 0; k < 8; k++) {
                // The sum wraps at 32 bits, and unsigned arithmetic makes that well defined. For k
                // = 2 the loop adds h[1] x[0] and h[0] x[1]; h[7] is never needed.
                uint32_t sum = (uint32_t)(c[k] * p) + (uint32_t)(g * x[b + k]);
                for (int j = 0; j < k; j++) sum += (uint32_t)(h[k - 1 - j] * x[b + j]);
                // The wrapped sum is read as signed and widened first, so that the factor 4 can
                // pass 32 bits and reach the saturation.
                want.push_back(saturate((int64_t)(int32_t)sum * 4 >> 16));
            }
            // p changes once per block of eight; inside a block the earlier samples act through h
            // alone.
            p = want.back();
        }
        EXPECT_EQ(get(buffer, 184), want);
        previous.assign(want.end() - 4, want.end());
        EXPECT_EQ(get_console(state_at, 4), previous);
    }
}

} // namespace gain_filter_test
