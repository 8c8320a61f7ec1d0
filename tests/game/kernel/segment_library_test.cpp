/*
 * Checks the game segment's own maths, video, time, checksum and controller routines by writing
 * inputs to emulated memory, calling them and reading the results back. Float arguments travel as
 * bit patterns in integer words, and matrices are 16 elements row by row, either as floats or in a
 * split 16.16 form. Many expectations are recomputed on the host in the same order of operations,
 * because results are compared exactly. Routines that need interrupts or the clock run against
 * faked neighbours.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "game/kernel/segment_library.h"
#include "game/kernel/standard_library.h"
#include "game/sections/console_library.h"
#include "print_support.h"
#include "support/game_fixture.h"

namespace {

using game::vaddr;

// Serves to pass a float through call, which takes words, and to compare where == would be too
// lax, as with -0.0 and 0.0.
uint32_t bits(float f) { return __builtin_bit_cast(uint32_t, f); }

class SegmentLibrary : public test::GameFixture {
protected:
    // The three areas are 0x100 bytes apart and a matrix takes 64, so operands overlap just where
    // a test passes the same address twice.
    static constexpr vaddr a = 0x80200000;
    static constexpr vaddr b = 0x80200100;
    static constexpr vaddr out = 0x80200200;

    void SetUp() override {
        GameFixture::SetUp();
        test::enter_game_routines();
    }

    void put_matrix(vaddr m, const std::array<float, 16>& values) {
        for (vaddr i = 0; i < 16; i++) write_f32(m + 4 * i, values[i]);
    }
    std::array<float, 16> matrix(vaddr m) {
        std::array<float, 16> values;
        for (vaddr i = 0; i < 16; i++) values[i] = read_f32(m + 4 * i);
        return values;
    }
    // A fixed matrix is 32 bytes of integer halves followed by 32 bytes of fractions; comparing
    // the raw bytes covers both.
    std::array<uint8_t, 64> bytes64(vaddr m) {
        std::array<uint8_t, 64> v;
        game::read_bytes(rdram, m, v.data(), v.size());
        return v;
    }
};

TEST_F(SegmentLibrary, RandomFollowsItsRecurrence) {
    // The next value is 4s^2 + 5s + 1 modulo 2^30, so seed 10 gives 400 + 50 + 1 = 451. The
    // largest seed acts as -1 and gives 4 - 5 + 1 = 0; its host expression stays within 64 bits.
    const struct {
        uint32_t seed;
        uint32_t next;
    } rows[] = {{0, 1}, {1, 10}, {10, 451}, {0x3FFFFFFF, (4ull * 0x3FFFFFFF * 0x3FFFFFFF + 5ull * 0x3FFFFFFF + 1) % (1u << 30)}};
    for (const auto& r : rows) {
        write_u32(game::util_random_seed, r.seed);
        EXPECT_EQ(call(game::util_random), r.next) << r.seed;
        // The returned number is itself the new seed, with no hidden state beside it.
        EXPECT_EQ(read_u32(game::util_random_seed), r.next);
    }
    for (int i = 0; i < 1000; i++) EXPECT_LE(call(game::util_random), 0x3FFFFFFFu);
}

TEST_F(SegmentLibrary, FloatToFixedElements) {
    // The pair forms one signed 16.16 number: -1.5 is -2 plus one half, so 0xFFFE and 0x8000.
    // Conversion cuts towards zero, which is why -0.00001 gives 0 and not -1/65536. NaN and values
    // out of range on either side become 0x80000000.
    const struct {
        float value;
        uint16_t integer, fraction;
    } rows[] = {
        {1.5f, 0x0001, 0x8000},  {-1.5f, 0xFFFE, 0x8000},   {40000.0f, 0x8000, 0x0000},
        {-40000.0f, 0x8000, 0},  {NAN, 0x8000, 0x0000},     {0.25f, 0x0000, 0x4000},
        {-0.00001f, 0, 0},       {32767.99f, 0x7FFF, 0xFD80}, {-32768.0f, 0x8000, 0},
    };
    std::array<float, 16> m{};
    // Starting at element 3 places the values across matrix rows and in both halves of the packed
    // words.
    for (size_t i = 0; i < std::size(rows); i++) m[i + 3] = rows[i].value;
    put_matrix(a, m);
    // The source comes first here, while fixed_to_float takes its destination first.
    call(game::util_mtx_float_to_fixed, a, b);
    for (size_t i = 0; i < std::size(rows); i++) {
        const vaddr e = static_cast<vaddr>(i + 3);
        EXPECT_EQ(read_u16(b + 2 * e), rows[i].integer) << rows[i].value;
        EXPECT_EQ(read_u16(b + 32 + 2 * e), rows[i].fraction) << rows[i].value;
    }
    // Back to floats: values that fit come back (to 1/65536); 40000 overflowed.
    call(game::util_mtx_fixed_to_float, out, b);
    EXPECT_FLOAT_EQ(read_f32(out + 4 * 3), 1.5f);
    EXPECT_FLOAT_EQ(read_f32(out + 4 * 4), -1.5f);
    // This element was 40000; its integer half 0x8000 reads back as a signed number.
    EXPECT_FLOAT_EQ(read_f32(out + 4 * 5), -32768.0f);
    EXPECT_FLOAT_EQ(read_f32(out + 4 * 8), 0.25f);
    EXPECT_NEAR(read_f32(out + 4 * 10), 32767.99f, 1.0 / 65536);
}

TEST_F(SegmentLibrary, IdentityFixedWords) {
    // The fill is nonzero so that the zero words below prove to have been written.
    for (vaddr i = 0; i < 64; i++) write_u8(b + i, 0xCC);
    call(game::util_mtx_identity_fixed, b);
    // Two elements share a word. The ones for elements 0 and 10 fall in upper halves and those for
    // 5 and 15 in lower halves, which gives 0x00010000 and 0x00000001 in turn.
    const uint32_t first_words[8] = {0x00010000, 0, 0x00000001, 0, 0, 0x00010000, 0, 0x00000001};
    for (vaddr i = 0; i < 8; i++) EXPECT_EQ(read_u32(b + 4 * i), first_words[i]) << i;
    for (vaddr i = 8; i < 16; i++) EXPECT_EQ(read_u32(b + 4 * i), 0u) << i;
}

TEST_F(SegmentLibrary, OrthographicExample) {
    // The arguments are left, right, bottom, top, near, far and scale. Width 320 gives 2 / 320 =
    // 0.00625 and height 240 gives 2 / 240 = 1/120.
    call(game::util_mtx_ortho_float, a, bits(0), bits(320), bits(0), bits(240), bits(-1), bits(1), bits(1));
    const auto m = matrix(a);
    EXPECT_FLOAT_EQ(m[0], 0.00625f);
    EXPECT_FLOAT_EQ(m[5], 1.0f / 120);
    EXPECT_EQ(m[10], -1.0f);
    EXPECT_EQ(m[12], -1.0f);
    EXPECT_EQ(m[13], -1.0f);
    // Near and far cancel to zero and the negation leaves -0.0, which an ordinary float comparison
    // could not tell from 0.0.
    EXPECT_EQ(bits(m[14]), 0x80000000u);  // -0.0
    EXPECT_EQ(m[15], 1.0f);
    for (size_t i : {1, 2, 3, 4, 6, 7, 8, 9, 11}) EXPECT_EQ(m[i], 0.0f) << i;

    // The scale multiplies every element; the fixed form is the float form
    // converted.
    call(game::util_mtx_ortho_fixed, b, bits(0), bits(320), bits(0), bits(240), bits(-1), bits(1), bits(2));
    call(game::util_mtx_ortho_float, a, bits(0), bits(320), bits(0), bits(240), bits(-1), bits(1), bits(2));
    EXPECT_EQ(read_f32(a + 4 * 15), 2.0f);
    call(game::util_mtx_float_to_fixed, a, out);
    EXPECT_EQ(bytes64(b), bytes64(out));

    // Bounds away from zero, so that r + l differs from r - l and t + b
    // from t - b, and a scale that rounds.
    const float l = 10, r = 330, bo = 20, t = 260, n = 2, f = 50, s = 0.7f;
    call(game::util_mtx_ortho_float, a, bits(l), bits(r), bits(bo), bits(t), bits(n), bits(f), bits(s));
    std::array<float, 16> expected{};
    // The division comes before the scale, as in the routine. With s = 0.7 another order could
    // round differently, and the comparison below allows no tolerance.
    expected[0] = 2 / (r - l) * s;
    expected[5] = 2 / (t - bo) * s;
    expected[10] = -2 / (f - n) * s;
    expected[12] = -(r + l) / (r - l) * s;
    expected[13] = -(t + bo) / (t - bo) * s;
    expected[14] = -(f + n) / (f - n) * s;
    expected[15] = s;
    EXPECT_EQ(matrix(a), expected);
}

TEST_F(SegmentLibrary, ConcatAndTransformAllowAliasing) {
    // These small values give products that are exact both in float and in 16.16, so order of
    // addition plays no part and the fixed result can later be compared with the float one.
    const std::array<float, 16> ma = {1, 2, 0, 0, 0, 1, 3, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    const std::array<float, 16> mb = {2, 0, 0, 0, 0, 0.5f, 0, 0, 1, 0, 1, 0, -1, 2, 0.25f, 1};
    put_matrix(a, ma);
    put_matrix(b, mb);
    call(game::util_mtx_float_concat, a, b, out);
    const auto product = matrix(out);
    for (size_t i = 0; i < 4; i++) {
        for (size_t j = 0; j < 4; j++) {
            float e = 0;
            for (size_t k = 0; k < 4; k++) e += ma[i * 4 + k] * mb[k * 4 + j];
            EXPECT_EQ(product[i * 4 + j], e) << i << "," << j;
        }
    }
    // Writing over A must not disturb rows that are still to be read.
    call(game::util_mtx_float_concat, a, b, a);
    EXPECT_EQ(matrix(a), product);

    // Fixed matrices: out equal to A gives what a separate out gives.
    const vaddr fa = 0x80201000, fb = 0x80201100, fout = 0x80201200;
    // The aliased call left the product in a, so the original matrix is put back before it is
    // converted.
    put_matrix(a, ma);
    call(game::util_mtx_float_to_fixed, a, fa);
    call(game::util_mtx_float_to_fixed, b, fb);
    // The separate output has to be made first, since the next call overwrites fa.
    call(game::util_mtx_fixed_concat, fa, fb, fout);
    call(game::util_mtx_fixed_concat, fa, fb, fa);
    EXPECT_EQ(bytes64(fa), bytes64(fout));
    call(game::util_mtx_fixed_to_float, out, fout);
    EXPECT_EQ(matrix(out), product);

    // Points are row vectors: (1, 2, 3) x A.
    const vaddr px = 0x80202000, py = 0x80202004, pz = 0x80202008;
    call(game::util_mtx_float_transform_point, a, bits(1), bits(2), bits(3), px, py, pz);
    // The last row is added as a translation, so x is 1 x 1 + 4 = 5.
    EXPECT_EQ(read_f32(px), 1 + 4.0f);
    EXPECT_EQ(read_f32(py), 2 + 2 + 5.0f);
    EXPECT_EQ(read_f32(pz), 6 + 3 + 6.0f);
    // Clears the earlier result, so a call that stored nothing could not pass.
    write_u32(px, 0);
    call(game::util_mtx_fixed_transform_point, fout, bits(1), bits(0), bits(0), px, py, pz);
    // The point (1, 0, 0) picks out row 0 of the product, plus its translation row.
    EXPECT_EQ(read_f32(px), product[0] + product[12]);
    EXPECT_EQ(read_f32(py), product[1] + product[13]);
    EXPECT_EQ(read_f32(pz), product[2] + product[14]);
}

// At these values every other order of the product's four terms, and every
// other grouping of the transform's, rounds to another float.
TEST_F(SegmentLibrary, ProductAndTransformAddInTheirOrder) {
    const std::array<float, 16> ma = {-3.96f, -2.75f, 2.85f, -619, 0.47f, 1.01f, -760, 940,
                                      9.02f,  -66,    -323,  940,  8.71f, -0.85f, -0.9f, -7.24f};
    const std::array<float, 16> mb = {4.07f, -2.1f, 5.21f, -876, 1.42f, -1.65f, -4.78f, 0.5f,
                                      -596,  659,   6.29f, -9.53f, 7.67f, -5.83f, 9.41f, 0.11f};
    put_matrix(a, ma);
    put_matrix(b, mb);
    call(game::util_mtx_float_concat, a, b, out);
    const auto product = matrix(out);
    for (size_t i = 0; i < 4; i++) {
        for (size_t j = 0; j < 4; j++) {
            // The four products are added one after the other in the order of A's columns, with
            // rounding after each step.
            float e = 0;
            e += ma[i * 4] * mb[j];
            e += ma[i * 4 + 1] * mb[4 + j];
            e += ma[i * 4 + 2] * mb[8 + j];
            e += ma[i * 4 + 3] * mb[12 + j];
            EXPECT_EQ(product[i * 4 + j], e) << i << "," << j;
        }
    }

    const float x = -0.47f, y = -747, z = -520;
    const vaddr px = 0x80202000, py = 0x80202004, pz = 0x80202008;
    call(game::util_mtx_float_transform_point, a, bits(x), bits(y), bits(z), px, py, pz);
    const vaddr outs[3] = {px, py, pz};
    for (size_t c = 0; c < 3; c++) {
        // The brackets spell out the grouping: x and y terms first, then z, and the translation
        // last.
        const float expected = ((ma[c] * x + ma[4 + c] * y) + ma[8 + c] * z) + ma[12 + c];
        EXPECT_EQ(read_f32(outs[c]), expected) << c;
    }
}

TEST_F(SegmentLibrary, NormaliseThroughTheKernelSquareRoot) {
    const vaddr px = 0x80202000, py = 0x80202004, pz = 0x80202008;
    // The length of (3, 0, 4) is 5, so the components become 0.6, 0 and 0.8.
    write_f32(px, 3);
    write_f32(py, 0);
    write_f32(pz, 4);
    call(game::util_normalize3, px, py, pz);
    EXPECT_FLOAT_EQ(read_f32(px), 0.6f);
    EXPECT_EQ(read_f32(py), 0.0f);
    EXPECT_FLOAT_EQ(read_f32(pz), 0.8f);

    // Here x x x + (y x y + z x z) gives another length, and x and y
    // divided by the length round otherwise than times its reciprocal.
    const float x = 0.3f, y = 0.7f, z = 1.1f;
    write_f32(px, x);
    write_f32(py, y);
    write_f32(pz, z);
    call(game::util_normalize3, px, py, pz);
    // The reciprocal is formed once and multiplied in, and the bits are compared, so the host has
    // to round at the same places.
    const float k = 1 / std::sqrt((x * x + y * y) + z * z);
    EXPECT_EQ(bits(read_f32(px)), bits(x * k));
    EXPECT_EQ(bits(read_f32(py)), bits(y * k));
    EXPECT_EQ(bits(read_f32(pz)), bits(z * k));
    write_f32(px, 0);
    write_f32(py, 0);
    write_f32(pz, 0);
    call(game::util_normalize3, px, py, pz);
    // A zero vector is not caught: 1 / 0 is infinity, and 0 times infinity is NaN.
    EXPECT_TRUE(std::isnan(read_f32(px)));

    // The argument goes in f12 and the result comes back in f0, so the routine is entered
    // directly, without the word arguments of call.
    ctx.f12.fl = 2.25f;
    game::util_sqrtf(rdram, &ctx);
    EXPECT_EQ(ctx.f0.fl, 1.5f);
    ctx.f12.fl = -1.0f;
    game::util_sqrtf(rdram, &ctx);
    EXPECT_TRUE(std::isnan(ctx.f0.fl));
}

TEST_F(SegmentLibrary, SpecialFeaturesBits) {
    const vaddr state = 0x80203000, mode = 0x80203100;
    // The faked return value is recognisable, so the test can check that the same mask is handed
    // back when interrupts are restored.
    neighbours.fake(game::fn::disable_interrupts_recomp, 0x55);
    neighbours.fake(game::fn::restore_interrupts_recomp);
    // In the first row bits 0x300 are cleared and 0x10000 is set: 0x0F3F becomes 0x0C3F, then
    // 0x10C3F. In the second, 0x10000 goes and the 0x200 of the mode word returns. Features are
    // applied in sequence, so asking for on and off together ends with off.
    const struct {
        uint32_t features;
        uint32_t control_before, control_after;
    } rows[] = {
        {0x40, 0x00000F3F, 0x00010C3F},  // dither filter on, anti-alias mode off
        {0x80, 0x00010000, 0x00000200},  // off again; the mode's anti-alias bits back
        {0x01 | 0x04 | 0x10, 0, 0x1C},   // gamma, gamma dither, divot
        {0x02 | 0x08 | 0x20, 0x1C, 0},
        {0x03, 0, 0},                    // set, then cleared
        {0x00, 0x1234, 0x1234},
    };
    write_u32(game::console_library::vi_next_state, state);
    write_u32(state + 8, mode);
    // Many other bits are set as well, so copying more than the two anti-alias bits would spoil
    // the second row.
    write_u32(mode + 4, 0xFFFFF2FF);  // anti-alias bits 0x200 of 0x300
    for (const auto& r : rows) {
        write_u16(state, 0x0001);
        write_u32(state + 0x0C, r.control_before);
        call(game::util_vi_set_special_features, r.features);
        EXPECT_EQ(read_u32(state + 0x0C), r.control_after) << std::hex << r.features;
        // Bit 8 is added to the flags and the bit already there is kept, even when no feature was
        // asked for.
        EXPECT_EQ(read_u16(state), 0x0009u);
    }
    const auto restores = neighbours.calls_to(game::fn::restore_interrupts_recomp);
    // One restore per call, including the call that changes nothing.
    ASSERT_EQ(restores.size(), std::size(rows));
    EXPECT_EQ(restores[0].u32("mask"), 0x55u);
}

TEST_F(SegmentLibrary, TimeAddsTheCountSinceTheBaseWithCarry) {
    neighbours.fake(game::fn::disable_interrupts_recomp);
    neighbours.fake(game::fn::restore_interrupts_recomp);
    neighbours.fake(game::fn::clock_get_count_recomp, 0x00000010);
    write_u64(game::console_library::timer_base_time, 0x00000001FFFFFFF0);
    // The counter has wrapped since the base: 0x10 - 0xFFFFFF00 is 0x110 in 32 bits. Added to the
    // low word 0xFFFFFFF0 this gives 0x100 and a carry, so the high word goes from 1 to 2.
    write_u32(game::console_library::timer_base_count, 0xFFFFFF00);
    call(game::util_time_get);
    // The 64-bit result comes back in two registers, the high word in r2 and the low word in r3.
    EXPECT_EQ(U32(ctx.r2), 0x00000002u);
    EXPECT_EQ(U32(ctx.r3), 0x00000100u);
}

TEST_F(SegmentLibrary, Checksums) {
    // The boot segment's copies answer wrongly: the game segment's routines
    // are code of their own and never reach them.
    neighbours.fake(game::fn::byte_sum16, 0xBAD);
    neighbours.fake(game::fn::halfword_checksums, 0xBAD);
    const vaddr data = 0x80204000;
    for (vaddr i = 0; i < 300; i++) write_u8(data + i, 0xFF);
    // 300 x 255 is 76500, past 16 bits, so the sum wraps to 10964.
    EXPECT_EQ(call(game::util_byte_sum16, data, 300), (300u * 255) & 0xFFFF);
    EXPECT_EQ(call(game::util_byte_sum16, data, 0), 0u);
    // The length is signed, so a negative one counts as empty and does not become a huge loop.
    EXPECT_EQ(call(game::util_byte_sum16, data, static_cast<uint32_t>(-3)), 0u);

    // Fourteen halfwords replace the first 28 bytes. The rest stay 0xFF, so reading a fifteenth
    // would change the sum.
    for (vaddr i = 0; i < 14; i++) write_u16(data + 2 * i, static_cast<uint16_t>(0x1000 * i + 1));
    const vaddr sum = 0x80205000, complement = 0x80205002;
    EXPECT_EQ(call(game::util_block_checksum, data, sum, complement), 0u);
    uint16_t expect_sum = 0, expect_complement = 0;
    for (uint16_t i = 0; i < 14; i++) {
        expect_sum = static_cast<uint16_t>(expect_sum + 0x1000 * i + 1);
        // The second sum adds the complement of each halfword, again modulo 65536. Here the pair
        // comes to 0xB00E and 0x4FE4.
        expect_complement = static_cast<uint16_t>(expect_complement + 0xFFFF - (0x1000 * i + 1));
    }
    EXPECT_EQ(read_u16(sum), expect_sum);
    EXPECT_EQ(read_u16(complement), expect_complement);
    EXPECT_EQ(neighbours.count(game::fn::byte_sum16), 0u);
    EXPECT_EQ(neighbours.count(game::fn::halfword_checksums), 0u);
}

TEST_F(SegmentLibrary, ControllerStatusRequestAndReplies) {
    for (vaddr i = 0; i < 64; i++) write_u8(game::console_library::controller_buffer + i, 0xAA);
    write_u8(game::console_library::controller_count, 2);
    call(game::util_controller_query_request, 0xFF);
    // After a filler byte come the number of bytes to send (1), the number to receive (3) and the
    // command, which is the routine's argument. The remaining bytes leave room for the reply.
    const uint8_t request[8] = {0xFF, 0x01, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (vaddr r = 0; r < 2; r++) {
        for (vaddr i = 0; i < 8; i++) EXPECT_EQ(read_u8(game::console_library::controller_buffer + 8 * r + i), request[i]);
    }
    // Two requests of 8 bytes end at 16, where the terminator follows directly.
    EXPECT_EQ(read_u8(game::console_library::controller_buffer + 16), 0xFE);
    EXPECT_EQ(read_u8(game::console_library::controller_buffer + 17), 0);
    EXPECT_EQ(read_u32(game::console_library::controller_control), 1u);

    // Replies: the first controller answers, the second is missing.
    write_bytes(game::console_library::controller_buffer, {0xFF, 0x01, 0x03, 0x00, 0x05, 0x00, 0x02, 0xFF});
    // Errors are reported in the top two bits of the receive count: 0x83 has bit 0x80 set, which
    // shifted down by four gives the 8 read below.
    write_bytes(game::console_library::controller_buffer + 8, {0xFF, 0x01, 0x83, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    const vaddr presence = 0x80206000, status = 0x80206010;
    write_u8(presence, 0xAA);
    call(game::util_controller_query_read, presence, status);
    // One bit per port, and just the first port answered.
    EXPECT_EQ(read_u8(presence), 0x01);
    // The type arrives low byte first, 0x05 then 0x00, and is stored as the halfword 0x0005.
    // Records are four bytes long, so the second one's error byte lies at status + 7.
    EXPECT_EQ(read_u32(status), 0x00050200u);  // type 0x0005, status 2, errors 0
    EXPECT_EQ(read_u8(status + 7), 8);

    // A count byte beyond the four ports stops at four: the terminator
    // still lies before the control word.
    write_u8(game::console_library::controller_count, 200);
    call(game::util_controller_query_request, 0);
    EXPECT_EQ(read_u8(game::console_library::controller_buffer + 32), 0xFE);
    EXPECT_EQ(read_u32(game::console_library::controller_control), 1u);
}

} // namespace
