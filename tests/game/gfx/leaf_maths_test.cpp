#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "game/gfx/leaf_maths.h"
#include "game/kernel/fatal.h"
#include "support/game_fixture.h"

namespace {

using LeafMaths = test::GameFixture;

TEST_F(LeafMaths, Dist2dApprox) {
    struct Row {
        int32_t x0, z0, x1, z1, expected;
    };
    const Row rows[] = {
        {0, 0, 3, 4, 6},     // 4 + 3 - 1
        {3, 4, 0, 0, 6},     // symmetric
        {0, 0, 4, 4, 6},     // a tie halves dx: 8 - 2
        {0, 0, 5, 5, 8},
        {5, 5, 5, 5, 0},
        {-10, 0, 10, 0, 20}, // one axis only
        {0, 0, -7, 3, 9},    // 7 + 3 - 1
    };
    for (const Row& r : rows) {
        EXPECT_EQ(static_cast<int64_t>(call(game::dist2d_approx, r.x0, r.z0, r.x1, r.z1)), r.expected)
            << r.x0 << "," << r.z0 << " to " << r.x1 << "," << r.z1;
    }
}

TEST_F(LeafMaths, Dist2dTailSubtracts) {
    ctx.r2 = 10;
    ctx.r8 = 3;
    game::dist2d_approx_tail(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 7u);
}

TEST_F(LeafMaths, Dist3dApprox) {
    struct Row {
        int32_t dx, dy, dz, expected;
    };
    const Row rows[] = {
        {3, -4, 12, 13},  // 12 + (4 * 11) / 32 + 3 / 4
        {0, 0, -7, 7},
        {12, 3, -4, 13},  // the order of the axes does not matter
        {10, 10, 10, 15}, // 10 + 110 / 32 + 10 / 4
        {0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(static_cast<int64_t>(call(game::dist3d_approx, r.dx, r.dy, r.dz)), r.expected)
            << r.dx << "," << r.dy << "," << r.dz;
    }
}

TEST_F(LeafMaths, RandomSequenceFromSeedZero) {
    call(game::rand_seed, 0);
    EXPECT_EQ(read_u64(game::rand_state), 1u);
    EXPECT_EQ(ctx.r4, 0u) << "the seed register is cleared";
    struct Step {
        uint64_t state;
        int64_t result;
    };
    const Step steps[] = {
        {0x100001000, 0x00001000},
        {0x81000010, static_cast<int32_t>(0x81000010)},  // sign-extended
        {0x40810400, 0x40810400},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(static_cast<int64_t>(call(game::rand_u32)), s.result);
        EXPECT_EQ(read_u64(game::rand_state), s.state);
    }
}

TEST_F(LeafMaths, SeedIsSignExtendedPlusOne) {
    call(game::rand_seed, 0x80000000u);
    EXPECT_EQ(read_u64(game::rand_state), 0xFFFFFFFF80000001u);
    // Minus one makes the state 0, a fixed point.
    call(game::rand_seed, 0xFFFFFFFFu);
    EXPECT_EQ(read_u64(game::rand_state), 0u);
    write_f32(game::rand_unit_scale, 1.0f / 65536);
    for (int i = 0; i < 3; i++) EXPECT_EQ(call(game::rand_u32), 0u);
    game::rand_unit(rdram, &ctx);
    EXPECT_EQ(ctx.f0.fl, 0.0f);
}

TEST_F(LeafMaths, OnlyTheLow33BitsOfTheStateCount) {
    write_u64(game::rand_state, 0x123456789ULL);
    const gpr first = call(game::rand_u32);
    const uint64_t next_state = read_u64(game::rand_state);
    write_u64(game::rand_state, 0xABCD000123456789ULL);  // the same below bit 33
    EXPECT_EQ(call(game::rand_u32), first);
    EXPECT_EQ(read_u64(game::rand_state), next_state);
}

TEST_F(LeafMaths, RandUnitScalesTheLow16Bits) {
    write_f32(game::rand_unit_scale, 1.0f / 65536);
    call(game::rand_seed, 0);
    game::rand_unit(rdram, &ctx);
    EXPECT_EQ(ctx.f0.fl, 4096.0f / 65536);
    EXPECT_EQ(read_u64(game::rand_state), 0x100001000u) << "one step, as rand_u32";
}

// Synthetic constants of the right roles: the Taylor terms of the sine for
// small arguments, a minimax set for reduced ones (so that each path shows
// which set it reads), a quarter turn, 1/pi and pi split in two parts.
constexpr float small_coefs[4] = {1.0f / 362880, -1.0f / 5040, 1.0f / 120, -1.0f / 6};
constexpr float reduced_coefs[4] = {2.7183114e-6f, -1.9515296e-4f, 8.3321608e-3f, -0.16666654f};

class FastSine : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        for (int i = 0; i < 4; i++) {
            write_f32(game::fast_sinf_small_coefs + 4 * i, small_coefs[i]);
            write_f32(game::fast_sinf_reduced_coefs + 4 * i, reduced_coefs[i]);
        }
        const float pi_high = std::numbers::pi_v<float>;
        write_f32(game::fast_cosf_quarter_turn, std::numbers::pi_v<float> / 2);
        write_f32(game::fast_sinf_inv_pi, std::numbers::inv_pi_v<float>);
        write_f32(game::fast_sinf_pi_high, pi_high);
        write_f32(game::fast_sinf_pi_low, static_cast<float>(std::numbers::pi - pi_high));
    }

    float run(recomp_func_t* f, float x) {
        ctx.f12.fl = x;
        f(rdram, &ctx);
        return ctx.f0.fl;
    }
};

TEST_F(FastSine, SpecialValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(run(game::fast_sinf, 0.0001f), 0.0001f) << "below 2^-12 unchanged";
    EXPECT_TRUE(std::signbit(run(game::fast_sinf, -0.0f)));
    EXPECT_EQ(run(game::fast_sinf, -0.0f), 0.0f);
    EXPECT_EQ(run(game::fast_sinf, 1.0e9f), 0.0f);
    EXPECT_EQ(run(game::fast_sinf, std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(run(game::fast_sinf, nan), 0.0f);
    EXPECT_EQ(run(game::fast_sinf, -nan), 0.0f);
}

TEST_F(FastSine, FollowsTheSineOverItsRange) {
    for (float x : {0.001f, 0.3f, -1.0f, 1.49f, 1.5f, 2.0f, -3.0f, 4.7f, 10.0f, -100.0f, 1000.0f}) {
        EXPECT_NEAR(run(game::fast_sinf, x), std::sin(x), 2e-4) << x;
        EXPECT_NEAR(run(game::fast_cosf, x), std::cos(x), 2e-4) << x;
    }
}

TEST_F(FastSine, OddMultiplesOfPiNegate) {
    for (float x : {0.2f, 1.2f, 2.0f}) {
        for (int k : {1, 3, -5}) {
            const float shifted = x + static_cast<float>(k * std::numbers::pi);
            EXPECT_NEAR(run(game::fast_sinf, shifted), -run(game::fast_sinf, x), 1e-5) << x << " + " << k << " pi";
        }
    }
}

// The odd polynomial's tail of either path: ((k1 z + k2) z + k3) z + k4.
float tail(const float (&k)[4], float z) {
    float p = k[0] * z;
    p = k[1] + p;
    p = p * z;
    p = k[2] + p;
    p = p * z;
    return k[3] + p;
}

// Bit for bit at arguments where the other grouping of each path's last
// products gives another float: below 1.5 p·(z·x) with the small set, above
// it (p·z)·r with the reduced set after a reduction by the nearest multiple
// of pi (-1.8 is reduced by -pi, 5.3 by 2 pi; truncation would take 0 and pi).
TEST_F(FastSine, EachPathTakesItsOwnCoefficientsAndGrouping) {
    for (float x : {0.9827004f, 1.4f}) {
        const float z = x * x;
        EXPECT_EQ(run(game::fast_sinf, x), tail(small_coefs, z) * (z * x) + x) << x;
    }
    const float pi_high = std::numbers::pi_v<float>;
    const float pi_low = static_cast<float>(std::numbers::pi - pi_high);
    for (float x : {-1.8f, 5.3f}) {
        const float n = std::nearbyint(x * std::numbers::inv_pi_v<float>);
        float r = x - pi_high * n;
        r = r - pi_low * n;
        const float z = r * r;
        const float p = tail(reduced_coefs, z) * z;
        const float sine = p * r + r;
        EXPECT_EQ(run(game::fast_sinf, x), static_cast<int32_t>(n) % 2 != 0 ? -sine : sine) << x;
    }
}

// The cosine runs the sine's steps itself on the angle plus a quarter turn
// (left in f12), so a replaced fast_sinf changes no cosine.
TEST_F(FastSine, CosineRunsTheSineStepsItself) {
    const float quarter = std::numbers::pi_v<float> / 2;
    const float want[2] = {run(game::fast_sinf, 0.7f + quarter), run(game::fast_sinf, -1.8f + quarter)};
    neighbours.fake(game::fn::fast_sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = 7.0f; });
    EXPECT_EQ(run(game::fast_cosf, 0.7f), want[0]);
    EXPECT_EQ(ctx.f12.fl, 0.7f + quarter);
    EXPECT_EQ(run(game::fast_cosf, -1.8f), want[1]);
    EXPECT_EQ(neighbours.count(game::fn::fast_sinf), 0u);
}

TEST_F(LeafMaths, TrapReportsItselfAndTheCaller) {
    write_u32(game::run_phase, 0x05000000);
    ctx.r31 = game::reg_of(0x1509B4F8);
    const auto stop = stop_of([&] { game::fatal_error_trap(rdram, &ctx); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trap, game::fn::fatal_error_trap.address);
    EXPECT_EQ(stop->caller, 0x1509B4F8u);
    EXPECT_EQ(read_u32(game::run_phase), 0x05000000u) << "the phase word is left as it was";
}

} // namespace
