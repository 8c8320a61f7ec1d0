/*
 * Checks the arithmetic support routines of recomp.h against results worked out by hand. The
 * conversion tests write a control word with set_cop1_cs and then convert, because CVT results
 * depend on that mode while TRUNC, FLOOR and CEIL results do not. The mode stays set on the
 * calling thread, so tests that change it put 0 back. The integer tests need no setup: they pass
 * operands in and compare full 64-bit results, upper halves included.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <thread>

#include "recomp.h"

namespace support_routines_test {

// Conversion inputs are laundered through volatile so the compiler cannot
// fold them at one rounding mode.
float as_runtime(float v) {
    volatile float x = v;
    return x;
}

class RoundingMode : public ::testing::Test {
protected:
    // Runs after a failed expectation too, so a mode left by one test cannot alter the next one on
    // this thread.
    void TearDown() override { set_cop1_cs(0); }
};

TEST_F(RoundingMode, ControlWordSelectsTheThreadsRoundingMode) {
    // Mode 1 drops the fraction, 0 rounds to nearest, 2 rounds up and 3 rounds down.
    set_cop1_cs(1);
    EXPECT_EQ(get_cop1_cs(), 1u);
    EXPECT_EQ(CVT_W_S(as_runtime(2.7f)), 2);
    EXPECT_EQ(CVT_W_D((double)as_runtime(-2.7f)), -2);
    set_cop1_cs(0);
    EXPECT_EQ(get_cop1_cs(), 0u);
    EXPECT_EQ(CVT_W_S(as_runtime(2.7f)), 3);
    EXPECT_EQ(CVT_W_S(as_runtime(2.5f)), 2) << "ties go to even";
    set_cop1_cs(2);
    EXPECT_EQ(CVT_W_S(as_runtime(2.1f)), 3);
    set_cop1_cs(3);
    EXPECT_EQ(CVT_W_S(as_runtime(-2.1f)), -3);
    EXPECT_EQ(get_cop1_cs(), 3u);
}

TEST_F(RoundingMode, OnlyTheRoundingFieldIsKept) {
    // Just the low two bits survive: 0x01000001 reads back as 1, and 0x7C, whose low two bits are
    // clear, as 0.
    set_cop1_cs(0x01000001);
    EXPECT_EQ(get_cop1_cs(), 1u);
    EXPECT_EQ(CVT_W_S(as_runtime(2.7f)), 2);
    set_cop1_cs(0x7C);
    EXPECT_EQ(get_cop1_cs(), 0u) << "flag and enable bits always read back as 0";
}

TEST_F(RoundingMode, EachHostThreadKeepsItsOwnMode) {
    set_cop1_cs(1);
    // 99 is no rounding mode, so the check for 0 also shows that the thread stored its reading.
    uint32_t other_mode = 99;
    int32_t other_result = 0;
    std::thread other([&] {
        set_cop1_cs(0);
        other_mode = get_cop1_cs();
        other_result = CVT_W_S(as_runtime(2.7f));
    });
    other.join();
    EXPECT_EQ(other_mode, 0u);
    EXPECT_EQ(other_result, 3);
    EXPECT_EQ(get_cop1_cs(), 1u);
    EXPECT_EQ(CVT_W_S(as_runtime(2.7f)), 2);
}

TEST(Conversions, TruncationFloorAndCeilingIgnoreTheMode) {
    // Rounding up would turn 3.9 into 4 and -2.1 into -2, so those two checks fail if a conversion
    // follows the mode.
    set_cop1_cs(2);
    EXPECT_EQ(TRUNC_W_S(as_runtime(-2.7f)), -2);
    EXPECT_EQ(TRUNC_L_D((double)as_runtime(3.9f)), 3);
    EXPECT_EQ(FLOOR_W_S(as_runtime(-2.1f)), -3);
    EXPECT_EQ(CEIL_W_D((double)as_runtime(2.1f)), 3);
    // A plain TEST has no TearDown to restore the mode.
    set_cop1_cs(0);
}

TEST(Conversions, OutOfRangeAndNanGiveTheIntegerIndefinite) {
    // Too large, too small and NaN share one result, the type's minimum; 3e9 is not clamped to
    // INT32_MAX.
    EXPECT_EQ(CVT_W_S(as_runtime(3e9f)), INT32_MIN);
    EXPECT_EQ(TRUNC_W_S(as_runtime(std::numeric_limits<float>::quiet_NaN())), INT32_MIN);
    EXPECT_EQ(TRUNC_W_D(-1e300), INT32_MIN);
    EXPECT_EQ(TRUNC_L_S(as_runtime(1e30f)), INT64_MIN);
}

TEST(IntegerForms, WrapAndExtend) {
    // The sum wraps in 32 bits to 0x80000000, then bit 31 fills the upper word.
    EXPECT_EQ(ADD32(0x7FFFFFFF, 1), 0xFFFFFFFF80000000ULL);
    EXPECT_EQ(SUB32(0, 1), 0xFFFFFFFFFFFFFFFFULL);
    EXPECT_EQ((gpr)S32(0x1FFFFFFFFULL), 0xFFFFFFFFFFFFFFFFULL);
    EXPECT_EQ((gpr)U32(0x1FFFFFFFFULL), 0xFFFFFFFFULL);
}

// Quotient in lo, remainder in hi. The quotient truncates toward zero and the remainder takes the
// dividend's sign: -7 = 2 × -3 + -1.
struct DivideRow {
    int64_t a, b;
    int64_t lo, hi;
};

TEST(IntegerForms, DoublewordDivide) {
    const DivideRow rows[] = {
        {INT64_MIN, -1, INT64_MIN, 0},
        {-7, 2, -3, -1},
        {7, -2, -3, 1},
        {100, 7, 14, 2},
        {5, 0, -1, 5},  // no trap: the processor's own result
        {-5, 0, 1, -5},
    };
    for (const DivideRow& r : rows) {
        gpr lo = 0, hi = 0;
        DDIV(r.a, r.b, &lo, &hi);
        EXPECT_EQ((int64_t)lo, r.lo) << r.a << " / " << r.b;
        EXPECT_EQ((int64_t)hi, r.hi) << r.a << " % " << r.b;
    }
    gpr lo, hi;
    DDIVU(~0ULL, 2, &lo, &hi);
    EXPECT_EQ(lo, 0x7FFFFFFFFFFFFFFFULL);
    EXPECT_EQ(hi, 1u);
    DDIVU(9, 0, &lo, &hi);
    EXPECT_EQ(lo, ~0ULL);
    EXPECT_EQ(hi, 9u);
}

TEST(IntegerForms, WordDivideNeverTraps) {
    gpr lo, hi;
    DIV(INT32_MIN, -1, &lo, &hi);
    EXPECT_EQ(lo, 0xFFFFFFFF80000000ULL);
    EXPECT_EQ(hi, 0u);
    DIV(7, 0, &lo, &hi);
    EXPECT_EQ((int64_t)lo, -1);
    EXPECT_EQ((int64_t)hi, 7);
    DIVU(0xFFFFFFFF, 0x10, &lo, &hi);
    EXPECT_EQ(lo, 0x0FFFFFFFULL);
    EXPECT_EQ(hi, 0xFULL);
    // Even the unsigned divide sign-extends its word results, so the remainder 0x80000000 gains an
    // upper half of ones.
    DIVU(0x80000000u, 0, &lo, &hi);
    EXPECT_EQ(lo, ~0ULL);
    EXPECT_EQ(hi, 0xFFFFFFFF80000000ULL);
}

TEST(IntegerForms, DoublewordMultiply) {
    gpr lo, hi;
    DMULT(-1, -1, &lo, &hi);
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, 0u);
    // hi and lo are the halves of a 128-bit product: 2^62 × 4 is 2^64, which leaves lo at 0 and
    // carries 1 into hi.
    DMULT(1LL << 62, 4, &lo, &hi);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 1u);
    DMULT(-2, 3, &lo, &hi);
    EXPECT_EQ((int64_t)lo, -6);
    EXPECT_EQ((int64_t)hi, -1);
    DMULTU(~0ULL, 2, &lo, &hi);
    EXPECT_EQ(lo, ~0ULL - 1);
    EXPECT_EQ(hi, 1u);
}

} // namespace support_routines_test
