/*
 * Checks matrix, quaternion and trigonometry helpers, mostly by building an input from known parts
 * and comparing the result with those parts or with the standard library. Vectors are rows, so in
 * mul(a, b) the matrix a acts first, translation sits in row 3 and perspective in column 3. Small
 * builders supply rotations, whole transforms and projections, which the tests then take apart,
 * blend, invert or put together again. Near comparisons allow for rounding, while EXPECT_EQ marks
 * results that must match exactly, so the order of arithmetic operations matters there. The tests
 * share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "prism/transform_math.h"

namespace {

using namespace Prism;

constexpr float pi = std::numbers::pi_v<float>;

// Goes on after a wrong lane, so one run reports all lanes that are off. A tolerance of 0 asks for
// equality, and a NaN fails at any tolerance.
void expectNear(const float4& a, const float4& b, float tolerance, const char* what) {
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(a[i], b[i], tolerance) << what << " lane " << i;
    }
}

void expectNear(const float4x4& a, const float4x4& b, float tolerance, const char* what) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(a(r, c), b(r, c), tolerance) << what << " element " << r << "," << c;
        }
    }
}

// Quaternion (x, y, z, w) for a turn by angle radians. The axis must already have length 1, as it
// is not normalized here. A quarter turn about y gives (0, 0.7071, 0, 0.7071).
float4 axisAngle(float x, float y, float z, float angle) {
    const float s = std::sin(angle / 2);
    return {x * s, y * s, z * s, std::cos(angle / 2)};
}

// Scale, then rotate about an axis, then translate (row vectors).
float4x4 transform(float4 scale, float4 rotation, float4 translation) {
    // recomposeMatrix gets unit scale, no skew and no translation, so it yields the bare rotation.
    // Scale has to stand leftmost: with the rotation first, unequal scales could come back from a
    // decomposition as skew.
    return mul(mul(scaleMatrix(scale.x, scale.y, scale.z), recomposeMatrix(rotation, {1, 1, 1, 0}, {}, {}, {0, 0, 0, 1})),
               translationMatrix(translation));
}

TEST(TransformMath, SineApproximation) {
    // Inputs beyond one period must be brought back by whole turns before an approximation can
    // hold: 2 pi + 0.5 has to give the sine of 0.5, and 100 lies almost 16 turns out.
    const float inputs[] = {0.0f, pi / 2, -pi / 2, 0.5f, 2 * pi + 0.5f, -2 * pi - 0.5f, 3.0f, -3.0f, 100.0f, -57.3f};
    for (float x : inputs) {
        EXPECT_NEAR(vectorTrigApprox(splat(x)).x, std::sin(x), 1e-4f) << x;
    }
    EXPECT_EQ(vectorTrigApprox(splat(0.0f)).x, 0.0f);
    // Four different angles at once, because the splatted inputs above could not reveal a lane
    // that used its neighbour's value.
    const float4 lanes = vectorTrigApprox({0.0f, pi / 2, pi, -pi / 2});
    expectNear(lanes, {0, 1, 0, -1}, 1e-4f, "per lane");
}

TEST(TransformMath, ArccosineApproximation) {
    struct Case {
        float x, expected;
    } cases[] = {{1.0f, 0.0f}, {-1.0f, pi}, {0.0f, pi / 2}, {0.5f, std::acos(0.5f)}, {-0.8f, std::acos(-0.8f)}};
    for (const Case& c : cases) {
        EXPECT_NEAR(vectorAcosApprox(splat(c.x)).x, c.expected, 1e-5f) << c.x;
    }
    EXPECT_EQ(vectorAcosApprox(splat(1.0f)).x, 0.0f);
    // Outside [-1, 1] no real angle exists. The answer must be NaN, as with std::acos, and not the
    // angle of the nearest valid input.
    EXPECT_TRUE(std::isnan(vectorAcosApprox(splat(1.5f)).x));
    EXPECT_TRUE(std::isnan(vectorAcosApprox(splat(-1.01f)).x));
}

TEST(TransformMath, DecomposingFailsOnSingularMatrices) {
    // Element (3, 3) is the divisor that normalizes the matrix. At 0 the decomposition has to
    // stop, and its fields read as zeros and false instead of infinities.
    float4x4 noW = float4x4::identity();
    noW(3, 3) = 0.0f;
    const DecomposedMatrix zeroW(noW);
    EXPECT_FALSE(zeroW.valid);
    EXPECT_EQ(zeroW.rotation, float4{});
    EXPECT_EQ(zeroW.translation, float4{});
    EXPECT_FALSE(zeroW.negated);

    // A y scale of 0 keeps (3, 3) at 1 but makes the determinant 0: that axis has no direction
    // left from which a rotation could be read.
    EXPECT_FALSE(DecomposedMatrix(scaleMatrix(1, 0, 1)).valid) << "flattened axis";
}

TEST(TransformMath, DecomposesKnownTransforms) {
    const DecomposedMatrix moved(translationMatrix({3, -4, 5, 0}));
    ASSERT_TRUE(moved.valid);
    EXPECT_EQ(moved.translation, (float4{3, -4, 5, 1}));
    EXPECT_EQ(moved.rotation, (float4{0, 0, 0, 1}));
    expectNear(moved.scale, {1, 1, 1, 0}, 0, "scale");
    EXPECT_EQ(moved.skew, float4{});
    EXPECT_EQ(moved.perspective, (float4{0, 0, 0, 1}));
    EXPECT_FALSE(moved.negated);

    // Mirroring three axes gives a determinant of -1, which no rotation can produce. The sign
    // therefore goes into the scale, negated records it, and the rotation stays the identity.
    const DecomposedMatrix mirrored(scaleMatrix(-1, -1, -1));
    ASSERT_TRUE(mirrored.valid);
    EXPECT_TRUE(mirrored.negated);
    expectNear(mirrored.scale, {-1, -1, -1, 0}, 0, "mirrored scale");
    EXPECT_EQ(mirrored.rotation, (float4{0, 0, 0, 1}));

    // w is divided out first.
    float4x4 weighted = translationMatrix({2, 4, 6, 0});
    // The last row is doubled too, so (3, 3) becomes 2. Dividing by it restores the offset 2, 4, 6
    // and the scale 1; without that step they would read 4, 8, 12 and 2.
    for (auto& row : weighted.rows) row = row * 2.0f;
    const DecomposedMatrix halved(weighted);
    ASSERT_TRUE(halved.valid);
    EXPECT_EQ(halved.translation, (float4{2, 4, 6, 1}));
    expectNear(halved.scale, {1, 1, 1, 0}, 1e-6f, "weighted scale");

    // The turn swaps the x and z axes, so the unequal scales matter: lengths taken from columns
    // instead of rows would come back as 4, 3, 2.
    const float4 quarterTurn = axisAngle(0, 1, 0, pi / 2);
    const DecomposedMatrix turned(transform({2, 3, 4, 0}, quarterTurn, {1, 2, 3, 0}));
    ASSERT_TRUE(turned.valid);
    expectNear(turned.rotation, quarterTurn, 1e-6f, "rotation");
    expectNear(turned.scale, {2, 3, 4, 0}, 1e-5f, "scale");
    expectNear(turned.skew, {}, 1e-6f, "skew");
    expectNear(turned.translation, {1, 2, 3, 1}, 1e-6f, "translation");

    // A half turn has a non-positive trace and takes the other branch.
    const float4 halfTurns[] = {axisAngle(1, 0, 0, pi), axisAngle(0, 1, 0, pi), axisAngle(0, 0, 1, pi)};
    for (const float4& q : halfTurns) {
        const DecomposedMatrix d(transform({1, 1, 1, 0}, q, {}));
        ASSERT_TRUE(d.valid);
        // q and -q describe the same rotation, and at a half turn w is about 0, so either sign is
        // a correct answer. The dot product picks the sign that lines up with q.
        const float sign = dot4(d.rotation, q) < 0 ? -1.0f : 1.0f;
        expectNear(d.rotation * sign, q, 1e-5f, "half turn");
    }
}

TEST(TransformMath, RecomposingADecompositionReproducesTheMatrix) {
    const float4x4 matrices[] = {
        transform({2, 3, 4, 0}, axisAngle(0.267f, 0.535f, 0.802f, 1.1f), {10, -20, 30, 0}),
        transform({0.5f, 0.5f, 0.5f, 0}, axisAngle(1, 0, 0, 2.9f), {0, 0, -100, 0}),
        transform({-1, 2, 1, 0}, axisAngle(0, 0, 1, -0.7f), {1, 1, 1, 0}),
        float4x4{{{1, 0, 0, 0}, {0.5f, 1, 0, 0}, {0.25f, 0.125f, 1, 0}, {0, 0, 0, 1}}},  // skewed
    };
    for (const float4x4& m : matrices) {
        const DecomposedMatrix d(m);
        ASSERT_TRUE(d.valid);
        // The product is compared and not the parts, since a mirrored matrix such as the third can
        // be split in more than one way: one negative scale, or three with a different rotation.
        expectNear(recomposeMatrix(d.rotation, d.scale, d.skew, d.translation, d.perspective), m, 1e-4f, "round trip");
    }
}

TEST(TransformMath, PerspectiveIsSeparatedFromTheAffinePart) {
    float4x4 m = transform({2, 2, 2, 0}, axisAngle(0, 1, 0, 0.3f), {1, 2, 3, 0});
    // These two elements lie in column 3, outside the affine part. Scale, rotation and translation
    // must come out as if both were still 0.
    m(0, 3) = 0.1f;
    m(2, 3) = -0.5f;
    const DecomposedMatrix d(m);
    ASSERT_TRUE(d.valid);
    EXPECT_NE(d.perspective, (float4{0, 0, 0, 1}));
    expectNear(d.scale, {2, 2, 2, 0}, 1e-5f, "scale");
    expectNear(d.rotation, axisAngle(0, 1, 0, 0.3f), 1e-5f, "rotation");
    expectNear(d.translation, {1, 2, 3, 1}, 1e-5f, "translation");
}

TEST(TransformMath, InterpolatedRotationsTakeTheShortWay) {
    DecomposedMatrix a(float4x4::identity());
    // The same 45-degree turn as a quaternion with negative w: dot(a, b) < 0.
    DecomposedMatrix b = a;
    // The dot product with a is -cos(22.5 degrees) = -0.924. Blending without first flipping one
    // quaternion would go the long way round, through 315 degrees instead of 45.
    b.rotation = -axisAngle(0, 0, 1, pi / 4);
    const float4 halfway = axisAngle(0, 0, 1, pi / 8);
    for (bool slerp : {false, true}) {
        const DecomposedMatrix mid = interpolateDecomposed(a, b, 0.5f, false, true, false, false, false, slerp);
        // The tolerance is wide because the two modes differ slightly: the plain blend has z =
        // 0.1951 halfway, while the sine ratio uses a weight of 0.51 and lands near 0.1989.
        expectNear(mid.rotation, halfway, 1e-2f, slerp ? "slerp" : "lerp");
        EXPECT_NEAR(length4(mid.rotation), 1.0f, 1e-6f);
        EXPECT_TRUE(mid.valid);
    }
    // Identical rotations: sin(theta) is 0 and the factor falls back to t.
    const DecomposedMatrix same = interpolateDecomposed(a, a, 0.3f, true, true, true, true, true, true);
    EXPECT_EQ(same.rotation, a.rotation);
}

TEST(TransformMath, SlerpFlagUsesTheSineRatio) {
    DecomposedMatrix a(float4x4::identity());
    DecomposedMatrix b = a;
    b.rotation = axisAngle(0, 0, 1, pi / 2);
    // theta = 45 degrees between the quaternions; f = sin(theta t) / sin(theta).
    const float f = std::sin(pi / 8) / std::sin(pi / 4);
    // The flag changes the weight alone: f = 0.541 for t = 0.5, followed by the same straight
    // blend and normalization. The result is a turn of about 48.9 degrees, so a textbook slerp,
    // which gives 45, would fail here.
    const float4 blended = a.rotation + (b.rotation - a.rotation) * f;
    const DecomposedMatrix mid = interpolateDecomposed(a, b, 0.5f, false, true, false, false, false, true);
    expectNear(mid.rotation, blended / length4(blended), 1e-4f, "slerp factor");
}

// Previous values off zero and a weight of 0.3, where "A + (B - A) x t"
// differs from "B x t" and, in some lanes, from "A x (1 - t) + B x t".
float lerp(float a, float b, float t) { return a + (b - a) * t; }

TEST(TransformMath, InterpolationFlagsPickComponents) {
    DecomposedMatrix a, b;
    // The fourth lanes differ between a and b (7 against 9 here), so a lane that should keep the
    // previous value can be told from one copied from b.
    a.translation = {-2.97f, -2.99f, -3.0f, 7};
    b.translation = {10, 20, 30, 9};
    a.scale = {-3.0f, -2.97f, -3.0f, 5};
    b.scale = {3, 5, 7, 6};
    a.skew = {-2.97f, -2.96f, -2.95f, 0.5f};
    b.skew = {1, 1, 1, 1};
    a.perspective = {-2.97f, -2.94f, -2.93f, 1};
    b.perspective = {1, 1, 1, 3};
    a.rotation = b.rotation = {0, 0, 0, 1};
    b.negated = true;

    const float t = 0.3f;
    const DecomposedMatrix all = interpolateDecomposed(a, b, t, true, true, true, true, true, false);
    struct Lanes {
        const char* name;
        float4 got, previous, current;
        int blended; // lanes 0 .. blended - 1 move; the others stay previous's
    } rows[] = {{"translation", all.translation, a.translation, b.translation, 3},
                {"scale", all.scale, a.scale, b.scale, 3},
                {"skew", all.skew, a.skew, b.skew, 3},
                {"perspective", all.perspective, a.perspective, b.perspective, 4}};
    for (const Lanes& l : rows) {
        for (int i = 0; i < 4; i++) {
            // Equality without a tolerance ties the tested code to the operation order of lerp.
            // Translation lane 0, for example, is -2.97 + 12.97 x 0.3, about 0.921, while lane 3
            // stays 7.
            EXPECT_EQ(l.got[i], i < l.blended ? lerp(l.previous[i], l.current[i], t) : l.previous[i]) << l.name << " " << i;
        }
    }
    EXPECT_FALSE(all.negated);
    EXPECT_TRUE(all.valid);

    // A component whose flag is off takes the current value whole, not the previous one: the
    // translation is (10, 20, 30, 9), fourth lane included.
    const DecomposedMatrix none = interpolateDecomposed(a, b, t, false, false, false, false, false, false);
    EXPECT_EQ(none.translation, b.translation);
    EXPECT_EQ(none.scale, b.scale);
    EXPECT_EQ(none.skew, b.skew);
    EXPECT_EQ(none.perspective, b.perspective);
    EXPECT_TRUE(none.valid);
}

TEST(TransformMath, MatrixInterpolationFlags) {
    float4x4 a, b;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            a(r, c) = 0.1f * float(r * 4 + c) + 0.37f;
            b(r, c) = float(r * 4 + c + 1);
        }
    }
    const float t = 0.3f;
    struct Case {
        bool translation, linear, perspective;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        const float4x4 m = interpolateMatrix(a, b, c.translation, c.linear, c.perspective, t);
        for (int r = 0; r < 4; r++) {
            for (int col = 0; col < 4; col++) {
                // Column 3 is checked first, so the corner (3, 3) follows the perspective flag
                // although it also lies in the translation row. An element whose flag is off comes
                // from b.
                const bool blended = (col == 3) ? c.perspective : (r == 3 ? c.translation : c.linear);
                EXPECT_EQ(m(r, col), blended ? lerp(a(r, col), b(r, col), t) : b(r, col))
                    << c.translation << c.linear << c.perspective << " element " << r << "," << col;
            }
        }
    }
    const float4x4 all = lerpMatrix(a, b, t);
    for (int k = 0; k < 16; k++) EXPECT_EQ(all(k / 4, k % 4), lerp(a(k / 4, k % 4), b(k / 4, k % 4), t)) << k;

    // |b - c| = 1.5 k + 1 for element k: 196 in all (not sum |b| - |c| or sum |b + c|, 76).
    float4x4 c;
    for (int k = 0; k < 16; k++) c(k / 4, k % 4) = -0.5f * float(k);
    // The terms add up to 1.5 x 120 + 16. They are multiples of 0.5, which floats hold exactly, so
    // the order of summation cannot change the result.
    EXPECT_EQ(matrixDistance(c, b), 196.0f);
    EXPECT_EQ(matrixDistance(b, c), 196.0f);
    EXPECT_EQ(matrixDistance(b, b), 0.0f);
}

// A perspective projection in row-vector form (depth toward -z).
float4x4 perspective(float fov, float aspect, float n, float f) {
    // fov is the full vertical angle in radians. The -1 at (2, 3) gives a point at z = -d the
    // weight w = d; after division by w, depth runs from -1 at n to 1 at f.
    const float cot = 1.0f / std::tan(fov / 2);
    return {{{cot / aspect, 0, 0, 0}, {0, cot, 0, 0}, {0, 0, (f + n) / (n - f), -1}, {0, 0, 2 * f * n / (n - f), 0}}};
}

TEST(TransformMath, SplitViewProjectionSeparatesTheView) {
    const float4x4 view = mul(recomposeMatrix(axisAngle(0, 1, 0, 0.4f), {1, 1, 1, 0}, {}, {}, {0, 0, 0, 1}),
                              translationMatrix({5, -2, -30, 0}));
    const float4x4 projection = perspective(1.0f, 4.0f / 3.0f, 10.0f, 1000.0f);
    const float4x4 loaded = mul(view, projection);
    // The view's offset of -30 along z meets the projection's -1, so (3, 3) of the product is 30,
    // where a bare projection has 0.
    ASSERT_TRUE(projectionCarriesView(loaded));
    float4x4 v, p;
    splitViewProjection(loaded, v, p);
    expectNear(mul(v, p), loaded, 1e-3f, "V x P");
    EXPECT_EQ(p(2, 3), -1.0f);
    EXPECT_EQ(p(3, 3), 0.0f);

    // The first three elements of column 3, which in a real product hold the view's depth axis,
    // are 0, so no viewing direction can be recovered. Both outputs still hold the previous split
    // and must be overwritten: identity for the view, the whole input for the projection.
    float4x4 degenerate = float4x4::identity();
    degenerate(0, 2) = 0.0f;
    degenerate(0, 3) = 0.0f;
    degenerate(3, 3) = 0.5f;
    splitViewProjection(degenerate, v, p);
    EXPECT_TRUE(isIdentityMatrix(v));
    EXPECT_EQ(p, degenerate);
}

TEST(TransformMath, InverseUndoesTheMatrixOrRefuses) {
    const float4x4 view = transform({2, 2, 2, 0}, axisAngle(0, 1, 0, 0.6f), {10, -4, 30, 0});
    const float4x4 projection = perspective(1.0f, 4.0f / 3.0f, 10.0f, 1000.0f);
    for (const float4x4& m : {view, projection, mul(view, projection)}) {
        float4x4 inverse;
        ASSERT_TRUE(invertMatrix(m, inverse));
        expectNear(mul(m, inverse), float4x4::identity(), 1e-4f, "M x M^-1");
        expectNear(mul(inverse, m), float4x4::identity(), 1e-4f, "M^-1 x M");
    }

    // Each cofactor is divided by the determinant: diag(3, 5, 11) inverts to
    // the nearest floats to 1/3, 1/5 and 1/11 (55 x (1 / 165) is not 1/3's).
    float4x4 diagonal = float4x4::identity();
    diagonal(0, 0) = 3, diagonal(1, 1) = 5, diagonal(2, 2) = 11;
    float4x4 inverse;
    ASSERT_TRUE(invertMatrix(diagonal, inverse));
    // Guards the example itself: if multiplying by the reciprocal also gave the nearest float to
    // 1/3, the equalities below could not tell the two methods apart.
    ASSERT_NE(55.0f * (1.0f / 165.0f), 1.0f / 3.0f);
    EXPECT_EQ(inverse(0, 0), 1.0f / 3.0f);
    EXPECT_EQ(inverse(1, 1), 1.0f / 5.0f);
    EXPECT_EQ(inverse(2, 2), 1.0f / 11.0f);

    float4x4 flattened = view;
    // A row that is a multiple of another makes the matrix singular although it has no zero row.
    flattened[2] = flattened[0] * 3.0f;
    // Its determinant underflows to 0.
    float4x4 vanishing = float4x4::identity();
    // 1e-30 x 1e-30 is 1e-60, far below the smallest float of about 1.4e-45. The matrix has an
    // inverse on paper but is refused like a singular one.
    vanishing(1, 1) = 1e-30f;
    vanishing(2, 2) = 1e-30f;
    for (const float4x4& m : {float4x4{}, flattened, vanishing}) {
        float4x4 inverse = translationMatrix({7, 7, 7, 1});
        EXPECT_FALSE(invertMatrix(m, inverse));
        EXPECT_EQ(inverse, translationMatrix({7, 7, 7, 1})) << "left untouched";
    }
}

TEST(TransformMath, MatrixPredicates) {
    float4x4 nan = float4x4::identity();
    // A NaN here leaves column 3 at (0, 0, 0, 1), so the matrix still counts as affine; a NaN at
    // (3, 3) does not.
    nan(1, 2) = std::nanf("");
    float4x4 projective = float4x4::identity();
    projective(2, 3) = -1.0f;
    float4x4 nanW = float4x4::identity();
    nanW(3, 3) = std::nanf("");
    float4x4 halfW = float4x4::identity();
    // 0.5 is neither the 1 of an affine matrix nor the 0 of a bare projection, and this is the one
    // case in the table taken to carry a view. A NaN in the same place is not.
    halfW(3, 3) = 0.5f;

    struct Case {
        const char* name;
        float4x4 m;
        bool hasNaN, affine, identity, carriesView;
    } cases[] = {
        {"identity", float4x4::identity(), false, true, true, false},
        {"translated", translationMatrix({1, 2, 3, 0}), false, true, false, false},
        {"nan", nan, true, true, false, false},
        {"projective", projective, false, false, false, false},
        {"nan w", nanW, true, false, false, false},
        {"half w", halfW, false, false, false, true},
        {"projection", perspective(1.0f, 1.0f, 1.0f, 100.0f), false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matrixHasNaN(c.m), c.hasNaN) << c.name;
        EXPECT_EQ(isAffineMatrix(c.m), c.affine) << c.name;
        EXPECT_EQ(isIdentityMatrix(c.m), c.identity) << c.name;
        EXPECT_EQ(projectionCarriesView(c.m), c.carriesView) << c.name;
    }
}

TEST(TransformMath, ProjectionEstimatesAndTheirFloors) {
    const float4x4 p = perspective(0.8f, 1.5f, 4.0f, 2000.0f);
    EXPECT_NEAR(estimateFieldOfView(p), 0.8f, 1e-5f);
    EXPECT_NEAR(estimateNearPlane(p), 4.0f, 1e-3f);
    // The far distance needs a much wider tolerance. (f + n) / (n - f) is about -1.004, so f hangs
    // on a difference of 0.004 from -1, in which most of a float's digits are lost.
    EXPECT_NEAR(estimateFarPlane(p), 2000.0f, 1.0f);

    const float4x4 flat = float4x4::identity();
    EXPECT_EQ(estimateFieldOfView(flat), 0.01f);
    EXPECT_EQ(estimateNearPlane(flat), 1.0f);
    float4x4 inverted = p;
    // With this sign flipped the distances would come out as -4 and -2000. Each is raised to its
    // own floor, and the far floor lies above the near one.
    inverted(3, 2) = -inverted(3, 2);
    EXPECT_EQ(estimateNearPlane(inverted), 1e-5f);
    EXPECT_EQ(estimateFarPlane(inverted), 1e-4f);
    float4x4 zero{};
    // A maximum built on a comparison can return either operand when one is NaN, depending on
    // their order. Here the floor has to win.
    EXPECT_EQ(estimateNearPlane(zero), 1e-5f) << "0 / 0";
    EXPECT_EQ(estimateFarPlane(zero), 1e-4f);
    EXPECT_EQ(estimateFieldOfView(zero), 0.01f);
}

TEST(TransformMath, RotationRowsAndTrace) {
    // These are the signs of the column-vector form, -sin at (1, 2) and +sin at (2, 1).
    // Multiplying a row vector by this matrix turns it the opposite way.
    const float3x3 x = rotationMatrixX(pi / 2);
    EXPECT_NEAR(x(1, 2), -1.0f, 1e-6f);
    EXPECT_NEAR(x(2, 1), 1.0f, 1e-6f);
    const float3x3 y = rotationMatrixY(pi / 2);
    EXPECT_NEAR(y(0, 2), 1.0f, 1e-6f);
    EXPECT_NEAR(y(2, 0), -1.0f, 1e-6f);
    // The trace of a rotation is 1 + 2 cos(angle), so 60 degrees gives 2.
    EXPECT_NEAR(trace3x3(rotationMatrixY(pi / 3)), 2.0f, 1e-6f);

    const float3x3 packed = packRotation3x3({3, 0, 4}, {0, 2, 0}, {0, 0, -5});
    const float3x3 unit = normalizeRotationRows(packed);
    expectNear(unit.rows[0], {0.6f, 0, 0.8f, 0}, 1e-6f, "row 0");
    expectNear(unit.rows[1], {0, 1, 0, 0}, 0, "row 1");
    expectNear(unit.rows[2], {0, 0, -1, 0}, 0, "row 2");
    // 3 + 2 - 5 = 0; the normalized rows would give 0.6 + 1 - 1 = 0.6 instead.
    EXPECT_EQ(trace3x3(packed), 0.0f);
}

TEST(TransformMath, BarycentricCoordinates) {
    // No two corners share an x or a y, so a swapped corner in any term fails.
    const float4 p{1, 2, 0, 0}, q{7, 3, 0, 0}, r{2, 8, 0, 0};
    // The point is p + u (q - p) + v (r - p). For u = 0.25 and v = 0.5, x = 1 + 1.5 + 0.5 = 3 and
    // y = 2 + 0.25 + 3 = 5.25. The last point lies outside the triangle, and its u of -1 is not
    // clamped.
    struct Case {
        float2 point;
        float u, v;
    } cases[] = {{{1, 2}, 0, 0},        {{7, 3}, 1, 0},          {{2, 8}, 0, 1},
                 {{3, 5.25f}, 0.25f, 0.5f}, {{4.5f, 5.5f}, 0.5f, 0.5f}, {{-5, 1}, -1, 0}};
    for (const Case& c : cases) {
        const float2 uv = barycentricCoordinates(c.point, p, q, r);
        EXPECT_NEAR(uv.x, c.u, 1e-6f) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(uv.y, c.v, 1e-6f) << c.point.x << "," << c.point.y;
    }
}

TEST(TransformMath, RandomSequence) {
    uint32_t state = 0;
    // From state 0 the product vanishes and the increment 1013904223 is the new state. Its low 24
    // bits are 7271263, and dividing by 2^24 gives 0.43340105.
    EXPECT_EQ(nextRandomFloat(state), 0.43340105f);
    EXPECT_EQ(state, 1013904223u);
    const float second = nextRandomFloat(state);
    EXPECT_EQ(state, 1013904223u * 1664525u + 1013904223u) << "wraps at 32 bits";
    // 24 bits fit a float exactly, so nothing is rounded and the largest result, 16777215 /
    // 16777216, stays below 1.
    EXPECT_EQ(second, float(state & 0xFFFFFF) / 16777216.0f);
    state = 0xFFFFFFFFu;
    for (int i = 0; i < 1000; i++) {
        const float f = nextRandomFloat(state);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

// This overload returns the inverse and has no success flag: a caller cannot tell a refused matrix
// from one whose inverse really is the identity.
TEST(TransformMath, InverseUndoesAMatrixAndASingularOneGivesTheIdentity) {
    const float4x4 m{{{2, 0, 1, 0}, {0, 3, 0, 0}, {1, 0, 1, 0.5f}, {4, 5, 6, 1}}};
    const float4x4 product = mul(m, invertMatrix(m));
    // k % 5 == 0 picks elements 0, 5, 10 and 15, the diagonal in row order.
    for (int k = 0; k < 16; k++) EXPECT_NEAR(product(k / 4, k % 4), k % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << k;
    EXPECT_EQ(invertMatrix(float4x4{}), float4x4::identity());
}

} // namespace
