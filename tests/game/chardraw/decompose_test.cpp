// A joint's transform split into translation, angles and scales.
#include "game/chardraw/decompose.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/matrices.h"
#include "game/hud/trig.h"
#include "hud/maths_fixture.h"
#include "support/library_copies.h"

namespace {

using game::float_bits;

using GameMaths = test::GameMathsFixture;
using Parts = test::MatrixParts;

TEST_F(GameMaths, MatrixSplitRebuildsTheMatrix) {
    struct Row {
        Parts in;
        std::array<float, 3> scales;  // as split
    };
    const Row rows[] = {
        {{{1, 2, 3}, {30, 20, 45}, {1, 1, 1}}, {1, 1, 1}},
        {{{-5, 0.5f, 9}, {300, -25, 200}, {2, 3, 0.5f}}, {2, 3, 0.5f}},
        // Mirrored: all three scales come out negative, with the angles of
        // the rotation that is left when the mirror is taken out.
        {{{0, 0, 0}, {10, 15, 60}, {-2, 3, 4}}, {-2, -3, -4}},
    };
    for (const Row& r : rows) {
        build(mtx_a, r.in);
        const Parts got = split(game::mtx_decompose, mtx_a);
        EXPECT_EQ(got.t, r.in.t);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(got.scales[i], r.scales[i], 1e-5f);
        EXPECT_GE(got.angles[0], 0.0f);
        EXPECT_LT(got.angles[0], 360.0f);
        EXPECT_GE(got.angles[1], -90.0f);
        EXPECT_LE(got.angles[1], 90.0f);
        EXPECT_GE(got.angles[2], 0.0f);
        EXPECT_LT(got.angles[2], 360.0f);
        build(mtx_b, got);
        const auto want = matrix(mtx_a), rebuilt = matrix(mtx_b);
        for (int i = 0; i < 16; i++) EXPECT_NEAR(rebuilt[i], want[i], 0.05f) << "element " << i;
    }
    // The matrix itself is left as it was.
    build(mtx_a, rows[1].in);
    const auto before = matrix(mtx_a);
    split(game::mtx_decompose, mtx_a);
    EXPECT_EQ(matrix(mtx_a), before);
}

TEST_F(GameMaths, MatrixSplitOfAZeroAxis) {
    write_f32(game::decompose_zero_length, 7.0f);
    write_matrix(mtx_a, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 1, 1, 1});
    const Parts got = split(game::mtx_decompose, mtx_a);
    EXPECT_EQ(got.scales, (std::array<float, 3>{2, 7, 3})) << "the stored length stands for the zero row";
}

TEST_F(GameMaths, MatrixSplitAtGimbalLock) {
    // The axis x points straight along +z: the angle about y is the table's
    // quarter turn. Planted as fast_cosf's quarter turn, its cosine is 0.
    const float quarter = (static_cast<float>(test::planted::asin_entry(255)) *
                           read_f32(game::trig_data::asinf_table_result_scale)) /
                          65536.0f;
    write_f32(game::fast_cosf_quarter_turn, quarter);
    const float s = 0.5f, c = 0.8660254f;
    write_matrix(mtx_a, {0, 0, 1, 0, s, c, 0, 0, -c, s, 0, 0, 0, 0, 0, 1});
    const Parts got = split(game::mtx_decompose, mtx_a);
    EXPECT_NEAR(got.angles[0], 30.0f, 0.05f) << "the whole turn from row 1";
    EXPECT_EQ(got.angles[1], -quarter * read_f32(game::decompose_degrees));
    EXPECT_EQ(got.angles[2], 0.0f);
}

TEST_F(GameMaths, MatrixSplitBeforeAndAfterTheFixedConversion) {
    // A joint matrix whose values 16.16 holds exactly.
    write_matrix(mtx_a, {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1.5f, -3.25f, 8, 1});
    write_u8(game::char_matrices_fixed, 0);
    test::watch_library_copies(neighbours);
    neighbours.clear_calls();
    const Parts floats = split(game::mtx_decompose_fixed, mtx_a);
    // The float matrix is copied as it stands, and the split works on a copy of that.
    const auto copies = neighbours.calls_to(game::fn::memcpy);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].words({"source", "length"}), (std::vector<uint32_t>{mtx_a, 64}));
    EXPECT_EQ(copies[1].words({"source", "length"}), (std::vector<uint32_t>{copies[0].address("destination"), 64}));
    EXPECT_EQ(floats.t, (std::array<float, 3>{1.5f, -3.25f, 8}));
    EXPECT_EQ(floats.scales, (std::array<float, 3>{2, 2, 2}));

    call(game::mtx_to_fixed, mtx_a, mtx_a);  // the frame's conversion, in place
    write_u8(game::char_matrices_fixed, 1);
    neighbours.clear_calls();
    const Parts fixed = split(game::mtx_decompose_fixed, mtx_a);
    EXPECT_EQ(neighbours.count(game::fn::memcpy), 1u) << "converted, not copied; the split's own copy remains";
    EXPECT_EQ(fixed.t, floats.t);
    EXPECT_EQ(fixed.angles, floats.angles);
    EXPECT_EQ(fixed.scales, floats.scales);
}

} // namespace
