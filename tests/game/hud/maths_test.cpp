// The game's scalar maths: trigonometry, exponential, arc tables, angles,
// powers, springs, splines and vectors, on game data planted from its rules.
#include <cmath>
#include <limits>
#include <numbers>

#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/hud/vectors.h"
#include "game/player/player_moves.h"
#include "maths_fixture.h"

namespace {

using game::bits_float;
using game::float_bits;
using test::ulps_apart;

using GameMaths = test::GameMathsFixture;

// EXPECT_EQ compares infinities directly, but NaN equals nothing, not even itself, so a test that
// expects a NaN has to compare float_bits instead.
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float pi = std::numbers::pi_v<float>;

TEST_F(GameMaths, SineAndCosineEdges) {
    using namespace game::trig_data;
    // The NaN has a payload of its own, so the bit comparisons below show that the result was
    // loaded from nan_result. The argument passed through, or a NaN produced by arithmetic, would
    // have other bits.
    write_u32(nan_result, 0x7FC12345);
    // Sine and cosine get different values, neither a plausible accident, so a routine that reads
    // the other one's slot is caught.
    write_f32(sinf_huge_result, 0.25f);
    write_f32(cosf_huge_result, 0.75f);
    EXPECT_EQ(float_bits(f(game::sinf, 1e-5f)), float_bits(1e-5f)) << "below 2^-12 the argument comes back";
    EXPECT_EQ(float_bits(f(game::sinf, -1e-5f)), float_bits(-1e-5f));
    EXPECT_LE(ulps_apart(f(game::cosf, 0.0f), 1.0f), 1) << "no shortcut: the reduction still gives 1";
    EXPECT_EQ(float_bits(f(game::sinf, nan)), 0x7FC12345u);
    EXPECT_EQ(float_bits(f(game::cosf, nan)), 0x7FC12345u);
    EXPECT_EQ(f(game::sinf, 1e30f), 0.25f) << "from 2^28 on: the stored result";
    // An infinite argument takes the same path as a huge finite one, whatever its sign.
    EXPECT_EQ(f(game::cosf, -inf), 0.75f);
    EXPECT_LE(ulps_apart(f(game::tanf, 0.5f), static_cast<float>(std::tan(0.5))), 4);
}

// Advisory: the planted coefficients and the two-part pi keep the results
// within a few units of the host's double-precision sine over the range
// game code uses.
TEST_F(GameMaths, SineAndCosineFollowTheHostOverAHundredRadians) {
    // The worst error over all samples is kept and checked once at the end, so a failure gives one
    // number instead of thousands of lines.
    int64_t worst = 0;
    // Counting in integers and scaling by 0.005 keeps rounding from piling up over the 40001
    // samples, which run from -100 to 100 radians.
    for (int i = -20000; i <= 20000; i++) {
        const float x = static_cast<float>(i) * 0.005f;
        for (bool sine : {true, false}) {
            const double ref = sine ? std::sin(static_cast<double>(x)) : std::cos(static_cast<double>(x));
            const float got = f(sine ? game::sinf : game::cosf, x);
            // Near a zero the result is compared at the scale of 1/64.
            const double scale = std::max(std::fabs(ref), 1.0 / 64);
            // This is the float spacing at the size of the reference. For 0.7, ilogb gives -1 and
            // the unit is 2^-24; at the 1/64 floor it is 2^-29. Without the floor, the tiny
            // reference near a multiple of pi would turn a harmless absolute error into a huge
            // count.
            const double ulp = std::ldexp(1.0, std::ilogb(scale) - 23);
            // The cast drops the fraction, so a limit of 4 admits errors just under 5 units.
            worst = std::max(worst, static_cast<int64_t>(std::fabs(got - ref) / ulp));
        }
    }
    EXPECT_LE(worst, 4);
}

TEST_F(GameMaths, ArcsineRangesAndEnds) {
    using namespace game::trig_data;
    struct Row {
        float x, expected;
    };
    // The ends must return the stored constants bit for bit. Anything outside -1 to 1, infinity
    // and NaN included, gives zero, and a tiny argument comes back unchanged.
    const Row exact[] = {
        {1.0f, read_f32(asinf_at_one)},
        {-1.0f, read_f32(asinf_at_minus_one)},
        {1.5f, 0.0f},
        {-2.0f, 0.0f},
        {inf, 0.0f},
        {nan, 0.0f},
        {1e-30f, 1e-30f},
    };
    // Comparing bits also tells +0 from -0, so the out-of-range rows demand a positive zero.
    for (const Row& r : exact) EXPECT_EQ(float_bits(f(game::asinf, r.x)), float_bits(r.expected)) << r.x;
    // The low, middle and upper ranges meet without a step.
    int64_t worst = 0;
    for (int i = -1000; i <= 1000; i++) {
        const float x = static_cast<float>(i) / 1000.0f;
        worst = std::max(worst, ulps_apart(f(game::asinf, x), static_cast<float>(std::asin(static_cast<double>(x)))));
    }
    EXPECT_LE(worst, 4);
}

TEST_F(GameMaths, ExponentialSeriesAndLimits) {
    // 1 + 1e-8 rounds to 1 because floats just above 1 are about 1.2e-7 apart.
    EXPECT_EQ(f(game::expf, 1e-8f), 1.0f);
    EXPECT_EQ(f(game::expf, 0.0f), 1.0f);
    // e^-200 is far below the smallest float, so zero is the only sensible result here.
    EXPECT_EQ(f(game::expf, -200.0f), 0.0f);
    EXPECT_EQ(f(game::expf, 1000.0f), inf) << "the stored large result";
    EXPECT_EQ(f(game::expf, inf), inf) << "an infinite argument counts as large";
    EXPECT_EQ(f(game::expf, -inf), 0.0f);
    // NaN gives 0 here and is not passed on, unlike in sinf and cosf.
    EXPECT_EQ(f(game::expf, nan), 0.0f);
    int64_t worst = 0;
    for (int i = -200; i <= 200; i++) {
        const float x = static_cast<float>(i) * 0.1f;
        worst = std::max(worst, ulps_apart(f(game::expf, x), static_cast<float>(std::exp(static_cast<double>(x)))));
    }
    EXPECT_LE(worst, 32) << "n × ln 2 rounds in the reduction";
}

TEST_F(GameMaths, SixteenBitArcTables) {
    using namespace game::trig_data;
    // Synthetic tables whose entries show which table and entry a lookup used.
    for (uint32_t i = 0; i < 61; i++) write_u16(acos_table_coarse + 2 * i, static_cast<uint16_t>(60000 - 512 * i));
    // The tables disagree on purpose where they meet. At 0x7800 the coarse table's entry 60 holds
    // 29280 while this one starts at 20000; at 0x7FE0 this table's entry 63 holds 13700 while the
    // finest starts at 5000. A lookup that switches table too late shows at once.
    for (uint32_t i = 0; i < 64; i++) write_u16(acos_table_fine + 2 * i, static_cast<uint16_t>(20000 - 100 * i));
    for (uint32_t i = 0; i < 5; i++) write_u16(acos_table_finest + 2 * i, static_cast<uint16_t>(5000 - 1000 * i));
    struct Row {
        int32_t v, expected;
    };
    // Entries are 512 apart in the coarse table, 32 in the fine one and 8 in the finest. So 0x7800
    // + 48 is one and a half fine entries in, 20000 - 150. 0x7FFF is 31 past 0x7FE0, three entries
    // and 7/8 of the next: 5000 - 3000 - 875 = 1125. The value 60000 also requires entries to be
    // read as unsigned.
    const Row rows[] = {
        {0, 60000},
        {256, 60000 - 256},                  // halfway between coarse entries 0 and 1
        {0x7800, 20000},                     // the fine table starts
        {0x7800 + 48, 20000 - 150},
        {0x7FE0, 5000},                      // the finest table starts
        {0x7FFF, 5000 - 3000 - (1000 * 7 >> 3)},
    };
    for (const Row& r : rows) EXPECT_EQ(S32(call(game::acos_u16_lookup, r.v)), r.expected) << r.v;
    const int32_t at_top = S32(call(game::acos_u16_lookup, 0x7FFF));
    // Negative arguments are mirrored: acos(-v) is 0xFFFF minus acos(v), here 65535 - 1125 =
    // 64410.
    EXPECT_EQ(U32(call(game::acos_s16, 0xFFFF8001u)), U32(0xFFFF - at_top)) << "-0x7FFF";
    EXPECT_EQ(U32(call(game::acos_s16, 0x7FFF)), U32(at_top));
    EXPECT_EQ(S32(call(game::asin_s16, 0x7FFF)), 0x7FFF - at_top);
    // The arcsine is a quarter turn minus the arccosine, as a signed 16-bit value. The two ends
    // differ by one in size: 0x7FFF gives 31642 and -0x7FFF gives -31643.
    EXPECT_EQ(S32(call(game::asin_s16, 0xFFFF8001u)), static_cast<int16_t>(at_top - 0x8000)) << "sign-extended";

    // With the planted tables: the float forms clamp their argument.
    test::plant_game_maths(rdram);
    // The remaining checks compare with real angles, so they need the synthetic entries replaced
    // first.
    EXPECT_NEAR(f(game::acos_table_f, 0.0f), pi / 2, 1e-3f);
    EXPECT_NEAR(f(game::acos_table_f, -1.0f), pi, 3e-3f) << "interpolated next to the end of the table";
    EXPECT_EQ(f(game::acos_table_f, 3.0f), f(game::acos_table_f, 1.0f));
    EXPECT_NEAR(f(game::asinf_fixed, 0.5f), pi / 6, 1e-3f);
    EXPECT_NEAR(f(game::asinf_fixed, -0.5f), -pi / 6, 1e-3f);
}

TEST_F(GameMaths, ByteIndexedArcsineTable) {
    using namespace game::trig_data;
    // Near 0.5 a step of 1/255 in the argument moves the arcsine by about 0.0045, which is why
    // this tolerance is wider than for the 16-bit tables.
    EXPECT_NEAR(f(game::asinf_table, 0.5f), pi / 6, 5e-3f);
    EXPECT_EQ(f(game::asinf_table, -0.5f), -f(game::asinf_table, 0.5f));
    // A quarter turn would be 64, but the top of the table yields 63. The negative side is 255 -
    // 63 = 192, so the two ends are not exact mirrors in a 256-step circle.
    EXPECT_EQ(f(game::asin_byte_angle, 1.0f), 63.0f);
    EXPECT_EQ(f(game::asin_byte_angle, -1.0f), 192.0f) << "255 minus the entry";
    EXPECT_EQ(f(game::asin_byte_angle, 0.0f), 0.0f);
    // At the top entry the blend runs towards the stored end value.
    write_f32(asinf_table_lerp_end_value, 70000.0f);
    // The argument lies half an entry past the last index, 255, so the blend fraction is 0.5. The
    // end value of 70000 is larger than any 16-bit entry can be, which makes its share visible.
    // The expected value keeps this order of operations because the comparison is exact.
    const float a = static_cast<float>(test::planted::asin_entry(255));
    const float expected = (((70000.0f - a) * 0.5f + a) * (pi / 2)) / 65536.0f;
    EXPECT_EQ(f(game::asinf_table_lerp, 255.5f / 255.0f), expected);
    // An argument past the table reads its last entry, not the memory after.
    EXPECT_EQ(f(game::asinf_table, 1000.0f), f(game::asinf_table, 1.0f));
    // The limit has to apply to magnitudes that no integer index can hold, too.
    EXPECT_EQ(f(game::asin_byte_angle, -1e30f), 192.0f);
}

TEST_F(GameMaths, AngleDifferencesAndBlend) {
    struct Row {
        float a, b, expected;
    };
    // The result is b - a, moved by at most one turn. 170 to -170 is -340 + 360 = 20. A half turn
    // comes out as -180 in both directions, so the range is -180 up to but not including 180. 0 to
    // 600 gives 240, outside that range, so callers must pass angles that are less than about a
    // turn and a half apart.
    const Row rows[] = {
        {170, -170, 20}, {-170, 170, -20}, {0, 180, -180}, {180, 0, -180}, {10, 20, 10},
        {0, 600, 240},  // one 360 step only
    };
    for (const Row& r : rows) EXPECT_EQ(f(game::angle_delta_deg, r.a, r.b), r.expected) << r.a << " to " << r.b;
    struct IntRow {
        int32_t a, b, expected;
    };
    // The integer form keeps the same half-open range: 181 to 0 is -181 + 360 = 179, and -100 to
    // 100 is 200 - 360 = -160.
    const IntRow int_rows[] = {{0, 180, -180}, {0, 179, 179}, {180, 0, -180}, {181, 0, 179}, {-100, 100, -160}};
    for (const IntRow& r : int_rows) {
        EXPECT_EQ(S32(call(game::angle_delta_int_deg, r.a, r.b)), r.expected) << r.a << " to " << r.b;
    }
    // The first two float arguments travel in f12 and f14, which call does not set from its list.
    // The two zeros below only hold the places of a0 and a1, so that the third argument lands in
    // a2.
    ctx.f12.fl = 0.5f;
    ctx.f14.fl = 350.0f;
    call(game::angle_lerp_deg, 0, 0, float_bits(10.0f));
    // From 350 to 10 the short way is +20, and half of that added to 350 gives 360, not 0.
    EXPECT_EQ(ctx.f0.fl, 360.0f) << "the fraction comes first; the result is not wrapped";
}

TEST_F(GameMaths, AngleWrap) {
    struct Row {
        float in, out;
    };
    // -725 needs three turns added to reach 355. At 1e30 the spacing between floats is far above
    // 360, so subtracting single turns would change nothing and a loop doing so would not end.
    const Row rows[] = {
        {-725, 355}, {360, 0}, {359.5f, 359.5f}, {720.25f, 0.25f}, {0, 0},
        {1e30f, std::fmod(1e30f, 360.0f)},  // reduced in one exact step
        {inf, 0}, {-inf, 0},                 // no number of steps reduces these
    };
    for (const Row& r : rows) {
        write_f32(scratch, r.in);
        call(game::angle_wrap_360_ptr, scratch);
        EXPECT_EQ(read_f32(scratch), r.out) << r.in;
    }
}

TEST_F(GameMaths, ByteAngleSineAndCosine) {
    // The table covers one quarter, entries 0 to 64, and the other three quarters are read from it
    // by mirroring and changing sign.
    auto table = [&](uint32_t n) { return read_f32(game::byte_cos_table + 4 * n); };
    auto cos_of = [&](uint32_t a) {
        call(game::byte_angle_cosf, a);
        return ctx.f0.fl;
    };
    auto sin_of = [&](uint32_t a) {
        call(game::byte_angle_sinf, a);
        return ctx.f0.fl;
    };
    EXPECT_EQ(cos_of(0), table(0));
    EXPECT_EQ(cos_of(64), table(64));
    // In the second quarter the index is 128 - a with the sign flipped, so 100 reads entry 28. In
    // the third it is a - 128, still negative, and in the last 256 - a, positive again, so 200
    // reads entry 56.
    EXPECT_EQ(cos_of(100), -table(28));
    EXPECT_EQ(cos_of(128), -table(0));
    EXPECT_EQ(cos_of(192), -table(64));
    EXPECT_EQ(cos_of(200), table(56));
    EXPECT_EQ(cos_of(256), table(0)) << "only the low 8 bits count";
    // Sine is the cosine of the angle less 64, so 64 reads entry 0 and 192 becomes 128, which is
    // minus entry 0.
    EXPECT_EQ(sin_of(64), table(0));
    EXPECT_EQ(sin_of(0), -table(64)) << "192 after the quarter turn back";
    EXPECT_EQ(sin_of(192), -table(0));
}

TEST_F(GameMaths, AnglesOfDirections) {
    struct Row {
        float x, y, z;
        int32_t byte_angle;
        float yaw;
    };
    const int32_t diagonal = test::planted::asin_entry(180) >> 10;  // asin(0.707) as a byte angle
    // Both angles are 0 towards -z but turn opposite ways: towards -x the yaw is 90 while the byte
    // angle is 192. The height y plays no part, and a vector without horizontal length gives 0 for
    // both.
    const Row rows[] = {
        {0, 5, 0, 0, 0},            // no horizontal length
        {0, 0, -1, 0, 0},
        {-1, 0, 0, 192, 90},
        {0, 0, 1, 128, 180},
        {1, 0, 0, 63, 270},
        {1, 0, 1, 128 - diagonal, 225},
    };
    for (const Row& r : rows) {
        vec(scratch, r.x, r.y, r.z);
        EXPECT_EQ(S32(call(game::byte_angle_of_xz, scratch)), r.byte_angle) << r.x << "," << r.z;
        call(game::yaw_deg_of_vec, scratch);
        EXPECT_NEAR(ctx.f0.fl, r.yaw, 1e-4f) << r.x << "," << r.z;
    }
    struct Atan {
        float y, x, expected;
    };
    // Arguments come as y, then x, and results run from 0 up to 2 pi, so (-1, 0) gives 3 pi / 2
    // where the C library's atan2 gives -pi / 2.
    const Atan atan_rows[] = {
        {0, -1, pi}, {0, 1, 0}, {1, 0, pi / 2}, {-1, 0, 3 * pi / 2}, {-1, 1, 7 * pi / 4},
        {1, 1, pi / 4}, {1, -1, 3 * pi / 4}, {-1, -1, 5 * pi / 4}, {0.5f, 0.8660254f, pi / 6},
    };
    for (const Atan& r : atan_rows) {
        EXPECT_NEAR(f(game::atan2f_positive, r.y, r.x), r.expected, 1e-3f) << r.y << "," << r.x;
    }
}

TEST_F(GameMaths, Powers) {
    // The host's logarithm stands in for the game's, and counting its calls shows which way powf
    // computed a result.
    neighbours.fake(game::fn::logf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::log(c->f12.fl); });
    struct Row {
        float x, y, expected;
    };
    // Some results differ from the C library's pow: 0^0 is 0, not 1, and a negative base with a
    // fractional exponent gives 0, not NaN.
    const Row rows[] = {
        {0, 0, 0}, {0, -1, 0}, {2, 0, 1}, {-2, 3, -8}, {-2, 0.5f, 0}, {2, -2, 0.25f}, {3, 1, 3},
        {-1, 1073741824.0f, 1},  // 2^30: an even count
        {0.5f, 1e30f, 0}, {2, 1e30f, inf}, {2, inf, inf}, {0.5f, -inf, inf}, {1, inf, 1},
    };
    for (const Row& r : rows) EXPECT_EQ(f(game::powf, r.x, r.y), r.expected) << r.x << "^" << r.y;
    // The count covers every row above, so the zero bases, the infinite exponents and -2^0.5 also
    // return without a logarithm.
    EXPECT_EQ(neighbours.count(game::fn::logf), 0u) << "whole exponents multiply";
    EXPECT_NEAR(f(game::powf, 4.0f, 0.5f), 2.0f, 1e-6f);
    EXPECT_EQ(neighbours.count(game::fn::logf), 1u);
    // Past 2^24 the float countdown could not finish: the exponent is split
    // into 2^24 steps and a squaring.
    const float steps = f(game::powf, 1.0000001f, 16777216.0f);
    // 33554432 is 2^25, two lots of 2^24, so the result must equal the square of the 2^24 power
    // exactly. Taking 1 from 2^25 rounds back to 2^25 in a float, which is why a plain countdown
    // would stick.
    EXPECT_EQ(f(game::powf, 1.0000001f, 33554432.0f), steps * steps);
}

TEST_F(GameMaths, SpringsStopOnTheTarget) {
    const game::vaddr value = scratch, velocity = scratch + 4;
    struct Row {
        float start, target, gain, response, dt;
        float value, velocity;
    };
    // The rows follow velocity += ((target - value) * gain - velocity) * response * dt, then value
    // += velocity * dt. The first gives 10 * 0.5 * 0.5 = 2.5 for both. Landing exactly on the
    // target keeps the velocity; only a step that would pass it zeroes the velocity.
    const Row rows[] = {
        {0, 10, 0.5f, 0.5f, 1, 2.5f, 2.5f},  // on its way
        {0, 10, 1, 1, 1, 10, 10},            // lands exactly on it
        {0, 10, 2, 1, 1, 10, 0},             // would pass it: stops there
        {10, 0, 2, 1, 1, 0, 0},              // from above
    };
    for (const Row& r : rows) {
        // The spring updates both words in place, so each row has to reset them.
        write_f32(value, r.start);
        write_f32(velocity, 0.0f);
        call(game::spring_approach, value, float_bits(r.target), velocity, float_bits(r.gain), float_bits(r.response),
             float_bits(r.dt));
        EXPECT_EQ(read_f32(value), r.value);
        EXPECT_EQ(read_f32(velocity), r.velocity);
    }
    // The difference is taken the short way: 350 to 10 is 20, the velocity becomes 10, and 360
    // wraps to 0. From 5 the step of 20 would pass 10, so it lands there; from 0 to 20 the step of
    // 80 is let through.
    const Row angle_rows[] = {
        {350, 10, 1, 0.5f, 1, 0, 10},  // the short way through 360, wrapped
        {5, 10, 4, 1, 1, 10, 0},       // near the target a passing step lands on it
        {0, 20, 4, 1, 1, 80, 80},      // 10 degrees or more away it may pass
        {10, 350, 1, 0.5f, 1, 0, -10},
    };
    for (const Row& r : angle_rows) {
        write_f32(value, r.start);
        write_f32(velocity, 0.0f);
        call(game::angle_spring_approach, value, float_bits(r.target), velocity, float_bits(r.gain),
             float_bits(r.response), float_bits(r.dt));
        EXPECT_EQ(read_f32(value), r.value) << r.start << " to " << r.target;
        EXPECT_EQ(read_f32(velocity), r.velocity);
    }
    // Moving already, with a step of 2: the velocity eases by its own
    // difference, and both it and the move scale with the step.
    struct Moving {
        recomp_func_t* spring;
        float start, target, gain, response, dt, velocity_before;
        float value, velocity;
    };
    // In the first row the pull is 8 * 0.5 = 4, the velocity becomes 1 + (4 - 1) * 0.25 * 2 = 2.5,
    // and the value 2 + 2.5 * 2 = 7. The fifth row reaches 362, exactly the target after wrapping,
    // so it keeps its velocity of 3.
    const Moving moving[] = {
        {game::spring_approach, 2, 10, 0.5f, 0.25f, 2, 1, 7, 2.5f},
        {game::spring_approach, 2, 10, 0.5f, 0.25f, 2, -3, 3, 0.5f},
        {game::spring_approach, 2, 10, 1, 0.5f, 2, 4, 10, 0},          // would reach 18: stops on the target
        {game::angle_spring_approach, 350, 2, 0.5f, 0.25f, 2, 1, 357, 3.5f},  // 12 the short way
        {game::angle_spring_approach, 356, 2, 0.5f, 0.5f, 2, 1, 2, 3},    // near: 362 wraps to 2
        {game::angle_spring_approach, 356, 2, 2, 0.5f, 2, 2, 2, 0},       // near, would pass it: lands
    };
    for (const Moving& r : moving) {
        write_f32(value, r.start);
        write_f32(velocity, r.velocity_before);
        call(r.spring, value, float_bits(r.target), velocity, float_bits(r.gain), float_bits(r.response),
             float_bits(r.dt));
        EXPECT_EQ(read_f32(value), r.value) << r.start << " to " << r.target << " moving " << r.velocity_before;
        EXPECT_EQ(read_f32(velocity), r.velocity) << r.start << " to " << r.target << " moving " << r.velocity_before;
    }
}

TEST_F(GameMaths, CatmullRomSpline) {
    // Segment i uses points i to i + 3 and runs from point i + 1 to point i + 2, so five points
    // allow only segments 0 and 1.
    const float p[5] = {1, 4, -2, 7, 3};
    for (uint32_t i = 0; i < 5; i++) write_f32(scratch + 4 * i, p[i]);
    auto value = [&](int32_t i, float t) {
        call(game::catmull_rom_f, scratch, i, float_bits(t));
        return ctx.f0.fl;
    };
    EXPECT_EQ(value(0, 0.0f), 4.0f);
    EXPECT_NEAR(value(0, 1.0f), -2.0f, 1e-6f);
    EXPECT_EQ(value(1, 0.0f), -2.0f);
    const game::vaddr out = scratch + 0x40;
    call(game::catmull_rom_tangent_f, scratch, 0, float_bits(0.0f), out);
    EXPECT_EQ(read_f32(out), -1.5f) << "(p2 - p0) / 2";
    EXPECT_EQ(ctx.f0.fl, 4.0f) << "and the value";
    call(game::catmull_rom_tangent_f, scratch, 0, float_bits(1.0f), out);
    EXPECT_NEAR(read_f32(out), 1.5f, 1e-6f) << "(p3 - p1) / 2";
    // Between the points the cubic's terms show: K3 12, K2 -16.5, K1 -1.5
    // for the first segment, -14, 21.5, 1.5 for the second.
    EXPECT_EQ(value(0, 0.5f), 0.625f);
    // -14/64 + 21.5/16 + 1.5/4 - 2 = -0.5. Each term is an exact binary fraction, so equality can
    // be demanded.
    EXPECT_EQ(value(1, 0.25f), -0.5f);
    call(game::catmull_rom_tangent_f, scratch, 0, float_bits(0.5f), out);
    // The derivative 3 * 12 * 0.25 - 2 * 16.5 * 0.5 - 1.5 is -9.
    EXPECT_EQ(read_f32(out), -9.0f);
    EXPECT_EQ(ctx.f0.fl, 0.625f);
}

TEST_F(GameMaths, VectorsMayWriteOverTheirInputs) {
    const game::vaddr a = scratch, b = scratch + 16;
    vec(a, 1, 2, 3);
    vec(b, 10, 20, 30);
    // The output is also an input here and in most calls below, so each result must come out right
    // although the routine overwrites its own source. Every step starts from the vectors the
    // previous one left.
    call(game::vec3_add, a, b, a);
    EXPECT_EQ(vec(a), (std::array<float, 3>{11, 22, 33}));
    call(game::vec3_sub, a, b, b);
    EXPECT_EQ(vec(b), (std::array<float, 3>{1, 2, 3}));
    // vec3_delta is second minus first, the reverse of vec3_sub: (11, 22, 33) - (1, 2, 3).
    call(game::vec3_delta, b, a, a);
    EXPECT_EQ(vec(a), (std::array<float, 3>{10, 20, 30}));
    call(game::vec3_scale, a, float_bits(0.5f), a);
    EXPECT_EQ(vec(a), (std::array<float, 3>{5, 10, 15}));
    // Length 7: each part times 1/7 differs from the part divided by 7 in y.
    vec(a, 2, -3, 6);
    call(game::vec3_normalize_to, a, a);
    const float seventh = 1.0f / 7.0f;
    EXPECT_EQ(vec(a), (std::array<float, 3>{2 * seventh, -3 * seventh, 6 * seventh}));
    EXPECT_NE(read_f32(a + 4), -3.0f / 7.0f) << "the reciprocal is what multiplies";
    vec(a, 0, 0, 0);
    call(game::vec3_normalize_to, a, b);
    EXPECT_EQ(vec(b), (std::array<float, 3>{0, 0, 0})) << "a zero vector stays zero";
    vec(a, 1, 1, 1);
    vec(b, 3, -2, 7);
    // The direction runs from the first point to the second: (2, -3, 6), again of length 7,
    // written over the second point.
    call(game::vec3_direction, a, b, b);
    EXPECT_EQ(vec(b), (std::array<float, 3>{2 * seventh, -3 * seventh, 6 * seventh}));
}

TEST_F(GameMaths, ProbeBoxAndPlane) {
    auto box = [&] {
        std::array<float, 8> out;
        for (uint32_t i = 0; i < 8; i++) out[i] = read_f32(game::probe_box + 4 * i);
        return out;
    };
    ctx.f12.fl = 4.0f;
    ctx.f14.fl = 2.0f;
    call(game::probe_box_set, 0, 0, float_bits(6.0f));
    // The three sizes are followed by their halves, then the second and third sizes divided by the
    // first: 2/4 and 6/4.
    EXPECT_EQ(box(), (std::array<float, 8>{4, 2, 6, 2, 1, 3, 0.5f, 1.5f}));
    write_f32(game::probe_zero_width, 8.0f);
    ctx.f12.fl = 0.0f;
    ctx.f14.fl = 2.0f;
    call(game::probe_box_set, 0, 0, float_bits(6.0f));
    // A zero width stays zero in the box and in its half; only the divisor is replaced, giving 2/8
    // and 6/8.
    EXPECT_EQ(box(), (std::array<float, 8>{0, 2, 6, 0, 1, 3, 0.25f, 0.75f})) << "ratios over the stored width";

    ctx.f12.fl = 0.0f;
    ctx.f14.fl = 2.0f;
    call(game::plane_from_points, 0, 0, float_bits(0.0f), float_bits(1.0f), float_bits(2.0f), float_bits(0.0f),
         float_bits(0.0f), float_bits(2.0f), float_bits(1.0f));
    // With a (0, 2, 0), b (1, 2, 0) and c (0, 2, 1), the normal is (a - b) × (a - c). Swapping b
    // and c would turn it round.
    EXPECT_EQ(vec(game::col_plane), (std::array<float, 3>{0, -1, 0}));
    // The fourth word is the dot product of the normal and a, so points p on the plane satisfy n ·
    // p = d, with no sign change.
    EXPECT_EQ(read_f32(game::col_plane + 12), -2.0f);
    // Points in general position: every component of the normal has terms
    // of its own. a (1, 2, 3), b (4, 0, -1), c (-2, 5, 1): u = a - b =
    // (-3, 2, 4), v = a - c = (3, -3, 2).
    ctx.f12.fl = 1.0f;
    ctx.f14.fl = 2.0f;
    call(game::plane_from_points, 0, 0, float_bits(3.0f), float_bits(4.0f), float_bits(0.0f), float_bits(-1.0f),
         float_bits(-2.0f), float_bits(5.0f), float_bits(1.0f));
    // The normal is not scaled to length 1, so d is in the same unscaled measure. The other points
    // agree: b gives 64 + 0 - 3 = 61 and c gives -32 + 90 + 3 = 61.
    EXPECT_EQ(vec(game::col_plane), (std::array<float, 3>{16, 18, 3}));
    EXPECT_EQ(read_f32(game::col_plane + 12), 61.0f) << "16 + 36 + 9";
}

} // namespace
