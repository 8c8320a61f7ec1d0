/*
 * Runs library routines on simulated console memory and registers and compares what they leave
 * behind with expected values, often from tables of edge cases. Most tests write their input at
 * one scratch area, make the call through the fixture, then read back the return register or the
 * memory. The float routines are instead called directly, with the argument in f12 and the result
 * in f0. Where a routine calls others, fakes are planted before the call and their recorded
 * arguments checked after it. The sine reads its constants from memory, so those must be planted
 * before it runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "game/kernel/standard_library.h"
#include "game/sections/console_library.h"
#include "support/game_fixture.h"

namespace {

using game::vaddr;

class StandardLibrary : public test::GameFixture {
protected:
    static constexpr vaddr area = 0x80100000;

    void fill(vaddr a, uint32_t n, uint8_t value) {
        for (uint32_t i = 0; i < n; i++) write_u8(a + i, value);
    }
    // The extra byte in the count is the terminating zero, which the string routines need in order
    // to stop.
    void put_string(vaddr a, const std::string& s) {
        game::write_bytes(rdram, a, s.c_str(), s.size() + 1);
    }
    std::vector<uint8_t> bytes(vaddr a, uint32_t n) {
        std::vector<uint8_t> out(n);
        game::read_bytes(rdram, a, out.data(), n);
        return out;
    }
};

TEST_F(StandardLibrary, BzeroClearsExactlyItsRange) {
    struct Row {
        uint32_t offset;
        int32_t length;
    };
    // Short lengths go byte by byte; from 12 on the head bytes, words and
    // tail bytes must still cover exactly the range.
    const Row rows[] = {{0, 11}, {1, 12}, {3, 40}, {2, 33}, {0, 64}, {1, 1}, {2, 0}, {0, -5}};
    // Each range starts at least 8 bytes into a 128-byte block of 0xAA, so a stray write on either
    // side shows up. A negative length must clear nothing, just like zero.
    for (const Row& r : rows) {
        fill(area, 128, 0xAA);
        call(game::bzero, area + 8 + r.offset, r.length);
        const uint32_t length = r.length > 0 ? static_cast<uint32_t>(r.length) : 0;
        const auto after = bytes(area, 128);
        for (uint32_t i = 0; i < 128; i++) {
            const bool inside = i >= 8 + r.offset && i < 8 + r.offset + length;
            ASSERT_EQ(after[i], inside ? 0 : 0xAA) << "offset " << r.offset << " length " << r.length << " byte " << i;
        }
    }
}

TEST_F(StandardLibrary, MemcpyCopiesUpwardWithoutOverlapHandling) {
    write_bytes(area, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(call(game::memcpy, area + 0x40, area, 6), game::reg_of(area + 0x40));
    EXPECT_EQ(bytes(area + 0x40, 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    // A destination one byte up repeats the first byte: the caller's business.
    call(game::memcpy, area + 1, area, 5);
    // Each step reads the byte the previous step wrote, so the leading 1 spreads through all five
    // copied places.
    EXPECT_EQ(bytes(area, 6), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1}));
}

TEST_F(StandardLibrary, StringLengthAndSearch) {
    put_string(area, "xyAzA");
    put_string(area + 0x20, "");
    EXPECT_EQ(call(game::strlen, area), 5u);
    EXPECT_EQ(call(game::strlen, area + 0x20), 0u);
    struct Row {
        uint32_t character;
        int64_t offset;  // -1: not found
    };
    // Only the low byte of the character counts: 0x141 finds 'A' (0x41), and 0x100 acts as 0.
    // Searching for 0 finds the terminator at offset 5 instead of failing. 'A' also stands at
    // offset 4, so the expected 2 proves that the first match wins.
    const Row rows[] = {{'A', 2}, {0x141, 2}, {'x', 0}, {0, 5}, {'q', -1}, {0x100, 5}};
    for (const Row& r : rows) {
        const gpr found = call(game::strchr, area, r.character);
        EXPECT_EQ(found, r.offset < 0 ? 0 : game::reg_of(area + static_cast<vaddr>(r.offset))) << std::hex << r.character;
    }
}

TEST_F(StandardLibrary, LdivSigns) {
    struct Row {
        int32_t n, d, q, m;
    };
    // For 7 / -2 plain truncation gives -3 remainder 1; moving the quotient up to -2 makes the
    // remainder 1 + 2 = 3, and -2 * -2 + 3 is still 7. With -7 / 2 the remainder is already
    // negative, so nothing moves.
    const Row rows[] = {
        {7, 2, 3, 1},
        {-7, 2, -3, -1},
        {7, -2, -2, 3},  // a negative quotient with a positive remainder is moved up by one
        {-7, -2, 3, -1},
        {0, 5, 0, 0},
        {INT32_MIN, 1, INT32_MIN, 0},
    };
    for (const Row& r : rows) {
        call(game::ldiv, area, r.n, r.d);
        EXPECT_EQ(static_cast<int32_t>(read_u32(area)), r.q) << r.n << " / " << r.d;
        EXPECT_EQ(static_cast<int32_t>(read_u32(area + 4)), r.m) << r.n << " / " << r.d;
    }
}

TEST_F(StandardLibrary, LdivByZeroReachesTheBreak) {
    const auto expect_break = [&](int32_t n, int32_t d) {
        // The statement ends the process, so it runs in a child. The pattern is matched against
        // the child's stderr only, which is why stdout is redirected there first.
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                call(game::ldiv, area, n, d);
            },
            ::testing::ExitedWithCode(1), "Encountered break at original vram 0x10023060");
    };
    expect_break(5, 0);
    // The quotient would be 2^31, one more than an int32_t holds, and is expected to stop at the
    // same break as a zero divisor.
    expect_break(INT32_MIN, -1);
}

TEST_F(StandardLibrary, LldivUsesTheRuntimeArithmetic) {
    // Both halves are cut to 32 bits because registers hold sign-extended words. Uncut, a low word
    // of 0x80000000 under a high word of 0 would fill the upper half with ones.
    const auto pair = [](const recomp_context* c, gpr hi, gpr lo) { return (U64(U32(hi)) << 32) | U32(lo); };
    const auto result = [](recomp_context* c, uint64_t v) {
        c->r2 = game::reg_of(U32(v >> 32));
        c->r3 = game::reg_of(U32(v));
    };
    neighbours.fake(game::fn::int64_div_recomp, [&](uint8_t*, recomp_context* c) {
        result(c, U64(S64(pair(c, c->r4, c->r5)) / S64(pair(c, c->r6, c->r7))));
    });
    // Unsigned multiplication serves signed operands too, since the low 64 bits of the product are
    // the same.
    neighbours.fake(game::fn::int64_mul_recomp, [&](uint8_t*, recomp_context* c) {
        result(c, pair(c, c->r4, c->r5) * pair(c, c->r6, c->r7));
    });
    struct Row {
        int64_t n, d, q, m;
    };
    // In the last row 0x123456789AB is 0x1234 * 0x10000000 + 0x56789AB. The quotient -0x1234 with
    // a positive remainder moves up by one, and the remainder grows by 0x10000000.
    const Row rows[] = {
        {7, 2, 3, 1},
        {-7, 2, -3, -1},
        {7, -2, -2, 3},
        {(1LL << 40) + 3, 1LL << 20, 1LL << 20, 3},
        {-(1LL << 40) - 3, 1LL << 20, -(1LL << 20), -3},
        {0x123456789ABLL, -0x10000000LL, -0x1234 + 1, 0x56789AB + 0x10000000LL},
    };
    for (const Row& r : rows) {
        // The 0 fills a1, because a 64-bit argument starts at an even register: the numerator
        // takes a2 and a3, and the denominator goes on the stack.
        call(game::lldiv, area, 0, U32(U64(r.n) >> 32), U32(U64(r.n)), U32(U64(r.d) >> 32), U32(U64(r.d)));
        EXPECT_EQ(static_cast<int64_t>(read_u64(area)), r.q) << r.n << " / " << r.d;
        EXPECT_EQ(static_cast<int64_t>(read_u64(area + 8)), r.m) << r.n << " / " << r.d;
    }
    // The latest division belongs to the last row, so the index 5 below must follow if rows are
    // added.
    const auto division = neighbours.calls_to(game::fn::int64_div_recomp).back();
    EXPECT_EQ(division.u32("a_high"), U32(U64(rows[5].n) >> 32));
    EXPECT_EQ(division.u32("b_low"), U32(U64(rows[5].d)));
}

TEST_F(StandardLibrary, BcopyHandlesOverlapInBothDirections) {
    struct Row {
        uint32_t from, to, length;
    };
    const Row rows[] = {
        {0, 1, 5},      // the edge case: five bytes up by one, no repetition
        {1, 0, 5},
        {0, 4, 40},     // word copies downward
        {4, 0, 40},     // word copies upward
        {3, 7, 37},     // word copies after head bytes
        {1, 2, 30},     // different low bits: bytes
        {0, 64, 33},    // apart
        {5, 5, 10},     // the same range
        {0, 1, 0},
    };
    for (const Row& r : rows) {
        std::vector<uint8_t> model(128);
        // Multiplying by the odd number 7 gives all 128 bytes different values, so any misplaced
        // byte is noticed.
        for (uint32_t i = 0; i < 128; i++) model[i] = static_cast<uint8_t>(i * 7 + 1);
        game::write_bytes(rdram, area, model.data(), model.size());
        std::memmove(model.data() + r.to, model.data() + r.from, r.length);
        call(game::bcopy, area + r.from, area + r.to, r.length);
        EXPECT_EQ(bytes(area, 128), model) << r.from << " -> " << r.to << " x " << r.length;
    }
}

TEST_F(StandardLibrary, SquareRoot) {
    ctx.f12.fl = 6.25f;
    game::sqrtf(rdram, &ctx);
    EXPECT_EQ(ctx.f0.fl, 2.5f);
    ctx.f12.fl = -1.0f;
    game::sqrtf(rdram, &ctx);
    EXPECT_TRUE(std::isnan(ctx.f0.fl));
}

// The boot sine's constants, planted as its data holds them.
struct BootSineData {
    double coefs[5];  // of x, x^3, x^5, x^7, x^9
    double inv_pi, pi_high, pi_low;
};
// With the low bits zero, its product with a moderate n is exact in double; pi_low then supplies
// the missing 3.18e-8 or so.
constexpr double pi_high = 3.1415926218032837;  // pi with its low bits cut off
constexpr BootSineData taylor{{1.0, -1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880},
                              std::numbers::inv_pi, pi_high, std::numbers::pi - pi_high};

class BootSine : public StandardLibrary {
protected:
    void plant(const BootSineData& d) {
        for (int i = 0; i < 5; i++) write_u64(game::sinf_boot_coefs + 8 * i, __builtin_bit_cast(uint64_t, d.coefs[i]));
        write_u64(game::sinf_boot_inv_pi, __builtin_bit_cast(uint64_t, d.inv_pi));
        write_u64(game::sinf_boot_pi_high, __builtin_bit_cast(uint64_t, d.pi_high));
        write_u64(game::sinf_boot_pi_low, __builtin_bit_cast(uint64_t, d.pi_low));
        write_f32(game::sinf_boot_huge_result, 0.0f);
        // The set lowest bit makes this NaN recognisable as the planted word.
        write_u32(game::sinf_boot_nan_result, 0x7FC00001);
    }
    float run(float x) {
        ctx.f12.fl = x;
        game::sinf_boot(rdram, &ctx);
        return ctx.f0.fl;
    }
};

TEST_F(BootSine, IsASineWithItsEdges) {
    plant(taylor);
    for (float x : {0.01f, 0.5f, -1.4f, 1.6f, 3.0f, -20.0f, 12345.0f}) {
        EXPECT_NEAR(run(x), std::sin(static_cast<double>(x)), 1e-5) << x;
    }
    // The cubic term here is about 1.7e-13, less than half a float step, so the result must equal
    // the argument exactly.
    EXPECT_EQ(run(1e-4f), 1e-4f);
    // Past the range the routine handles, the planted huge result comes back, not a sine.
    EXPECT_EQ(run(3.0e8f), 0.0f);
    run(std::nanf(""));
    // Compared as bits, because a NaN is unequal even to itself.
    EXPECT_EQ(ctx.f0.u32l, 0x7FC00001u);
}

// The reduced range's steps as the game segment's sine writes them, in double:
// n the nearest whole number of x / pi (a half away from zero), r = (x - n C2)
// - n C3, then r + (r r^2) P(r^2), negated for an odd n.
TEST_F(BootSine, ReducedRangeFollowsTheWrittenSteps) {
    // A reciprocal of pi kept to float precision makes 3 x 2^24 / pi exact in
    // double and a half: n is 16021061 (odd), not the even 16021060.
    BootSineData float_inv_pi = taylor;
    float_inv_pi.inv_pi = static_cast<float>(std::numbers::inv_pi);
    // No reduction and one coefficient: here r (r^2 x 0.7) and (0.7 r^2) r
    // round apart and the sum shows it.
    const BootSineData grouping{{1.0, 0.7, 0, 0, 0}, 0.0, 0.0, 0.0};
    struct Row {
        const BootSineData* data;
        float x;
    };
    const Row rows[] = {{&taylor, 2.0f}, {&taylor, -7.25f},  {&taylor, 12345.0f}, {&float_inv_pi, 50331648.0f},
                        {&float_inv_pi, -50331648.0f}, {&grouping, 8.90625f}};
    for (const Row& row : rows) {
        const BootSineData& d = *row.data;
        plant(d);
        const double x = row.x;
        // For x = 2 with the taylor data, t is about 0.64, n is 1 and r is about -1.14; n is odd,
        // so the sine of r, -0.909, is negated to 0.909.
        const double t = x * d.inv_pi;
        const double n = t >= 0 ? std::trunc(t + 0.5) : std::trunc(t - 0.5);
        const double r = (x - d.pi_high * n) - d.pi_low * n;
        const double z = r * r;
        const double p = d.coefs[1] + z * (d.coefs[2] + z * (d.coefs[3] + z * d.coefs[4]));
        // The leading r stands for coefs[0] * r, which holds because every data set here has 1.0
        // there.
        const double s = r + (r * z) * p;
        // fmod keeps the sign of n, giving -1 for a negative odd n, so the test is against zero
        // and not against 1.
        const float expected = static_cast<float>(std::fmod(n, 2.0) != 0 ? -s : s);
        EXPECT_EQ(game::float_bits(run(row.x)), game::float_bits(expected)) << row.x;
    }
}

TEST_F(StandardLibrary, WordTableSetMasksInterrupts) {
    neighbours.fake(game::fn::disable_interrupts_recomp, 0x55);
    neighbours.fake(game::fn::restore_interrupts_recomp);
    call(game::word_table_set, 3, 0xCAFEF00Du);
    // Entry 3 lies at byte 12, as entries are four bytes wide.
    EXPECT_EQ(read_u32(game::word_table + 12), 0xCAFEF00Du);
    ASSERT_EQ(neighbours.calls().size(), 2u);
    EXPECT_EQ(neighbours.calls()[1].vram, game::fn::restore_interrupts_recomp.address);
    // The value the disabling call returned must be handed back unchanged as the mask.
    EXPECT_EQ(neighbours.calls_to(game::fn::restore_interrupts_recomp).at(0).u32("mask"), 0x55u);
}

TEST_F(StandardLibrary, Checksums) {
    fill(area, 300, 0xFF);
    // 300 * 255 is 76500, which wraps to 10964 in 16 bits.
    EXPECT_EQ(call(game::byte_sum16, area, 300), (300u * 255) & 0xFFFF);
    EXPECT_EQ(call(game::byte_sum16, area, 0), 0u);
    // Fifteen halfwords are written but only fourteen are expected in the sums, so reading one too
    // many would change both results.
    for (uint32_t i = 0; i < 15; i++) write_u16(area + 2 * i, static_cast<uint16_t>(0x1000 * i + 1));
    write_u16(area + 0x80, 0x1234);
    write_u16(area + 0x82, 0x1234);
    EXPECT_EQ(call(game::halfword_checksums, area, area + 0x80, area + 0x82), 0u);
    uint32_t sum = 0, complement = 0;
    for (uint32_t i = 0; i < 14; i++) {
        sum += 0x1000 * i + 1;
        complement += 0xFFFF - (0x1000 * i + 1);
    }
    EXPECT_EQ(read_u16(area + 0x80), sum & 0xFFFF);
    EXPECT_EQ(read_u16(area + 0x82), complement & 0xFFFF);
}

TEST_F(StandardLibrary, ViStateWordIsSignExtended) {
    // The top bit is set on purpose: only a sign-extended load gives 0xFFFFFFFF8002BD00 in the
    // 64-bit register.
    write_u32(game::vi_current_state, 0x8002BD00);
    EXPECT_EQ(call(game::vi_current_state_get), game::reg_of(0x8002BD00));
}

} // namespace
