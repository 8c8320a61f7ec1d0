// Vectors, matrices, colours and the ray tests of the gizmo library.
#include <gtest/gtest.h>

#include <cmath>

#include "gizmo_kit.h"

namespace gizmo_math_test {

using namespace Prism;
using gizmo_test::expectNear;

TEST(GizmoMath, ColoursTruncateEachChannel) {
    struct Case {
        GizmoVec4 rgba;
        // Red takes the highest byte and alpha the lowest.
        uint32_t packed;
    } cases[] = {
        {{1, 0, 0, 1}, 0xFF0000FF},
        {{0, 0.5f, 0, 1}, 0x007F00FF}, // 127.5 truncates
        {{0.2f, 0.4f, 0.6f, 0.8f}, 0x336699CC},
    };
    for (const Case& c : cases) EXPECT_EQ(GizmoColor(c.rgba).value, c.packed);

    GizmoColor colour(0x11223344u);
    // Channels count from the low byte, the reverse of the order in the constructor's vector: 0 is
    // alpha, 1 blue, 2 green, 3 red. That is why clearing channel 2 below wipes 0x22.
    EXPECT_FLOAT_EQ(colour.channel(0), 0x44 / 255.0f); // alpha
    EXPECT_FLOAT_EQ(colour.channel(3), 0x11 / 255.0f); // red
    colour.setAlpha(1.0f);
    EXPECT_EQ(colour.value, 0x112233FFu);
    colour.setChannel(2, 0.0f);
    EXPECT_EQ(colour.value, 0x110033FFu);
}

TEST(GizmoMath, MatricesAreColumnMajorAndRightHanded) {
    // Arguments are written row by row but stored by column, so m[1] is the 4 that opens the
    // second row.
    const GizmoMat3 rows(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(rows.m[1], 4); // (1, 0) follows (0, 0)
    expectNear(rows.column(0), {1, 4, 7});
    expectNear(rotationMatrix({0, 0, 1}, kGizmoHalfPi) * GizmoVec3(1, 0, 0), {0, 1, 0});
    expectNear(translationMatrix({1, 2, 3}) * GizmoVec3(1, 1, 1), {2, 3, 4});

    const GizmoMat4 m(2, 0, 1, 3, 0, 1, 4, -1, 1, 0, 3, 2, 0, 2, 0, 1);
    const GizmoMat4 product = inverse(m) * m;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], GizmoMat4(1.0f).m[i], 1e-5f);
    // Each cofactor divided by the determinant: 55 / 165 is 1/3's float,
    // 55 x (1 / 165) is not.
    const GizmoMat4 diagonalInverse = inverse(GizmoMat4(3, 0, 0, 0, 0, 5, 0, 0, 0, 0, 11, 0, 0, 0, 0, 1));
    EXPECT_EQ(diagonalInverse.at(0, 0), 1.0f / 3.0f);
    // The determinant is 3 x 5 x 11 = 165, and these two cofactors are 33 and 15. The comparison
    // is exact because a tolerance would hide the rounding of a multiplied reciprocal.
    EXPECT_EQ(diagonalInverse.at(1, 1), 1.0f / 5.0f);
    EXPECT_EQ(diagonalInverse.at(2, 2), 1.0f / 11.0f);
    // Upper triangular, so the determinant is the diagonal's product, 2 x 3 x 4 x 5, and the 9s
    // must drop out.
    EXPECT_FLOAT_EQ(determinant(GizmoMat4(2, 0, 0, 9, 0, 3, 0, 9, 0, 0, 4, 9, 0, 0, 0, 5)), 120);

    // A singular matrix keeps the value it would otherwise overwrite.
    const GizmoMat4 singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
    const GizmoMat4 previous = translationMatrix({5, 6, 7});
    // The second row is twice the first, so there is no inverse and the fallback comes back.
    // Element 12 is the x translation in column-major order.
    EXPECT_EQ(inverseOr(singular, previous).m[12], 5);
}

TEST(GizmoMath, ComposeAndDecomposeKeepScaleAndTranslation) {
    const GizmoMat3 r = rotationMatrix(normalize(GizmoVec3(1, 2, 3)), 0.7f);
    GizmoMat4 m = compose({1, 2, 3}, r, {2, 3, 4});
    expectNear(getTranslation(m), {1, 2, 3});
    expectNear(getScale(m), {2, 3, 4});
    // The scale has to be divided out of the columns first; their lengths are 2, 3 and 4 here.
    const GizmoMat3 back = getRotation(m);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(back.m[i], r.m[i], 1e-5f);
    setRotation(m, GizmoMat3(1.0f));
    expectNear(m.column(1).xyz(), {0, 3, 0});
    // Sets the scale rather than multiplying by it: a factor of 1 would leave (2, 3, 4).
    setScale(m, {1, 1, 1});
    expectNear(getScale(m), {1, 1, 1});
}

TEST(GizmoMath, BasisFallsBackWhenUpIsTheDirection) {
    // Column 2 is the direction, column 1 the up side and column 0 their cross product. Parallel
    // inputs make that product zero, so X steps in as up, and X cross Y gives the Z seen in column
    // 0.
    const GizmoMat4 b = basis({0, 1, 0}, {0, 1, 0});
    expectNear(b.column(0).xyz(), {0, 0, 1});
    expectNear(b.column(1).xyz(), {1, 0, 0});
    expectNear(b.column(2).xyz(), {0, 1, 0});
    // The ordinary case keeps local Y as close to up as possible.
    const GizmoMat4 forward = basis({0, 0, -1}, {0, 1, 0});
    expectNear(forward.column(1).xyz(), {0, 1, 0});
    expectNear(forward.column(0).xyz(), {-1, 0, 0});
}

TEST(GizmoMath, EulerAnglesIncludingTheDegenerateBranch) {
    expectNear(toEulerXYZ(GizmoMat3(1.0f)), {0, 0, 0});
    const GizmoMat3 quarterY = rotationMatrix({0, 1, 0}, kGizmoHalfPi);
    // The tolerance is looser because the sine is flat near a quarter turn: an error of 1e-7 in it
    // shifts the angle by about 4.5e-4.
    expectNear(toEulerXYZ(quarterY), {0, kGizmoHalfPi, 0}, 1e-3f);
    // Both locked branches with an X turn to recover (z folds into x there).
    for (const float y : {kGizmoHalfPi, -kGizmoHalfPi}) {
        const GizmoMat3 locked = fromEulerXYZ({0.4f, y, 0});
        // Confirms that rounding left the sine at full size, so the input really lands in the
        // locked branch and not in the ordinary one.
        ASSERT_GE(std::fabs(locked.at(2, 0)), 1.0f) << y;
        expectNear(toEulerXYZ(locked), {0.4f, y, 0}, 1e-5f);
    }
    const GizmoVec3 angles(0.3f, -0.4f, 1.1f);
    expectNear(toEulerXYZ(fromEulerXYZ(angles)), angles, 1e-5f);
}

TEST(GizmoMath, RayTests) {
    const GizmoRay ray{{0, 0, 0}, {0, 0, 1}};
    float t0 = -1, t1 = -1;
    EXPECT_TRUE(intersect(ray, GizmoSphere{{0, 0, 5}, 1}, t0, t1));
    EXPECT_FLOAT_EQ(t0, 4);
    EXPECT_FLOAT_EQ(t1, 6);
    // Inside a sphere whose centre lies behind: no hit with distances, a hit
    // by the plain test.
    EXPECT_FALSE(intersect(ray, GizmoSphere{{0, 0, -0.5f}, 1}, t0, t1));
    // The origin is 0.5 from the centre of a unit sphere, hence inside it. The two overloads
    // disagree on this case, so swapping one for the other changes what counts as a hit.
    EXPECT_TRUE(intersect(ray, GizmoSphere{{0, 0, -0.5f}, 1}));
    EXPECT_FALSE(intersect(ray, GizmoSphere{{0, 0, -5}, 1}));

    float t = 0;
    EXPECT_TRUE(intersect(ray, GizmoPlane({0, 0, 1}, GizmoVec3(0, 0, 3)), t));
    EXPECT_FLOAT_EQ(t, 3);
    // Callers must look at the result before using t, since a miss behind the origin overwrites it
    // too.
    EXPECT_FALSE(intersect(ray, GizmoPlane({0, 0, 1}, GizmoVec3(0, 0, -3)), t));
    EXPECT_FLOAT_EQ(t, -3); // written all the same

    // The capsule's axis passes 0.1 from the ray, within the radius of 0.2; the next one passes at
    // 0.3 and misses.
    EXPECT_TRUE(intersect(ray, GizmoCapsule{{-1, 0.1f, 4}, {1, 0.1f, 4}, 0.2f}));
    EXPECT_FALSE(intersect(ray, GizmoCapsule{{-1, 0.3f, 4}, {1, 0.3f, 4}, 0.2f}));
    EXPECT_FALSE(intersect(ray, GizmoCapsule{{-1, 0, -4}, {1, 0, -4}, 0.2f})); // behind

    float tRay = 0, tLine = 0;
    nearestRayLine(ray, {{2, 0, 5}, {1, 0, 0}}, tRay, tLine);
    EXPECT_FLOAT_EQ(tRay, 5);
    // Line parameters are signed: from x = 2, the point nearest the ray lies two units back along
    // +X.
    EXPECT_FLOAT_EQ(tLine, -2);
    // Parallel lines have no single nearest pair, so the ray's parameter is fixed at 0 and the
    // line's point is the one level with the origin, 7 back from z = 7.
    nearestRayLine(ray, {{1, 0, 7}, {0, 0, 1}}, tRay, tLine); // parallel
    EXPECT_FLOAT_EQ(tRay, 0);
    EXPECT_FLOAT_EQ(tLine, -7);
}

TEST(GizmoMath, Snapping) {
    struct Case {
        // Rounds down, not toward zero: -0.2 by 1 gives -1. A step of zero or less returns the
        // value untouched.
        float value, step, snapped;
    } cases[] = {{2.7f, 0.5f, 2.5f}, {2.7f, 0, 2.7f}, {-0.2f, 1, -1}, {3, -1, 3}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(snap(c.value, c.step), c.snapped) << c.value << " by " << c.step;
    expectNear(snapInPlane({2.7f, 3.4f, 5}, {0, 0, 1}, 1), {2, 3, 5});
    // Magnitudes are floored: toward the plane's origin on both sides.
    expectNear(snapInPlane({-2.7f, 3.4f, 5}, {0, 0, 1}, 1), {-2, 3, 5});
    // The zero in x stops the snapping of y as well: 3.4 stays instead of becoming 3.
    expectNear(snapInPlane({0, 3.4f, 5}, {0, 0, 1}, 1), {0, 3.4f, 5}); // an axis at 0 leaves it
    EXPECT_FLOAT_EQ(linearRamp(0.95f, 0.9f, 1.0f), 0.5f);
    // Clamped at the top; unclamped, the ramp would give (2 - 0.9) / 0.1 = 11.
    EXPECT_FLOAT_EQ(linearRamp(2, 0.9f, 1.0f), 1);
}

} // namespace gizmo_math_test
