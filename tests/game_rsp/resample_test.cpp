#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sample_task.h"

namespace resample_test {

using test::command;
using test::op_resample;

constexpr uint32_t input_offset = 0x400; // input at DMEM 0x900, history at 0x8F8
constexpr uint32_t state_at = 0x300000;

using Taps = std::vector<std::array<int16_t, 4>>; // 64 rows

// Four-tap interpolation at positions stepping by twice the pitch (0x8000 is
// one input sample): output n reads the 4 samples from whole part i_n of its
// position on (the 4 state samples come first) with the taps of row
// fraction >> 10, products rounded, sums saturated in pairs.
struct Reference {
    const Taps& taps;
    std::vector<int16_t> history = std::vector<int16_t>(4);
    uint32_t fraction = 0;

    std::vector<int16_t> run(const std::vector<int16_t>& input, uint32_t pitch) {
        std::vector<int16_t> ext = history;
        ext.insert(ext.end(), input.begin(), input.end());
        std::vector<int16_t> out;
        for (uint32_t n = 0; n <= 184; n++) {
            const uint32_t position = fraction + 2 * pitch * n, i = position >> 16;
            if (n == 184) {
                history.assign(ext.begin() + i, ext.begin() + i + 4);
                fraction = position & 0xFFFF;
                break;
            }
            const auto& t = taps[(position & 0xFFFF) >> 10];
            const int16_t a = test::saturate(test::mulf(ext[i], t[0]) + test::mulf(ext[i + 1], t[1]));
            const int16_t b = test::saturate(test::mulf(ext[i + 2], t[2]) + test::mulf(ext[i + 3], t[3]));
            out.push_back(test::saturate(a + b));
        }
        return out;
    }
};

class Resample : public test::SampleTask {
protected:
    std::mt19937 rng{77};

    static test::Command resample(bool init, uint32_t pitch, uint32_t select) {
        return command(op_resample, state_at, (init ? 1u : 0u) << 30 | pitch << 14 | input_offset << 2 | select);
    }
    static void place_taps(const Taps& taps) {
        for (uint32_t r = 0; r < 64; r++)
            for (uint32_t k = 0; k < 4; k++) game::dmem_store_u16(test::tap_table + 8 * r + 2 * k, 0, (uint16_t)taps[r][k]);
    }
    std::vector<int16_t> random_samples(size_t count, int range) {
        std::uniform_int_distribution<int> value(-range, range);
        std::vector<int16_t> s(count);
        for (auto& v : s) v = (int16_t)value(rng);
        return s;
    }
};

// Pitch 0x8000 with every row taking the last sample whole copies the input
// one sample late; the state keeps the last four samples and a zero fraction.
TEST_F(Resample, UnitPitchWithIdentityTapsCopies) {
    const Taps identity(64, {0, 0, 0, 0x7FFF});
    const std::vector<int16_t> input = random_samples(200, 16384);
    prepare({resample(true, 0x8000, 0)});
    place_taps(identity);
    put(0x900, input);
    put(0x8F8, {1, 2, 3, 4});
    ASSERT_EQ(dispatch(), game::exit_break);
    EXPECT_EQ(get(0x8F8, 4), std::vector<int16_t>(4)) << "init starts from four zero samples";
    std::vector<int16_t> want = {0};
    want.insert(want.end(), input.begin(), input.begin() + 183);
    EXPECT_EQ(get(0x500, 184), want);
    EXPECT_EQ(get_console(state_at, 5), (std::vector<int16_t>{input[180], input[181], input[182], input[183], 0}));
}

// Random taps, samples and pitches over commands that continue from their
// state, against the formula.
TEST_F(Resample, MatchesTheFormulaAcrossCommands) {
    test::on_every_vector_path([&] {
        for (uint32_t pitch : {0x8000u, 0x5A3Cu, 0xB1F7u, 0x0123u, 0xFFFFu}) {
            SCOPED_TRACE(pitch);
            Taps taps(64);
            std::uniform_int_distribution<int> tap(-32768, 32767);
            for (auto& row : taps)
                for (auto& t : row) t = (int16_t)tap(rng);
            Reference reference{taps};
            // Console memory right after the 16-byte state is the game's.
            const std::vector<int16_t> beyond = {0x1357, -0x2468};
            for (bool init : {true, false, false}) {
                const std::vector<int16_t> input = random_samples(740, 32768);
                put_console(state_at + 16, beyond);
                prepare({resample(init, pitch, 0)});
                place_taps(taps);
                put(0x900, input);
                ASSERT_EQ(dispatch(), game::exit_break);
                EXPECT_EQ(get(0x500, 184), reference.run(input, pitch));
                const std::vector<int16_t> state = get_console(state_at, 5);
                EXPECT_EQ(std::vector<int16_t>(state.begin(), state.begin() + 4), reference.history);
                EXPECT_EQ((uint16_t)state[4], reference.fraction);
                EXPECT_EQ(get_console(state_at + 16, 2), beyond) << "only the 16 bytes of the state are written";
            }
        }
    });
}

TEST_F(Resample, OutputSelectPicksTheBuffer) {
    const Taps identity(64, {0, 0, 0, 0x7FFF});
    for (uint32_t select : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(select);
        prepare({resample(true, 0x8000, select)});
        place_taps(identity);
        put(0x900, std::vector<int16_t>(200, 1000));
        put(0x500, std::vector<int16_t>(368, -1));
        ASSERT_EQ(dispatch(), game::exit_break);
        const uint32_t used = select != 0 ? 0x670 : 0x500, other = select != 0 ? 0x500 : 0x670;
        EXPECT_EQ(get(used + 2, 183), std::vector<int16_t>(183, 1000));
        EXPECT_EQ(get(other, 184), std::vector<int16_t>(184, -1));
    }
}

} // namespace resample_test
