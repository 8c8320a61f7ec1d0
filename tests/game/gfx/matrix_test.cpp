/*
 * Runs the matrix and vector routines on matrices placed in emulated memory and compares the
 * results with expressions, bit patterns or angles worked out here. Inputs go in as raw words
 * through call(), results come back from memory or from ctx.f0, and the fixture plants the numeric
 * constants before a test body starts. Float matrices are 16 floats in row order with the
 * translation in elements 12 to 14, and points multiply from the left as rows. Exact comparisons
 * pin down rounding and the order of additions, so regrouping a sum can fail a test although the
 * algebra is unchanged. Where sine and cosine are faked, the recorded calls also fix their order
 * and their arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"
#include "support/game_fixture.h"
#include "support/matrix_constants.h"

namespace {

using game::float_bits;

// A float matrix takes 64 bytes, so mtx_b starts exactly where mtx_a ends. The batch conversion
// test depends on this: the two must be neighbours in one array for an overrun to show.
constexpr game::vaddr mtx_a = 0x80200000;
constexpr game::vaddr mtx_b = 0x80200040;
constexpr game::vaddr mtx_out = 0x80200080;
// A fixed matrix is also 64 bytes: 16 integer halfwords, then 16 fraction halfwords from offset
// 32. Element 13, for example, has its halves at offsets 26 and 58.
constexpr game::vaddr fixed = 0x80200100;
constexpr game::vaddr outs = 0x80200200;  // four floats of results

class Matrices : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        test::plant_matrix_constants(rdram);
    }

    // Element i is row i / 4, column i % 4, so index 6 is row 1, column 2.
    void write_matrix(game::vaddr at, const float (&m)[16]) {
        for (int i = 0; i < 16; i++) write_f32(at + 4 * i, m[i]);
    }
    // Comparing words instead of floats tells -0.0 from 0.0 and lets a NaN equal itself.
    std::array<uint32_t, 16> matrix_bits(game::vaddr at) {
        std::array<uint32_t, 16> out;
        for (int i = 0; i < 16; i++) out[i] = read_u32(at + 4 * i);
        return out;
    }
    // Integer and fraction halves of element i of a FixedMatrix.
    std::pair<uint16_t, uint16_t> halves(game::vaddr at, int i) { return {read_u16(at + 2 * i), read_u16(at + 32 + 2 * i)}; }

    // (x', y', z', w) of a point through mtx_xform_point_w.
    std::array<float, 4> transform(game::vaddr m, float x, float y, float z) {
        // Coordinates travel as raw float bits because call() fills integer argument words. The
        // four results are copied out of outs at once, since the next transform overwrites them.
        call(game::mtx_xform_point_w, m, float_bits(x), float_bits(y), float_bits(z), outs, outs + 4, outs + 8, outs + 12);
        return {read_f32(outs), read_f32(outs + 4), read_f32(outs + 8), read_f32(outs + 12)};
    }
};

// Column 3 here is 0, 0, 0, 1, so a transformed point keeps w = 1. general_b has 0.5, 0, 0.25, 2
// there, which makes w depend on the point.
const float general_a[16] = {1.5f, -2.0f, 0.25f, 0.0f, 3.0f, 0.5f, -1.0f, 0.0f,
                             0.1f, 7.0f, 2.0f, 0.0f, 10.0f, -20.0f, 30.0f, 1.0f};
const float general_b[16] = {0.3f, 1.0f, -4.0f, 0.5f, 2.0f, -0.7f, 1.0f, 0.0f,
                             -1.0f, 0.2f, 0.9f, 0.25f, 5.0f, 6.0f, -7.0f, 2.0f};

// A value is scaled by 65536 and split into halves, the integer half being the floor: -1.5 becomes
// -98304 = 0xFFFE8000, that is -2 plus 0.5. The two expectations differ only where the scaled
// value is not whole. 2/3 gives 43690.67, which is 0xAAAB to nearest and 0xAAAA truncated; -2/3
// gives 0x5555 and 0x5556, as truncation moves toward zero.
TEST_F(Matrices, FixedPointConversions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float value;
        uint16_t near_int, near_frac;    // mtx_to_fixed and the batch form
        uint16_t trunc_int, trunc_frac;  // builders that write fixed matrices
    };
    const Row rows[] = {
        {1.0f, 0x0001, 0x0000, 0x0001, 0x0000},
        {0.5f, 0x0000, 0x8000, 0x0000, 0x8000},
        {-1.5f, 0xFFFE, 0x8000, 0xFFFE, 0x8000},
        {-0.25f, 0xFFFF, 0xC000, 0xFFFF, 0xC000},
        {-0.5f, 0xFFFF, 0x8000, 0xFFFF, 0x8000},
        {2.0f / 3, 0x0000, 0xAAAB, 0x0000, 0xAAAA},
        {-2.0f / 3, 0xFFFF, 0x5555, 0xFFFF, 0x5556},
        {32767.5f, 0x7FFF, 0x8000, 0x7FFF, 0x8000},
        // Outside 16.16 the processor's conversion gives 0x80000000.
        {40000.0f, 0x8000, 0x0000, 0x8000, 0x0000},
        {-40000.0f, 0x8000, 0x0000, 0x8000, 0x0000},
        {nan, 0x8000, 0x0000, 0x8000, 0x0000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        float m[16] = {};
        // Element 7 lies in column 3, so this also shows that the single conversion keeps that
        // column, unlike the batch form below.
        m[7] = r.value;
        write_matrix(mtx_a, m);
        call(game::mtx_to_fixed, mtx_a, fixed);
        EXPECT_EQ(halves(fixed, 7), std::make_pair(r.near_int, r.near_frac));

        // The value goes in as the x translation and therefore comes out in element 12, through
        // the truncating path.
        call(game::mtx_translate_fixed, fixed, float_bits(r.value), 0, 0);
        EXPECT_EQ(halves(fixed, 12), std::make_pair(r.trunc_int, r.trunc_frac));

        m[7] = 9.0f;  // column 3 is forced to 0, 0, 0, 1 in the batch form
        m[15] = 5.0f;
        m[13] = r.value;
        write_matrix(mtx_a, m);
        // The batch form converts in place, so from here on mtx_a holds halfwords and must be read
        // with halves(). The next row starts by writing a whole float matrix again.
        call(game::mtx_to_fixed_many, mtx_a, 1);
        EXPECT_EQ(halves(mtx_a, 13), std::make_pair(r.near_int, r.near_frac));
        EXPECT_EQ(halves(mtx_a, 7), std::make_pair(uint16_t{0}, uint16_t{0}));
        EXPECT_EQ(halves(mtx_a, 15), std::make_pair(uint16_t{1}, uint16_t{0}));
    }
}

TEST_F(Matrices, WholeMatrixToFixed) {
    call(game::mtx_identity, mtx_a);
    write_f32(mtx_a + 4 * 14, -3.25f);
    // The 0xEE fill makes a halfword that the conversion fails to write differ from the expected 0
    // or 1.
    for (int i = 0; i < 64; i++) write_u8(fixed + i, 0xEE);
    call(game::mtx_to_fixed, mtx_a, fixed);
    for (int i = 0; i < 16; i++) {
        // Indexes divisible by 5 are the diagonal: 0, 5, 10 and 15. Element 14 is -3.25 = -4 +
        // 0.75, hence 0xFFFC and 0xC000.
        const uint16_t integer = i == 14 ? 0xFFFC : (i % 5 == 0 ? 1 : 0);
        const uint16_t fraction = i == 14 ? 0xC000 : 0;
        EXPECT_EQ(halves(fixed, i), std::make_pair(integer, fraction)) << i;
    }
}

TEST_F(Matrices, BatchConversionStopsAtTheCount) {
    for (game::vaddr m : {mtx_a, mtx_b}) {
        call(game::mtx_identity, m);
        write_f32(m + 48, 2.5f);
    }
    // With a count of 1 the work must end at mtx_a + 64, which is mtx_b. Byte 48 is element 12,
    // where 2.5 turns into 2 and 0x8000 if converted.
    call(game::mtx_to_fixed_many, mtx_a, 1);
    EXPECT_EQ(halves(mtx_a, 12), std::make_pair(uint16_t{2}, uint16_t{0x8000}));
    EXPECT_EQ(read_f32(mtx_b + 48), 2.5f) << "the second matrix stays a float matrix";
    call(game::mtx_to_fixed_many, mtx_b, 0);
    EXPECT_EQ(read_f32(mtx_b + 48), 2.5f) << "a count of 0 converts nothing";
}

TEST_F(Matrices, FixedIdentityScaleAndTranslation) {
    for (int i = 0; i < 64; i++) write_u8(fixed + i, 0xEE);
    call(game::mtx_identity_fixed, fixed);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(halves(fixed, i), std::make_pair(uint16_t(i % 5 == 0 ? 1 : 0), uint16_t{0})) << i;
    }
    // -0.5 is stored as -1 + 0.5, so its integer half is 0xFFFF although the value is above -1.
    call(game::mtx_scale_fixed, fixed, float_bits(2.0f), float_bits(-0.5f), float_bits(2.0f / 3));
    EXPECT_EQ(halves(fixed, 0), std::make_pair(uint16_t{2}, uint16_t{0}));
    EXPECT_EQ(halves(fixed, 5), std::make_pair(uint16_t{0xFFFF}, uint16_t{0x8000}));
    EXPECT_EQ(halves(fixed, 10), std::make_pair(uint16_t{0}, uint16_t{0xAAAA})) << "truncated, not 0xAAAB";
    EXPECT_EQ(halves(fixed, 15), std::make_pair(uint16_t{1}, uint16_t{0}));
    EXPECT_EQ(halves(fixed, 12), std::make_pair(uint16_t{0}, uint16_t{0}));
}

TEST_F(Matrices, FloatBuildersStoreTheirArgumentsBitForBit) {
    // Each writes its own identity: a replaced mtx_identity changes neither.
    neighbours.fake(game::fn::mtx_identity, [](uint8_t* mem, recomp_context* c) {
        for (uint32_t i = 0; i < 16; i++) game::write_f32(mem, U32(c->r4) + 4 * i, 5.0f);
    });
    // A quiet NaN with extra bits set shows whether an argument is stored unchanged: arithmetic on
    // it could lose the payload, and a compare as floats would fail even when the bits match.
    const uint32_t payload_nan = 0x7FC01234;
    call(game::mtx_translate, mtx_a, payload_nan, float_bits(-0.0f), float_bits(3.0f));
    EXPECT_EQ(read_u32(mtx_a + 48), payload_nan);
    EXPECT_EQ(read_u32(mtx_a + 52), 0x80000000u);
    EXPECT_EQ(read_f32(mtx_a + 0), 1.0f);
    EXPECT_EQ(read_f32(mtx_a + 60), 1.0f);
    call(game::mtx_scale, mtx_b, float_bits(2.0f), payload_nan, float_bits(4.0f));
    const float expected[16] = {2.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4.0f, 0, 0, 0, 0, 1.0f};
    for (int i = 0; i < 16; i++) {
        // Element 5 holds the NaN, which equals nothing as a float, so it is compared as a word
        // and the 0 in expected[5] is not used.
        if (i == 5) EXPECT_EQ(read_u32(mtx_b + 20), payload_nan);
        else EXPECT_EQ(read_f32(mtx_b + 4 * i), expected[i]) << i;
    }
}

TEST_F(Matrices, PointTransforms) {
    call(game::mtx_identity, mtx_a);
    EXPECT_EQ(transform(mtx_a, 1.5f, -2.0f, 7.0f), (std::array<float, 4>{1.5f, -2.0f, 7.0f, 1.0f}));
    call(game::mtx_translate, mtx_a, float_bits(10.0f), float_bits(20.0f), float_bits(-30.0f));
    EXPECT_EQ(transform(mtx_a, 1.5f, -2.0f, 7.0f), (std::array<float, 4>{11.5f, 18.0f, -23.0f, 1.0f}));
    call(game::mtx_from_angles, mtx_a, float_bits(30.0f), float_bits(45.0f), float_bits(60.0f));
    EXPECT_EQ(transform(mtx_a, 3.0f, 4.0f, 5.0f)[3], 1.0f) << "library matrices keep w = 1";

    // A general matrix, against the routine's summation order.
    write_matrix(mtx_a, general_b);
    // The x and y products are added first, then the z product and the translation, then the two
    // sums. For this point w is (1 + 0) + (-0.25 + 2) = 2.75.
    const auto p = transform(mtx_a, 2.0f, 3.0f, -1.0f);
    const float* m = general_b;
    EXPECT_EQ(p[0], (m[0] * 2.0f + m[4] * 3.0f) + (m[8] * -1.0f + m[12]));
    EXPECT_EQ(p[3], (m[3] * 2.0f + m[7] * 3.0f) + (m[11] * -1.0f + m[15]));
}

TEST_F(Matrices, PointTransformLeavesTheTailItsRegisters) {
    write_matrix(mtx_a, general_b);
    // The seven-argument form leaves x, y and z in f0, f2 and f4 and the matrix in r4. The tail
    // entry takes its inputs from those registers, so a change that reuses one of them breaks the
    // w result.
    call(game::mtx_xform_point, mtx_a, float_bits(2.0f), float_bits(3.0f), float_bits(-1.0f), outs, outs + 4, outs + 8);
    EXPECT_EQ(ctx.f0.fl, 2.0f);
    EXPECT_EQ(ctx.f2.fl, 3.0f);
    EXPECT_EQ(ctx.f4.fl, -1.0f);
    EXPECT_EQ(ctx.r4, game::reg_of(mtx_a));
    // The tail entry computes w from them alone.
    write_u32(ctx.r29 - 0x20 + 0x1C, outs + 12);
    // The tail finds the address for w in the caller's argument area, at the eighth word: 7 * 4 =
    // 0x1C above r29. r29 is lowered by 0x20 to make that slot line up and is put back before
    // transform() makes its own call.
    ctx.r29 -= 0x20;
    game::mtx_xform_point_w_tail(rdram, &ctx);
    ctx.r29 += 0x20;
    EXPECT_EQ(read_f32(outs + 12), transform(mtx_a, 2.0f, 3.0f, -1.0f)[3]);
}

TEST_F(Matrices, ProductMayOverwriteEitherInput) {
    write_matrix(mtx_a, general_a);
    write_matrix(mtx_b, general_b);
    call(game::mtx_mul, mtx_a, mtx_b, mtx_out);
    const auto product = matrix_bits(mtx_out);

    // Four elements of the product use the same row of a, so writing out before the inputs have
    // been read would spoil the later ones. The untouched result in mtx_out is the reference.
    call(game::mtx_mul, mtx_a, mtx_b, mtx_a);
    EXPECT_EQ(matrix_bits(mtx_a), product) << "out = a";
    // The previous call left the product in mtx_a, so a has to be restored before the second
    // aliasing case.
    write_matrix(mtx_a, general_a);
    call(game::mtx_mul, mtx_a, mtx_b, mtx_b);
    EXPECT_EQ(matrix_bits(mtx_b), product) << "out = b";

    // a·b applies a first, each element summed row by row in order.
    const float* a = general_a;
    const float* b = general_b;
    // Element 6 is row 1 of a times column 2 of b: -12 + 0.5 - 0.9 + 0 = -12.4.
    EXPECT_EQ(read_f32(mtx_out + 4 * 6), ((a[4] * b[2] + a[5] * b[6]) + a[6] * b[10]) + a[7] * b[14]);
    write_matrix(mtx_a, general_a);
    write_matrix(mtx_b, general_b);
    // The point becomes (17.8, 0, 34.25) with w = 1, so handing only x, y and z to the second
    // transform loses nothing. The two routes round differently, hence the tolerance.
    const auto through_a = transform(mtx_a, 1.0f, 2.0f, 3.0f);
    const auto both = transform(mtx_out, 1.0f, 2.0f, 3.0f);
    call(game::mtx_xform_point_w, mtx_b, float_bits(through_a[0]), float_bits(through_a[1]), float_bits(through_a[2]),
         outs, outs + 4, outs + 8, outs + 12);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(read_f32(outs + 4 * k), both[k], 1e-3) << k;
}

// Right-handed turns: rx = 90 takes +y to +z, ry = 90 takes +z to +x,
// rz = 90 takes +x to +y.
TEST_F(Matrices, RotationConventions) {
    struct Row {
        float rx, ry, rz;
        std::array<float, 3> from, to;
    };
    const Row rows[] = {
        {0, 0, 0, {1, 2, 3}, {1, 2, 3}},
        {90, 0, 0, {0, 1, 0}, {0, 0, 1}},
        {0, 90, 0, {0, 0, 1}, {1, 0, 0}},
        {0, 0, 90, {1, 0, 0}, {0, 1, 0}},
        // About x first, then y: +y goes to +z, then to +x.
        {90, 90, 0, {0, 1, 0}, {1, 0, 0}},
    };
    // The console library's sine and cosine for the fixed builder.
    neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
    // The float builder calls fast_cosf and fast_sinf instead, so these fakes serve only the fixed
    // one.
    neighbours.fake(game::fn::cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::cos(c->f12.fl); });
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.rx << "," << r.ry << "," << r.rz);
        call(game::mtx_from_angles, mtx_a, float_bits(r.rx), float_bits(r.ry), float_bits(r.rz));
        const auto p = transform(mtx_a, r.from[0], r.from[1], r.from[2]);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], r.to[k], 1e-4) << k;

        call(game::mtx_from_angles_fixed, fixed, float_bits(r.rx), float_bits(r.ry), float_bits(r.rz));
        for (int i = 0; i < 16; i++) {
            // Joins the halves into one signed 16.16 number: 0xFFFF and 0x0000 give -65536, or
            // -1.0. The shift is done unsigned because 0xFFFF << 16 does not fit in an int. The
            // tolerance covers truncation, under 1/65536, as well as the differing sine routines.
            const int32_t v = static_cast<int32_t>((uint32_t{read_u16(fixed + 2 * i)} << 16) | read_u16(fixed + 32 + 2 * i));
            EXPECT_NEAR(v / 65536.0, read_f32(mtx_a + 4 * i), 2e-4) << i;
        }
    }
}

TEST_F(Matrices, FixedRotationTakesCosineThenSineOfEachAngle) {
    neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
    std::vector<float> seen;
    neighbours.fake(game::fn::cosf, [&](uint8_t*, recomp_context* c) {
        seen.push_back(c->f12.fl);
        c->f0.fl = std::cos(c->f12.fl);
    });
    call(game::mtx_from_angles_fixed, fixed, float_bits(10.0f), float_bits(20.0f), float_bits(30.0f));
    // Has to stop the test on failure, because the loop below indexes six recorded calls.
    ASSERT_EQ(neighbours.calls().size(), 6u);
    const float k = std::numbers::pi_v<float> / 180;
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(neighbours.calls()[i].vram, i % 2 == 0 ? game::fn::cosf.address : game::fn::sinf.address) << i;
    }
    EXPECT_EQ(seen, (std::vector<float>{10.0f * k, 20.0f * k, 30.0f * k}));
    // Elements the rotation leaves: zero halves, and 1.0 at element 15.
    for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(halves(fixed, i), std::make_pair(uint16_t{0}, uint16_t{0})) << i;
    EXPECT_EQ(halves(fixed, 15), std::make_pair(uint16_t{1}, uint16_t{0}));
}

// Sines and cosines the builders are handed, one value per call in turn,
// so that every element is checked against its written form bit for bit
// and each angle against its own routine's degree factor.
class FakedTrig : public Matrices {
protected:
    // Sines and cosines at the same index need not belong to one angle: the second pair gives
    // 0.933 + 0.75 = 1.683 for the sum of squares. A formula rewritten with the identity cos² +
    // sin² = 1 would therefore give other values.
    static constexpr float cosines[3] = {0.7660444f, 0.9659258f, -0.3420201f};
    static constexpr float sines[3] = {0.6427876f, 0.8660254f, -0.7071068f};

    template <typename Cos, typename Sin>
    void fake_trig(const Cos& cos_routine, const Sin& sin_routine) {
        // The counters are held by the lambdas and so outlive this function. A new call to
        // fake_trig starts again at index 0, and the modulo keeps surplus calls inside the arrays,
        // leaving expect_angles to report the wrong count.
        auto next_cos = std::make_shared<int>(0), next_sin = std::make_shared<int>(0);
        neighbours.fake(cos_routine, [next_cos](uint8_t*, recomp_context* c) { c->f0.fl = cosines[(*next_cos)++ % 3]; });
        neighbours.fake(sin_routine, [next_sin](uint8_t*, recomp_context* c) { c->f0.fl = sines[(*next_sin)++ % 3]; });
    }
    // The angles handed, cosine then sine of each.
    template <typename Cos, typename Sin>
    void expect_angles(const Cos& cos_routine, const Sin& sin_routine, const char* word, std::array<float, 3> radians) {
        // A failed ASSERT leaves only this helper, not the calling test, but it does prevent
        // indexing past the recorded calls.
        ASSERT_EQ(neighbours.calls().size(), 6u);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(neighbours.calls()[i].vram, i % 2 == 0 ? cos_routine.address : sin_routine.address) << i;
        }
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(neighbours.calls_to(cos_routine)[k].f32(word), radians[k]) << k;
            EXPECT_EQ(neighbours.calls_to(sin_routine)[k].f32(word), radians[k]) << k;
        }
    }
};

TEST_F(FakedTrig, RotationElementsAreFormedAsWritten) {
    // The two factors differ from each other and from pi / 180, so a builder reading the wrong one
    // is caught: 10 degrees gives 0.175 here and 0.172 for the fixed form.
    write_f32(game::mtx_from_angles_factor, 0.0175f);
    write_f32(game::mtx_from_angles_fixed_factor, 0.0172f);
    const float cx = cosines[0], sx = sines[0], cy = cosines[1], sy = sines[1], cz = cosines[2], sz = sines[2];
    const float sxsy = sx * sy, cxsy = cx * sy;
    // The shared factors first: (sx·sy)·cz and (cx·sy)·cz, not sx·(sy·cz).
    const float want[9] = {cy * cz,           cy * sz,           -sy,
                           sxsy * cz - cx * sz, sxsy * sz + cx * cz, sx * cy,
                           cxsy * cz + sx * sz, cxsy * sz - sx * cz, cx * cy};
    fake_trig(game::fn::fast_cosf, game::fn::fast_sinf);
    for (int i = 0; i < 16; i++) write_f32(mtx_a + 4 * i, 9.0f);
    call(game::mtx_from_angles, mtx_a, float_bits(10.0f), float_bits(20.0f), float_bits(30.0f));
    expect_angles(game::fn::fast_cosf, game::fn::fast_sinf, "angle", {10.0f * 0.0175f, 20.0f * 0.0175f, 30.0f * 0.0175f});
    for (int i = 0; i < 16; i++) {
        // Maps the 4x4 index to the 3x3 table: i = 9 is row 2, column 1, so want[7]. Column 3 and
        // row 3 are expected to be written as 0, with 1 at element 15, over the 9.0 fill.
        const float w = i == 15 ? 1.0f : (i % 4 == 3 || i >= 12) ? 0.0f : want[3 * (i / 4) + i % 4];
        EXPECT_EQ(read_u32(mtx_a + 4 * i), float_bits(w)) << i;
    }

    // expect_angles wants exactly six calls, so the float builder's must be dropped first.
    neighbours.clear_calls();
    fake_trig(game::fn::cosf, game::fn::sinf);
    for (int i = 0; i < 64; i++) write_u8(fixed + i, 0xEE);
    call(game::mtx_from_angles_fixed, fixed, float_bits(10.0f), float_bits(20.0f), float_bits(30.0f));
    expect_angles(game::fn::cosf, game::fn::sinf, "x", {10.0f * 0.0172f, 20.0f * 0.0172f, 30.0f * 0.0172f});
    for (int i = 0; i < 16; i++) {
        // Truncated toward zero: -sy is 0xFFFF/0x224D, rounded it would be 0x224C.
        const int32_t v = i == 15 ? 0x10000 : (i % 4 == 3 || i >= 12) ? 0 : static_cast<int32_t>(want[3 * (i / 4) + i % 4] * 65536.0f);
        EXPECT_EQ(halves(fixed, i), std::make_pair(static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16), static_cast<uint16_t>(v))) << i;
    }
}

TEST_F(FakedTrig, RotateScaleElementsAreFormedAsWritten) {
    write_f32(game::mtx_rotate_scale_factor, 0.0177f);
    fake_trig(game::fn::fast_cosf, game::fn::fast_sinf);
    for (int i = 0; i < 16; i++) write_f32(mtx_a + 4 * i, 9.0f);
    // In this test sx, sy and sz are scale factors; the sines are sa, sb and sc.
    const float sx = 1.7f, sy = 0.3f, sz = -2.9f;
    call(game::mtx_rotate_scale, mtx_a, float_bits(30.0f), float_bits(50.0f), float_bits(-20.0f), float_bits(sx),
         float_bits(sy), float_bits(sz));
    expect_angles(game::fn::fast_cosf, game::fn::fast_sinf, "angle", {30.0f * 0.0177f, 50.0f * 0.0177f, -20.0f * 0.0177f});
    const float ca = cosines[0], sa = sines[0], cb = cosines[1], sb = sines[1], cc = cosines[2], sc = sines[2];
    // (ca·sc) and (sa·sc) first, each row's scale last.
    const float want[3][3] = {
        {(cc * cb) * sx, sc * sx, -(cc * sb) * sx},
        {(sa * sb - (ca * sc) * cb) * sy, (ca * cc) * sy, ((ca * sc) * sb + sa * cb) * sy},
        {((sa * sc) * cb + ca * sb) * sz, -(sa * cc) * sz, (ca * cb - (sa * sc) * sb) * sz},
    };
    // Only the upper 3x3 is written, so the 9.0 fill must survive in column 3 and row 3. A caller
    // has to set those seven elements itself.
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(read_u32(mtx_a + 16 * r + 4 * c), float_bits(r < 3 && c < 3 ? want[r][c] : 9.0f)) << r << c;
        }
    }
}

TEST_F(Matrices, RotateScaleWritesTheScaledRotationOnly) {
    for (int i = 0; i < 16; i++) write_f32(mtx_a + 4 * i, 9.0f);
    auto rotate_scale = [&](float a, float b, float c, float sx, float sy, float sz) {
        call(game::mtx_rotate_scale, mtx_a, float_bits(a), float_bits(b), float_bits(c), float_bits(sx), float_bits(sy),
             float_bits(sz));
    };
    rotate_scale(90.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    // Row 1 is the image of +y, here +z, which agrees with the 90 degree turn about x in
    // RotationConventions.
    const float expected[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) EXPECT_NEAR(read_f32(mtx_a + 16 * r + 4 * c), expected[r][c], 1e-4) << r << c;
    }
    for (int i : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(read_f32(mtx_a + 4 * i), 9.0f) << i;

    // General angles: Rx(a)·Rz(c)·Ry(b) in the row-vector convention, row r
    // scaled by its factor.
    const double a = 30 * std::numbers::pi / 180, b = 50 * std::numbers::pi / 180, c = -20 * std::numbers::pi / 180;
    auto mul = [](const std::array<double, 9>& x, const std::array<double, 9>& y) {
        std::array<double, 9> o{};
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                for (int k = 0; k < 3; k++) o[3 * i + j] += x[3 * i + k] * y[3 * k + j];
        return o;
    };
    const std::array<double, 9> rx = {1, 0, 0, 0, std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a)};
    const std::array<double, 9> ry = {std::cos(b), 0, -std::sin(b), 0, 1, 0, std::sin(b), 0, std::cos(b)};
    const std::array<double, 9> rz = {std::cos(c), std::sin(c), 0, -std::sin(c), std::cos(c), 0, 0, 0, 1};
    // With row vectors the leftmost factor acts first: x, then z, then y. This differs from
    // mtx_from_angles, which turns about y before z.
    const auto want = mul(mul(rx, rz), ry);
    const double scales[3] = {2.0, 0.5, -1.0};
    rotate_scale(30.0f, 50.0f, -20.0f, 2.0f, 0.5f, -1.0f);
    // Scaling row r stretches input axis r before the rotation. Row 0, column 1 is sin(-20°) * 2 =
    // -0.684.
    for (int r = 0; r < 3; r++) {
        for (int col = 0; col < 3; col++) {
            EXPECT_NEAR(read_f32(mtx_a + 16 * r + 4 * col), want[3 * r + col] * scales[r], 1e-4) << r << col;
        }
    }
}

TEST_F(Matrices, VectorRoutines) {
    const game::vaddr a = 0x80200300, b = 0x80200310, out = 0x80200320;
    auto put = [&](game::vaddr at, float x, float y, float z) {
        write_f32(at, x);
        write_f32(at + 4, y);
        write_f32(at + 8, z);
    };
    auto get = [&](game::vaddr at) { return std::array<float, 3>{read_f32(at), read_f32(at + 4), read_f32(at + 8)}; };
    put(a, 1.0f, 2.0f, 3.0f);
    put(b, -4.0f, 5.0f, 0.5f);
    // Expected result: (-14, -12.5, 13). All three components need inputs that an aliased output
    // would overwrite, which the next two calls check.
    call(game::fast_vec3_cross, a, b, out);
    const std::array<float, 3> cross = {2.0f * 0.5f - 3.0f * 5.0f, 3.0f * -4.0f - 1.0f * 0.5f, 1.0f * 5.0f - 2.0f * -4.0f};
    EXPECT_EQ(get(out), cross);
    call(game::fast_vec3_cross, a, b, a);
    EXPECT_EQ(get(a), cross) << "out = a";
    put(a, 1.0f, 2.0f, 3.0f);
    call(game::fast_vec3_cross, a, b, b);
    EXPECT_EQ(get(b), cross) << "out = b";

    put(b, -4.0f, 5.0f, 0.5f);
    call(game::fast_vec3_dot, a, b);
    EXPECT_EQ(ctx.f0.fl, 7.5f);
    put(a, 2.0f, -3.0f, 6.0f);
    call(game::fast_vec3_length, a);
    EXPECT_EQ(ctx.f0.fl, 7.0f);

    // The first two terms are summed first: grouped the other way the dot
    // is 6e-8 and the length 1.5000001.
    put(a, 1.0f, 3e-8f, 1.0f);
    // Adding 3e-8 to 1 is lost, because floats above 1 are about 1.2e-7 apart, and 1 - 1 leaves 0.
    // Added to -1 first it survives, as the spacing just below 1 is half as wide.
    put(b, 1.0f, 1.0f, -1.0f);
    call(game::fast_vec3_dot, a, b);
    EXPECT_EQ(ctx.f0.fl, 0.0f);
    // Each small square is about 6e-8, under half the spacing of 2.4e-7 at 2.25, so adding them
    // one at a time changes nothing. Summed together first they reach 1.199e-7, just over that
    // half, and round the total up.
    put(a, 1.5f, 2.44862983e-4f, 2.44862983e-4f);
    call(game::fast_vec3_length, a);
    EXPECT_EQ(ctx.f0.fl, 1.5f);
}

} // namespace
