// The game's matrix builders, look-at views, projections, quaternions and
// screen projection, on game data planted from its rules.
#include <cmath>
#include <limits>
#include <numbers>

#include "game/gfx/matrix.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/hud/matrices.h"
#include "game/hud/projection.h"
#include "game/kernel/standard_library.h"
#include "maths_fixture.h"
#include "support/length_spy.h"

namespace matrices_test {

using game::float_bits;
using Matrix = std::array<float, 16>;

using GameMaths = test::GameMathsFixture;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST_F(GameMaths, AffineInverse) {
    write_matrix(mtx_a, {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 2, 4, 8, 1});
    call(game::mtx_invert_affine, mtx_a, mtx_b);
    EXPECT_EQ(matrix(mtx_b), (Matrix{0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -1, -1, -1, 1}));

    // A general affine matrix: its inverse undoes it, also written over itself.
    from_angles(mtx_a, 20, -35, 50);
    write_f32(mtx_a + 4, read_f32(mtx_a + 4) * 3.0f);
    for (uint32_t i = 0; i < 3; i++) write_f32(mtx_a + 48 + 4 * i, 5.0f * (i + 1.0f));
    call(game::mtx_invert_affine, mtx_a, mtx_b);
    expect_near(product(mtx_a, mtx_b), test::identity_matrix, 1e-5f, "a × inverse");
    call(game::mtx_invert_affine, mtx_a, mtx_a);
    EXPECT_EQ(matrix(mtx_a), matrix(mtx_b)) << "in place";

    // No inverse: the rotation part stays the identity, the translation is undone.
    write_matrix(mtx_a, {1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 3, -6, 9, 1});
    call(game::mtx_invert_affine, mtx_a, mtx_b);
    EXPECT_EQ(matrix(mtx_b), (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, 6, -9, 1}));
}

TEST_F(GameMaths, LookAtViews) {
    auto look_at = [&](recomp_func_t* fn, game::vaddr out, std::array<float, 9> v) {
        call(fn, out, float_bits(v[0]), float_bits(v[1]), float_bits(v[2]), float_bits(v[3]), float_bits(v[4]),
             float_bits(v[5]), float_bits(v[6]), float_bits(v[7]), float_bits(v[8]));
        return matrix(out);
    };
    EXPECT_EQ(look_at(game::mtx_look_at, mtx_a, {0, 0, 0, 0, 0, -1, 0, 1, 0}), test::identity_matrix);

    // A general view: the eye goes to the origin and the target lies down -z.
    const Matrix view = look_at(game::mtx_look_at, mtx_a, {1, 2, 3, 4, 6, 3, 0, 1, 0});
    auto through = [&](float x, float y, float z) {
        std::array<float, 3> out;
        for (int c = 0; c < 3; c++) out[c] = x * view[c] + y * view[4 + c] + z * view[8 + c] + view[12 + c];
        return out;
    };
    const auto eye = through(1, 2, 3), target = through(4, 6, 3);
    for (int c = 0; c < 3; c++) EXPECT_NEAR(eye[c], 0.0f, 1e-5f);
    EXPECT_NEAR(target[0], 0.0f, 1e-5f);
    EXPECT_NEAR(target[1], 0.0f, 1e-5f);
    EXPECT_NEAR(target[2], -5.0f, 1e-5f);
    // Right handed: f = (-0.6, -0.8, 0), r = up × f = (0, 0, 1), u = f × r =
    // (-0.8, 0.6, 0); a frame with r and u turned round maps the eye and the
    // target alike but not these.
    const auto above = through(1, 3, 3), beside = through(1, 2, 4);
    EXPECT_NEAR(above[0], 0.0f, 1e-5f);
    EXPECT_NEAR(above[1], 0.6f, 1e-5f);
    EXPECT_NEAR(above[2], -0.8f, 1e-5f);
    EXPECT_NEAR(beside[0], 1.0f, 1e-5f);
    EXPECT_NEAR(beside[1], 0.0f, 1e-5f);
    EXPECT_NEAR(beside[2], 0.0f, 1e-5f);
    // The placing form keeps the same axes as rows and the eye as translation.
    const Matrix placing = look_at(game::mtx_look_at_unguarded, mtx_b, {1, 2, 3, 4, 6, 3, 0, 1, 0});
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) EXPECT_EQ(placing[4 * r + c], view[4 * c + r]);
    }
    EXPECT_EQ((std::array<float, 4>{placing[12], placing[13], placing[14], placing[15]}),
              (std::array<float, 4>{1, 2, 3, 1}));

    // Eye on the target, or up along the view: the guards keep every element a
    // number, and column 3 stays (0, 0, 0, 1).
    for (const auto& args : {std::array<float, 9>{2, 3, 4, 2, 3, 4, 0, 1, 0}, std::array<float, 9>{0, 0, 0, 0, 5, 0, 0, 1, 0}}) {
        const Matrix m = look_at(game::mtx_look_at, mtx_a, args);
        for (float e : m) EXPECT_FALSE(std::isnan(e));
        EXPECT_EQ((std::array<float, 4>{m[3], m[7], m[11], m[15]}), (std::array<float, 4>{0, 0, 0, 1}));
    }

    // The fixed form is the float one converted.
    look_at(game::mtx_look_at, mtx_a, {1, 2, 3, 4, 6, 3, 0, 1, 0});
    call(game::mtx_to_fixed, mtx_a, mtx_b);
    look_at(game::mtx_look_at_fixed, mtx_c, {1, 2, 3, 4, 6, 3, 0, 1, 0});
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(mtx_c + i), read_u32(mtx_b + i));
}

TEST_F(GameMaths, ReflectingLookAtAndItsLightRecord) {
    const game::vaddr record = scratch;
    auto look_at = [&](recomp_func_t* fn, game::vaddr out, std::array<float, 9> v) {
        for (uint32_t i = 0; i < 32; i++) write_u8(record + i, 0xAA);
        call(fn, out, record, float_bits(v[0]), float_bits(v[1]), float_bits(v[2]), float_bits(v[3]),
             float_bits(v[4]), float_bits(v[5]), float_bits(v[6]), float_bits(v[7]), float_bits(v[8]));
        return matrix(out);
    };
    auto record_bytes = [&] {
        std::array<uint8_t, 32> b;
        for (uint32_t i = 0; i < 32; i++) b[i] = read_u8(record + i);
        return b;
    };
    // Eye on the target: the view runs along -z; r = up × l is -x.
    Matrix m = look_at(game::mtx_look_at_reflect_f, mtx_a, {2, 3, 4, 2, 3, 4, 0, 1, 0});
    EXPECT_EQ((std::array<float, 3>{m[2], m[6], m[10]}), (std::array<float, 3>{0, 0, -1}));
    EXPECT_EQ((std::array<float, 3>{m[0], m[4], m[8]}), (std::array<float, 3>{-1, 0, 0}));
    EXPECT_EQ((std::array<float, 4>{m[12], m[13], m[14], m[15]}), (std::array<float, 4>{2, -3, 4, 1}));
    // Directions: 1.0 is clamped to 127, -1.0 gives -128; pads after the
    // directions and the reserved words are not written.
    const std::array<uint8_t, 32> expected = {
        0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
        0, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0x7F, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
    };
    EXPECT_EQ(record_bytes(), expected);

    // Up along the view: r falls back to +x and u follows from it.
    m = look_at(game::mtx_look_at_reflect_f, mtx_a, {0, 0, 0, 0, 1, 0, 0, 1, 0});
    EXPECT_EQ((std::array<float, 3>{m[0], m[4], m[8]}), (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ((std::array<float, 3>{m[1], m[5], m[9]}), (std::array<float, 3>{0, 0, 1}));

    look_at(game::mtx_look_at_reflect_f, mtx_a, {1, 2, 3, 4, 6, 3, 0, 1, 0});
    call(game::mtx_to_fixed, mtx_a, mtx_b);
    look_at(game::mtx_look_at_reflect, mtx_c, {1, 2, 3, 4, 6, 3, 0, 1, 0});
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(mtx_c + i), read_u32(mtx_b + i));
}

// Eye, target and up off every axis, so each term of the cross products
// counts: the axes and the eye's row against the steps worked in double, and
// every length and dot product taken by the vector routines.
TEST_F(GameMaths, LookAtsOffTheAxesMeasureThroughTheVectorRoutines) {
    using V = std::array<double, 3>;
    const V eye = {1.5, -2, 3.25}, target = {4, 1, -0.5}, up = {0.3, 1, -0.2};
    auto cross = [](const V& a, const V& b) {
        return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    auto dot = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto unit = [&](const V& v, double k) {
        const double l = std::sqrt(dot(v, v));
        return V{k * v[0] / l, k * v[1] / l, k * v[2] / l};
    };
    const V f = unit({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]}, -1.0);
    const V r = unit(cross(up, f), 1.0), u = unit(cross(f, r), 1.0);

    const test::LengthSpy lengths(neighbours, game::fn::fast_vec3_length, game::fast_vec3_length);
    std::vector<std::pair<game::Vec3, game::Vec3>> dots;
    neighbours.fake(game::fn::fast_vec3_dot, [&](uint8_t* memory, recomp_context* c) {
        const test::DeclaredCall d = neighbours.last(game::fn::fast_vec3_dot);
        dots.emplace_back(game::read_vec3(memory, d.address("a")), game::read_vec3(memory, d.address("b")));
        game::fast_vec3_dot(memory, c);
    });
    std::vector<uint32_t> words;
    for (const V* v : {&eye, &target, &up}) {
        for (double c : *v) words.push_back(float_bits(static_cast<float>(c)));
    }
    auto expect_axis = [](const Matrix& m, int first, int step, const V& axis, const char* what) {
        for (int i = 0; i < 3; i++) EXPECT_NEAR(m[first + step * i], axis[i], 1e-6) << what << " " << i;
    };

    // The placing form: rows r, u and f, the eye as translation.
    call(game::mtx_look_at_unguarded, mtx_a, words[0], words[1], words[2], words[3], words[4], words[5], words[6],
         words[7], words[8]);
    const Matrix placing = matrix(mtx_a);
    expect_axis(placing, 0, 1, r, "placing r");
    expect_axis(placing, 4, 1, u, "placing u");
    expect_axis(placing, 8, 1, f, "placing f");
    ASSERT_EQ(lengths.seen().size(), 3u) << "f, r and u each measured";
    EXPECT_TRUE(lengths.saw({2.5f, 3.0f, -3.75f})) << "target - eye";
    EXPECT_TRUE(dots.empty());

    // The view: columns r, u and l, the row that moves the eye to the origin.
    const game::vaddr record = scratch;
    call(game::mtx_look_at_reflect_f, mtx_b, record, words[0], words[1], words[2], words[3], words[4], words[5],
         words[6], words[7], words[8]);
    const Matrix view = matrix(mtx_b);
    expect_axis(view, 0, 4, r, "view r");
    expect_axis(view, 1, 4, u, "view u");
    expect_axis(view, 2, 4, f, "view l");
    EXPECT_NEAR(view[12], -dot(eye, r), 1e-5);
    EXPECT_NEAR(view[13], -dot(eye, u), 1e-5);
    EXPECT_NEAR(view[14], -dot(eye, f), 1e-5);
    ASSERT_EQ(lengths.seen().size(), 6u) << "l, r and u each measured";
    EXPECT_EQ(lengths.seen()[3].x, 2.5f);
    ASSERT_EQ(dots.size(), 3u);
    const float e[3] = {1.5f, -2.0f, 3.25f};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ((std::array<float, 3>{dots[k].first.x, dots[k].first.y, dots[k].first.z}),
                  (std::array<float, 3>{e[0], e[1], e[2]}));
        // Against column k of the view: r, u, then l.
        EXPECT_EQ((std::array<float, 3>{dots[k].second.x, dots[k].second.y, dots[k].second.z}),
                  (std::array<float, 3>{view[k], view[4 + k], view[8 + k]}));
    }
}

TEST_F(GameMaths, PerspectiveProjection) {
    const game::vaddr norm = scratch;
    // Horizontal 60 and vertical 45, with factors that make the first half
    // degrees and the second whole ones: a swap of either pair shows.
    write_f32(game::matrix_data::perspective_factor_h, std::numbers::pi_v<float> / 360.0f);
    write_f32(game::matrix_data::perspective_factor_v, std::numbers::pi_v<float> / 180.0f);
    auto perspective = [&](float near, float far, float scale, game::vaddr norm_at) {
        call(game::mtx_perspective_f, mtx_a, norm_at, float_bits(45.0f), float_bits(60.0f), float_bits(near),
             float_bits(far), float_bits(scale));
        return matrix(mtx_a);
    };
    Matrix m = perspective(10, 20, 1, norm);
    EXPECT_NEAR(m[0], std::sqrt(3.0f), 1e-5f) << "cotangent of 30 degrees";
    EXPECT_NEAR(m[5], 1.0f, 1e-5f) << "cotangent of 45 degrees";
    EXPECT_EQ((std::array<float, 4>{m[10], m[11], m[14], m[15]}), (std::array<float, 4>{-3, -1, -40, 0}));
    EXPECT_EQ(read_u16(norm), 4369);
    m = perspective(10, 20, 2, norm);
    EXPECT_EQ((std::array<float, 4>{m[10], m[11], m[14], m[15]}), (std::array<float, 4>{-6, -2, -80, 0}));
    EXPECT_EQ(m[1], 0.0f);
    perspective(0.5f, 1.5f, 1, norm);
    EXPECT_EQ(read_u16(norm), 65535) << "near + far of 2 or less";
    perspective(100000, 100000, 1, norm);
    EXPECT_EQ(read_u16(norm), 1) << "a normalisation of 0 becomes 1";
    perspective(10, 20, 1, 0);  // no normalisation asked for: nothing written at 0

    // The fixed form is the float one converted.
    call(game::mtx_to_fixed, mtx_a, mtx_b);
    call(game::mtx_perspective, mtx_c, 0, float_bits(45.0f), float_bits(60.0f), float_bits(10.0f), float_bits(20.0f),
         float_bits(1.0f));
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(mtx_c + i), read_u32(mtx_b + i));
}

TEST_F(GameMaths, RotationsAndComposedMatrices) {
    // About an axis: zero angle is the identity; the axis is normalised first.
    call(game::mtx_rotate_axis_f, mtx_a, float_bits(0.0f), float_bits(0.0f), float_bits(1.0f), float_bits(0.0f));
    expect_near(matrix(mtx_a), test::identity_matrix, 1e-6f, "zero angle");
    call(game::mtx_rotate_axis_f, mtx_a, float_bits(35.0f), float_bits(0.0f), float_bits(0.0f), float_bits(2.0f));
    from_angles(mtx_b, 0, 0, 35);
    expect_near(matrix(mtx_a), matrix(mtx_b), 1e-6f, "about z");
    // A slanted axis, given at twice its length: the rotation keeps it, and
    // its trace is 1 + 2 cos 50 degrees.
    call(game::mtx_rotate_axis_f, mtx_a, float_bits(50.0f), float_bits(0.6f), float_bits(-1.0f), float_bits(1.6f));
    const Matrix r = matrix(mtx_a);
    const float length = std::sqrt(0.3f * 0.3f + 0.5f * 0.5f + 0.8f * 0.8f);
    const std::array<float, 3> axis = {0.3f / length, -0.5f / length, 0.8f / length};
    for (int c = 0; c < 3; c++) {
        EXPECT_NEAR(axis[0] * r[c] + axis[1] * r[4 + c] + axis[2] * r[8 + c], axis[c], 1e-5f) << "axis kept, " << c;
    }
    EXPECT_NEAR(r[0] + r[5] + r[10], 1.0f + 2.0f * std::cos(50.0f * std::numbers::pi_v<float> / 180.0f), 1e-5f);
    call(game::mtx_rotate_axis, mtx_c, float_bits(90.0f), float_bits(0.0f), float_bits(0.0f), float_bits(1.0f));
    EXPECT_EQ(halves(mtx_c, 1), (std::pair<int16_t, uint16_t>{1, 0})) << "[0][1] of 90 degrees about z";

    // Fixed matrices from angles, scales and a translation, read back.
    call(game::mtx_fixed_rot_scale_trans, mtx_c, float_bits(0.0f), float_bits(0.0f), float_bits(0.0f), float_bits(2.0f),
         float_bits(3.0f), float_bits(0.5f), float_bits(5.0f), float_bits(-6.0f), float_bits(7.25f));
    EXPECT_EQ(halves(mtx_c, 0), (std::pair<int16_t, uint16_t>{2, 0}));
    EXPECT_EQ(halves(mtx_c, 5), (std::pair<int16_t, uint16_t>{3, 0}));
    EXPECT_EQ(halves(mtx_c, 10), (std::pair<int16_t, uint16_t>{0, 0x8000}));
    call(game::pos_from_fixed16, scratch, mtx_c);
    EXPECT_EQ(vec(scratch), (std::array<float, 3>{5, -6, 7.25f}));
    // Turned: the rows of the angles' matrix, each scaled by its own scale.
    call(game::mtx_fixed_rot_scale_trans, mtx_c, float_bits(10.0f), float_bits(20.0f), float_bits(30.0f), float_bits(2.0f),
         float_bits(3.0f), float_bits(0.5f), float_bits(5.0f), float_bits(-6.0f), float_bits(7.25f));
    from_angles(mtx_a, 10, 20, 30);
    const float row_scales[3] = {2.0f, 3.0f, 0.5f};
    for (uint32_t i = 0; i < 12; i++) write_f32(mtx_a + 4 * i, read_f32(mtx_a + 4 * i) * row_scales[i / 4]);
    for (uint32_t i = 0; i < 3; i++) write_f32(mtx_a + 48 + 4 * i, std::array{5.0f, -6.0f, 7.25f}[i]);
    call(game::mtx_to_fixed, mtx_a, mtx_b);
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(mtx_c + i), read_u32(mtx_b + i)) << "fixed word " << i / 4;
    // Unscaled: the angles' matrix with the translation in row 3.
    call(game::mtx_fixed_rot_trans, mtx_c, float_bits(10.0f), float_bits(20.0f), float_bits(30.0f), float_bits(1.5f),
         float_bits(-2.0f), float_bits(3.0f));
    from_angles(mtx_a, 10, 20, 30);
    for (uint32_t i = 0; i < 3; i++) write_f32(mtx_a + 48 + 4 * i, std::array{1.5f, -2.0f, 3.0f}[i]);
    call(game::mtx_to_fixed, mtx_a, mtx_b);
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(mtx_c + i), read_u32(mtx_b + i)) << "fixed word " << i / 4;
    call(game::pos_from_fixed16, scratch, mtx_c);
    EXPECT_EQ(vec(scratch), (std::array<float, 3>{1.5f, -2, 3}));
    // Fractions of negative values: integer half -1, fraction 0xC000.
    write_u16(mtx_c + 24, 10);
    write_u16(mtx_c + 56, 0xC000);
    write_u16(mtx_c + 26, 0xFFFF);
    write_u16(mtx_c + 58, 0xC000);
    call(game::pos_from_fixed16, scratch, mtx_c);
    EXPECT_EQ(read_f32(scratch), 10.75f);
    EXPECT_EQ(read_f32(scratch + 4), -0.25f);

    // Scaled rows with a new translation; column 3 is not touched.
    from_angles(mtx_a, 10, 20, 30);
    const Matrix before = matrix(mtx_a);
    for (uint32_t i : {3u, 7u, 11u, 15u}) write_f32(mtx_a + 4 * i, 9.0f);
    // Each row its own factor, so a swap of two scales shows.
    call(game::mtx_scale_rows_set_trans, mtx_a, float_bits(1.5f), float_bits(2.0f), float_bits(0.75f), float_bits(4.0f),
         float_bits(5.0f), float_bits(6.0f));
    Matrix want = before;
    for (int c = 0; c < 3; c++) {
        want[c] *= 1.5f;
        want[4 + c] *= 2.0f;
        want[8 + c] *= 0.75f;
    }
    want[12] = 4, want[13] = 5, want[14] = 6;
    want[3] = want[7] = want[11] = want[15] = 9.0f;
    EXPECT_EQ(matrix(mtx_a), want);

    // Rotation, scale and translation: the 3x3 part is mtx_rotate_scale's.
    call(game::mtx_rotate_scale, mtx_b, float_bits(10.0f), float_bits(20.0f), float_bits(30.0f), float_bits(1.0f),
         float_bits(2.0f), float_bits(3.0f));
    for (uint32_t i = 0; i < 16; i++) write_f32(mtx_a + 4 * i, 9.0f);
    call(game::mtx_rotate_scale_translate, mtx_a, float_bits(10.0f), float_bits(20.0f), float_bits(30.0f),
         float_bits(1.0f), float_bits(2.0f), float_bits(3.0f), float_bits(-1.0f), float_bits(-2.0f), float_bits(-3.0f));
    want = matrix(mtx_b);
    want[3] = want[7] = want[11] = 0.0f;
    want[12] = -1, want[13] = -2, want[14] = -3, want[15] = 1;
    EXPECT_EQ(matrix(mtx_a), want);

    // Moving along the matrix's own axes.
    write_matrix(mtx_a, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1});
    call(game::mtx_translate_local, mtx_a, float_bits(1.0f), float_bits(2.0f), float_bits(3.0f));
    EXPECT_EQ(matrix(mtx_a), (Matrix{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 8, 1, 3, 1}));
}

TEST_F(GameMaths, AttachedFrames) {
    write_matrix(mtx_a, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1});
    call(game::attach_matrix_build, mtx_a, mtx_b);
    expect_near(matrix(mtx_b), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, 0, 0, 1}, 1e-6f, "a translation");
    // A turned and moved frame: the built matrix takes its points back.
    from_angles(mtx_a, 25, -15, 70);
    for (uint32_t i = 0; i < 3; i++) write_f32(mtx_a + 48 + 4 * i, 3.0f - 2.0f * i);
    call(game::attach_matrix_build, mtx_a, mtx_b);
    expect_near(product(mtx_a, mtx_b), test::identity_matrix, 1e-2f, "frame × attach");
}

TEST_F(GameMaths, ViewCullPoint) {
    write_matrix(mtx_a, test::identity_matrix);
    struct Row {
        float x, y, z, near;
        int32_t expected;
    };
    const Row rows[] = {
        {0, 0, -100, 10, 100},
        {54, 0, -100, 10, 100},   // its radius still reaches inside
        {-54, 0, -100, 10, 100},
        {56, 0, -100, 10, 0},     // wholly beside the view
        {0, -56, -100, 10, 0},
        {0, 0, -5, 10, 0},        // nearer than near
        {0, 0, -2000, 10, 0},     // beyond far
        {0, 0, -0.7f, 0.5f, 0},   // visible, but depth 0 when truncated
    };
    for (const Row& r : rows) {
        const gpr depth = call(game::view_cull_point, mtx_a, float_bits(r.x), float_bits(r.y), float_bits(r.z),
                               float_bits(5.0f), float_bits(5.0f), float_bits(r.near), float_bits(1000.0f),
                               float_bits(50.0f), float_bits(50.0f));
        EXPECT_EQ(S32(depth), r.expected) << r.x << "," << r.y << "," << r.z;
    }
    // A turned and moved view, with radii and limits of their own per axis:
    // depth = x - 30 (column 2), view x = z + 10 (column 0), view y =
    // 2y - 20 (column 1); radii 4 and 6, limits 40 and 60, near 10, far 500.
    write_matrix(mtx_a, {0, 0, -1, 0, 0, 2, 0, 0, 1, 0, 0, 0, 10, -20, 30, 1});
    const Row turned[] = {
        {130, 15, -5, 10, 100},
        {130.75f, 15, -5, 10, 100},  // truncated
        {40, 15, -5, 10, 10},        // at the near distance
        {39, 15, -5, 10, 0},
        {530, 15, -5, 10, 500},      // at the far distance
        {531, 15, -5, 10, 0},
        {130, 15, 34, 10, 100},      // view x 44: 44 - 4 reaches the limit 40
        {130, 15, 35, 10, 0},
        {130, 15, -55, 10, 0},       // view x -45: -45 + 4 below -40
        {130, 42.5f, -5, 10, 100},   // view y 65: 65 - 6 within 60
        {130, 43.5f, -5, 10, 0},
        {130, -23.5f, -5, 10, 0},    // view y -67: -67 + 6 below -60
    };
    for (const Row& r : turned) {
        const gpr depth = call(game::view_cull_point, mtx_a, float_bits(r.x), float_bits(r.y), float_bits(r.z),
                               float_bits(4.0f), float_bits(6.0f), float_bits(r.near), float_bits(500.0f),
                               float_bits(40.0f), float_bits(60.0f));
        EXPECT_EQ(S32(depth), r.expected) << "turned view: " << r.x << "," << r.y << "," << r.z;
    }
}

TEST_F(GameMaths, Quaternions) {
    auto quat = [&](game::vaddr at) {
        std::array<float, 4> q;
        for (uint32_t i = 0; i < 4; i++) q[i] = read_f32(at + 4 * i);
        return q;
    };
    auto put_quat = [&](game::vaddr at, std::array<float, 4> q) {
        for (uint32_t i = 0; i < 4; i++) write_f32(at + 4 * i, q[i]);
        return at;
    };
    const game::vaddr qa = scratch, qb = scratch + 16;
    write_matrix(mtx_a, test::identity_matrix);
    call(game::mtx_to_quat, mtx_a, qa);
    EXPECT_EQ(quat(qa), (std::array<float, 4>{1, 0, 0, 0})) << "the trace path";
    write_matrix(mtx_a, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1});
    call(game::mtx_to_quat, mtx_a, qa);
    EXPECT_EQ(quat(qa), (std::array<float, 4>{0, 1, 0, 0})) << "half a turn about x: the largest-axis path";

    // Matrix to quaternion and back, on both paths.
    for (const std::array<float, 3>& angles : {std::array<float, 3>{20, -35, 50}, std::array<float, 3>{0, 180, 0}}) {
        from_angles(mtx_a, angles[0], angles[1], angles[2]);
        call(game::mtx_to_quat, mtx_a, qa);
        write_matrix(mtx_b, Matrix{});
        call(game::quat_to_mtx, qa, mtx_b);
        expect_near(matrix(mtx_b), matrix(mtx_a), 1e-5f, "round trip");
    }
    // The scale uses the squared length, and the translation stays.
    write_matrix(mtx_b, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 7, 8, 9, 9});
    call(game::quat_to_mtx, put_quat(qa, {2, 0, 0, 0}), mtx_b);
    EXPECT_EQ(matrix(mtx_b), (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1}));

    put_quat(qa, {1, 0, 0, 0});
    put_quat(qb, {0, 1, 0, 0});
    call(game::quat_align_sign, qa, qb);
    EXPECT_EQ(quat(qb), (std::array<float, 4>{0, 1, 0, 0})) << "a dot product of 0 keeps b";
    put_quat(qb, {-0.5f, 0.5f, 0.5f, -0.5f});
    call(game::quat_align_sign, qa, qb);
    EXPECT_EQ(quat(qb), (std::array<float, 4>{0.5f, -0.5f, -0.5f, 0.5f}));

    auto slerp = [&](std::array<float, 4> a, std::array<float, 4> b, float t) {
        call(game::quat_slerp, put_quat(qa, a), put_quat(qb, b), float_bits(t), qa);  // written over a
        return quat(qa);
    };
    const std::array<float, 4> id = {1, 0, 0, 0}, turned = {0.70710677f, 0, 0, 0.70710677f}, opposite = {-1, 0, 0, 0};
    EXPECT_EQ(slerp(id, opposite, 1), (std::array<float, 4>{1, 0, 0, 0})) << "nearly opposite: towards -b";
    EXPECT_EQ(slerp(id, opposite, 0), id);
    EXPECT_EQ(slerp(id, id, 0.3f), id) << "equal: linear, unchanged";
    // Pairs that differ, a quarter of the way: the weights (1 - t) and t and
    // the sign of b's term show.
    const std::array<float, 4> near_opposite = {-0.9998f, 0.02f, 0, 0}, near_equal = {0.9998f, 0.02f, 0, 0};
    const auto away = slerp(id, near_opposite, 0.25f);
    EXPECT_FLOAT_EQ(away[0], 0.75f - 0.25f * -0.9998f) << "nearly opposite: (1 - t) a - t b";
    EXPECT_FLOAT_EQ(away[1], -0.25f * 0.02f);
    const auto close = slerp(id, near_equal, 0.25f);
    EXPECT_FLOAT_EQ(close[0], 0.75f + 0.25f * 0.9998f) << "nearly equal: (1 - t) a + t b";
    EXPECT_FLOAT_EQ(close[1], 0.25f * 0.02f);
    const auto half = slerp(id, turned, 0.5f);
    EXPECT_NEAR(half[0], std::cos(std::numbers::pi / 8), 2e-3);
    EXPECT_NEAR(half[3], std::sin(std::numbers::pi / 8), 2e-3);
    const auto at_a = slerp(id, turned, 0.0f);
    EXPECT_NEAR(at_a[0], 1.0f, 1e-6f);
    EXPECT_NEAR(at_a[3], 0.0f, 1e-6f);
    const auto at_b = slerp(id, turned, 1.0f);
    EXPECT_NEAR(at_b[0], turned[0], 1e-6f);
    EXPECT_NEAR(at_b[3], turned[3], 1e-6f);
}

// The largest-axis path takes its successor axes from the copy of the game's
// table it makes on the stack: a copy that differs from the table decides.
TEST_F(GameMaths, TheLargestAxisPathReadsItsStackCopyOfTheSuccessors) {
    const game::vaddr q = scratch;
    auto quat = [&] {
        std::array<float, 4> out;
        for (uint32_t i = 0; i < 4; i++) out[i] = read_f32(q + 4 * i);
        return out;
    };
    auto plant = [&](game::vaddr at, std::array<uint32_t, 3> n) {
        for (uint32_t i = 0; i < 3; i++) write_u32(at + 4 * i, n[i]);
    };
    // Nearly half a turn about a slanted axis: the trace path is not taken,
    // and the axes' order shows in w's sign.
    call(game::mtx_rotate_axis_f, mtx_a, float_bits(179.5f), float_bits(0.3f), float_bits(-0.5f), float_bits(0.8f));
    call(game::mtx_to_quat, mtx_a, q);
    const auto forward = quat();
    plant(game::matrix_data::quat_next_axis, {2, 0, 1});
    call(game::mtx_to_quat, mtx_a, q);
    const auto backward = quat();
    ASSERT_NE(forward, backward) << "the largest-axis path, where the table matters";

    plant(game::matrix_data::quat_next_axis, {1, 2, 0});
    neighbours.fake(game::fn::memcpy, [&](uint8_t*, recomp_context* c) {
        const test::DeclaredCall copy = neighbours.last(game::fn::memcpy);
        plant(copy.address("destination"), {2, 0, 1});
        c->r2 = copy.address("destination");
    });
    const uint32_t sp = static_cast<uint32_t>(ctx.r29);
    call(game::mtx_to_quat, mtx_a, q);
    EXPECT_EQ(quat(), backward);
    ASSERT_EQ(neighbours.count(game::fn::memcpy), 1u);
    const test::DeclaredCall copy = neighbours.last(game::fn::memcpy);
    EXPECT_EQ(copy.address("source"), game::matrix_data::quat_next_axis);
    EXPECT_EQ(copy.u32("length"), 12u);
    EXPECT_LT(copy.address("destination"), sp) << "on the stack";
}

TEST_F(GameMaths, PointsOnTheScreen) {
    // View 1: a 320 × 240 record (half sizes 155 and 115, as the game keeps
    // them) and a view matrix with w = -z.
    const game::vaddr records = 0x80300000;
    write_u32(game::viewports, records);
    write_u32(game::current_viewport, 1);
    const game::vaddr r = records + game::viewport_record::size;
    write_f32(r + game::viewport_record::half_width, 155.0f);
    write_f32(r + game::viewport_record::half_height, 115.0f);
    write_f32(r + game::viewport_record::centre_x, 160.0f);
    write_f32(r + game::viewport_record::centre_y, 120.0f);
    write_f32(game::near_plane, 10.0f);
    write_matrix(game::sprite_view_matrices + 64, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0});
    // (result, screen x, screen y, depth, w)
    auto project = [&](float x, float y, float z) {
        ctx.f12.fl = x;
        ctx.f14.fl = y;
        const gpr visible = call(game::viewport_project_point, 0, 0, float_bits(z), scratch, scratch + 4, scratch + 8,
                                 scratch + 12, float_bits(4000.0f));
        return std::array<float, 5>{static_cast<float>(visible), read_f32(scratch), read_f32(scratch + 4),
                                    read_f32(scratch + 8), read_f32(scratch + 12)};
    };
    EXPECT_EQ(project(20, 10, -20), (std::array<float, 5>{1, 320, 60, -20, 20})) << "half width + 5 at x' = w";
    EXPECT_EQ(project(0, 0, -4000)[0], 0.0f) << "at the limit";
    EXPECT_EQ(project(0, 0, -3999)[0], 1.0f);
    EXPECT_EQ(project(3, 4, -10), (std::array<float, 5>{0, 3, 4, -10, 10})) << "on the near plane: not projected";
    EXPECT_EQ(project(0, 0, -10.001f)[0], 1.0f) << "just beyond it";
    // (half + 5) × x' times 1 / w: here a division, or x' × (1 / w) first,
    // would end one float step away (242.962952, -97.777771).
    EXPECT_EQ(project(14, 49, -27), (std::array<float, 5>{1, 242.962967f, -97.7777863f, -27, 27}));
}

TEST_F(GameMaths, VertexSlots) {
    const game::vaddr command = scratch, slots = scratch + 0x10, vertices = 0x80210000;
    struct Row {
        uint8_t span;
        uint32_t first, last;  // filled slots, inclusive; first > last: none
    };
    const Row rows[] = {{0x30, 0, 3}, {0x32, 2, 3}, {0x23, 1, 0}, {0xF0, 0, 15}};
    for (const Row& r : rows) {
        write_u32(command, 0x01000000u | (uint32_t{r.span} << 16));
        write_u32(command + 4, vertices);
        for (uint32_t k = 0; k < 16; k++) write_u32(slots + 4 * k, 0xDEADBEEF);
        call(game::vtx_slots_fill, command, slots);
        for (uint32_t k = 0; k < 16; k++) {
            const uint32_t want = k >= r.first && k <= r.last ? vertices + 16 * (k - r.first) : 0;
            EXPECT_EQ(read_u32(slots + 4 * k), want) << "span " << int(r.span) << " slot " << k;
        }
    }
    // The software transform: filled slots through the matrix into their
    // own places, others kept.
    write_u32(command, 0x01320000);  // slots 2 and 3
    const int16_t points[2][3] = {{1, 2, 3}, {-4, 5, -6}};
    for (uint32_t v = 0; v < 2; v++) {
        for (uint32_t c = 0; c < 3; c++) write_u16(vertices + 16 * v + 2 * c, static_cast<uint16_t>(points[v][c]));
    }
    write_matrix(mtx_a, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1});
    write_u32(game::vertex_transform_matrix, mtx_a);
    const game::vaddr out = 0x80220000;
    for (uint32_t i = 0; i < 48; i++) write_u32(out + 4 * i, 0x7F7F7F7F);
    call(game::vtx_cmd_transform, command, out);
    EXPECT_EQ(vec(out + 24), (std::array<float, 3>{11, 2, 3}));
    EXPECT_EQ(vec(out + 36), (std::array<float, 3>{6, 5, -6}));
    for (uint32_t i : {0u, 12u, 48u}) EXPECT_EQ(read_u32(out + i), 0x7F7F7F7Fu) << i;
}

TEST_F(GameMaths, TextureCoordinatesTurnAboutTheCentre) {
    const game::vaddr in = scratch, out = 0x80210000;
    const int16_t points[2][2] = {{100, -40}, {512 + 31, 256 + 7}};
    for (uint32_t i = 0; i < 2; i++) {
        write_u16(in + 4 * i, static_cast<uint16_t>(points[i][0]));
        write_u16(in + 4 * i + 2, static_cast<uint16_t>(points[i][1]));
    }
    auto rotate = [&](int32_t count, float angle) {
        for (uint32_t i = 0; i < 12; i++) write_u32(out + 4 * i, 0x11111111);
        call(game::vtx2d_rotate, out, in, count, float_bits(angle), 32, 16);
    };
    rotate(2, 0.0f);
    EXPECT_EQ(static_cast<int16_t>(read_u16(out + 8)), 100);
    EXPECT_EQ(static_cast<int16_t>(read_u16(out + 10)), -40);
    EXPECT_EQ(read_u32(out + 12), 0x11111111u) << "only s and t are written";
    // 30 degrees about the centre (512, 256) of a 32 × 16 texture.
    rotate(2, 30.0f);
    EXPECT_EQ(read_u16(out + 16 + 8), 535);
    EXPECT_EQ(read_u16(out + 16 + 10), 277);
    EXPECT_EQ(static_cast<int16_t>(read_u16(out + 8)), 303);
    EXPECT_EQ(static_cast<int16_t>(read_u16(out + 10)), -206) << "-206.34 truncated toward zero";
    rotate(0, 30.0f);
    EXPECT_EQ(read_u32(out + 8), 0x11111111u) << "a count of 0 writes nothing";
    rotate(-3, 30.0f);
    EXPECT_EQ(read_u32(out + 8), 0x11111111u);
}

} // namespace matrices_test
