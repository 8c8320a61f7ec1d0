#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sample_task.h"

namespace envelope_mix_test {

using test::command;
using test::mulf;
using test::saturate;

constexpr uint32_t state_at = 0x300000;
constexpr uint32_t mix_at[4] = {0x9E0, 0xCC0, 0xB50, 0xE30}; // main left, effect left, main right, effect right
constexpr int K = test::mix_weight;

struct Parameters {
    int start_left, start_right;
    int left_target, left_rate; // rates: 32 bits, upper half signed
    int right_target, right_rate;
    int dry, wet;
};

// One lane's volume: upper half signed, lower half unsigned.
struct Volume {
    int hi = 0, lo = 0;
};

// The mixer lane by lane: volumes ramp by eighths of the rate across a
// block's lanes and by the whole rate from block to block, the upper half
// stopped at the target; each mix becomes mix * K + input * factor * volume
// with the mixer's roundings; the first block's input factor comes from the
// factor base (K or CA0) and later ones from the sign alone.
struct Model {
    int params[8];
    Volume left[8], right[8];
    int left_factor[8], right_factor[8];

    explicit Model(const Parameters& p)
        : params{(int16_t)p.left_target, (int16_t)(p.left_rate >> 16), p.left_rate & 0xFFFF,
                 (int16_t)p.right_target, (int16_t)(p.right_rate >> 16), p.right_rate & 0xFFFF,
                 (int16_t)p.dry, (int16_t)p.wet} {}
    int sign(int gain) const { return params[gain] & 1 ? (int16_t)(K ^ 0xFFFF) : K; }
    bool falling(int rate_hi) const { return params[rate_hi] < 0; }

    Volume ramp(int start, int rate_hi, int i) const {
        const int64_t acc = ((int64_t)test::c90[i] * params[rate_hi + 1] >> 16) + (int64_t)test::c90[i] * params[rate_hi] +
                            ((int64_t)(int16_t)start << 16);
        const bool fits = (acc >> 16) >= -32768 && (acc >> 16) <= 32767;
        return {saturate(acc >> 16), fits ? (int)(acc & 0xFFFF) : acc < 0 ? 0 : 0xFFFF};
    }
    void advance(Volume& v, int rate_hi) const {
        const int sum = v.lo + params[rate_hi + 1];
        v.lo = sum & 0xFFFF;
        v.hi = saturate((int64_t)v.hi + params[rate_hi] + (sum >> 16));
    }
    void clamp(Volume& v, int target, int rate_hi) const {
        v.hi = falling(rate_hi) ? std::max(v.hi, params[target]) : std::min(v.hi, params[target]);
    }
    static int16_t combine(int mix, int input, int volume) {
        return saturate((2 * (int64_t)mix * K + 0x8000 + 2 * (int64_t)input * volume) >> 16);
    }

    // Mixes the 8 samples at `at`; the left volume is ready for this block.
    void mix_block(int at, const std::vector<int16_t>& in, std::vector<int16_t> (&mixes)[4]) {
        for (int i = 0; i < 8; i++) {
            const int x = in[at + i];
            const int left_in = mulf(x, left_factor[i]), right_in = mulf(x, right_factor[i]);
            mixes[0][at + i] = combine(mixes[0][at + i], left_in, mulf(left[i].hi, params[6]));
            mixes[1][at + i] = combine(mixes[1][at + i], left_in, mulf(left[i].hi, params[7]));
            mixes[2][at + i] = combine(mixes[2][at + i], right_in, mulf(right[i].hi, params[6]));
            mixes[3][at + i] = combine(mixes[3][at + i], right_in, mulf(right[i].hi, params[7]));
            left_factor[i] = sign(6);
            right_factor[i] = sign(7);
            advance(left[i], 1);
        }
    }

    void run(bool init, const Parameters& p, const std::vector<int16_t>& in, std::vector<int16_t> (&mixes)[4]) {
        for (int i = 0; i < 8; i++) {
            left_factor[i] = mulf(params[6] & 2 ? test::ca0[i] : K, sign(6));
            right_factor[i] = mulf(params[7] & 2 ? test::ca0[i] : K, sign(7));
        }
        int block = 0;
        if (init) {
            for (int i = 0; i < 8; i++) {
                left[i] = ramp(p.start_left, 1, i);
                right[i] = ramp(p.start_right, 4, i);
                clamp(left[i], 0, 1);
                clamp(right[i], 3, 4);
            }
            mix_block(0, in, mixes);
            block = 1;
        } else {
            // The state holds the left volume of the last block, before its advance.
            std::copy(saved_left, saved_left + 8, left);
        }
        for (auto& v : left) advance(v, 1);
        for (; block < 23; block++) {
            for (int i = 0; i < 8; i++) {
                advance(right[i], 4);
                clamp(left[i], 0, 1);
                clamp(right[i], 3, 4);
                saved_left[i] = left[i];
            }
            mix_block(8 * block, in, mixes);
        }
    }

    // The 80 bytes of state as halfwords.
    std::vector<int16_t> state() const {
        std::vector<int16_t> s;
        for (const Volume* v : {saved_left, saved_left, right, right}) {
            const bool upper = s.size() % 16 == 0;
            for (int i = 0; i < 8; i++) s.push_back((int16_t)(upper ? v[i].hi : v[i].lo));
        }
        for (int x : params) s.push_back((int16_t)x);
        return s;
    }
    Volume saved_left[8];
};

class EnvelopeMix : public test::SampleTask {
protected:
    std::mt19937 rng{5};

    static std::vector<test::Command> set_volumes(const Parameters& p) {
        return {command(test::op_set_volume, 6 << 16 | (p.start_left & 0xFFFF), (uint32_t)p.dry << 16 | (p.wet & 0xFFFF)),
                command(test::op_set_volume, 4 << 16 | (p.right_target & 0xFFFF), (uint32_t)p.right_rate),
                command(test::op_set_volume, 0 << 16 | (p.left_target & 0xFFFF), (uint32_t)p.left_rate)};
    }
    static test::Command envelope_mix(bool init, const Parameters& p) {
        return command(test::op_envelope_mix, (init ? 0x10000u : 0u) | (p.start_right & 0xFFFF), state_at);
    }
    std::vector<int16_t> random_samples(int range) {
        std::uniform_int_distribution<int> value(-range, range);
        std::vector<int16_t> s(184);
        for (auto& v : s) v = (int16_t)value(rng);
        return s;
    }
    // Runs one command over random input and mixes; checks the mixes and the
    // state against the model.
    void check(Model& model, bool init, const Parameters& p, std::vector<test::Command> list) {
        list.push_back(envelope_mix(init, p));
        prepare(list);
        const std::vector<int16_t> in = random_samples(32767);
        std::vector<int16_t> mixes[4];
        put(0x500, in);
        for (int m = 0; m < 4; m++) put(mix_at[m], mixes[m] = random_samples(20000));
        ASSERT_EQ(dispatch(), game::exit_break);
        model.run(init, p, in, mixes);
        const char* names[4] = {"main left", "effect left", "main right", "effect right"};
        for (int m = 0; m < 4; m++) EXPECT_EQ(get(mix_at[m], 184), mixes[m]) << names[m];
        EXPECT_EQ(get_console(state_at, 40), model.state());
    }
};

TEST_F(EnvelopeMix, MatchesTheLaneModelOverTwoCommands) {
    const Parameters cases[] = {
        {0x1000, 0x2000, 0x6000, 0x00123456, 0x7000, 0x00089ABC, 0x5000, 0x2000},   // both rising
        {0x7000, 0x0100, 0x0800, -0x00400000, 0x7FFF, 0x01000000, 0x7FFC, 0x1234}, // left falling, right fast
        {0x4000, 0x4000, 0x4000, 0, 0x4000, 0, 0x6001, 0x3002},                    // still; sign and base bits
        {-0x2000, 0x7F00, -0x7000, -0x7FFF0000, 0x7FFF, 0x7FFF0000, 0x7FFF, -0x1},   // saturating ramps
    };
    test::on_every_vector_path([&] {
        for (const Parameters& p : cases) {
            SCOPED_TRACE(p.dry);
            Model model(p);
            check(model, true, p, set_volumes(p));
            // Later frames take everything from the state, not from set_volume.
            const Parameters other = {0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x777, 0x888};
            check(model, false, p, set_volumes(other));
        }
    });
}

// The volume itself, read back from the state: a zero rate keeps the starting
// volume in every lane, a ramp ends on its target.
TEST_F(EnvelopeMix, RampsHoldOrStopAtTheirTargets) {
    struct Case {
        Parameters p;
        int left, right; // upper halves at the end
    };
    const Case cases[] = {{{0x3000, 0x2000, 0x7000, 0, 0x6000, 0, 0x7FFC, 0}, 0x3000, 0x2000},
                          {{0x1000, 0x6000, 0x5000, 0x10000000, 0x0800, -0x10000000, 0x7FFC, 0}, 0x5000, 0x0800}};
    for (const Case& c : cases) {
        prepare([&] {
            auto list = set_volumes(c.p);
            list.push_back(envelope_mix(true, c.p));
            return list;
        }());
        ASSERT_EQ(dispatch(), game::exit_break);
        const std::vector<int16_t> state = get_console(state_at, 40);
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(state[i], c.left) << "left lane " << i;
            EXPECT_EQ(state[16 + i], c.right) << "right lane " << i;
        }
    }
}

} // namespace envelope_mix_test
