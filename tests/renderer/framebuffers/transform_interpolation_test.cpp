// Interpolating one matched transform between two game frames: the
// per-component modes, the camera jump test and the mirrored-basis fix-up.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "prism/framebuffers/transform_interpolation.h"

namespace {

using namespace Prism;
namespace Mode = InterpolationMode;

constexpr float pi = std::numbers::pi_v<float>;

void expectNear(const float4x4& a, const float4x4& b, float tolerance, const char* what) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(a(r, c), b(r, c), tolerance) << what << " element " << r << "," << c;
        }
    }
}

float4x4 at(float x, float y = 0.0f, float z = 0.0f) { return translationMatrix({x, y, z, 1.0f}); }

// Rotation about y by `angle`, uniform scale, then a move (row vectors).
float4x4 placed(float angle, float scale, float4 position) {
    float4x4 m = float4x4::identity();
    m[0] = {std::cos(angle) * scale, 0, -std::sin(angle) * scale, 0};
    m[1] = {0, scale, 0, 0};
    m[2] = {std::sin(angle) * scale, 0, std::cos(angle) * scale, 0};
    m[3] = position;
    return m;
}

// A state matched twice, so both decomposition slots hold matrices.
TransformInterpolation matchedTwice(const float4x4& previous, const float4x4& current, bool everything) {
    TransformInterpolation state;
    const uint8_t mode = everything ? Mode::On : Mode::Off;
    state.setTranslationMode(previous, current, mode);
    state.setRotationMode(previous, current, mode, mode, mode);
    state.setPerspectiveMode(previous, current, mode);
    state.pushDecomposition(previous, true);
    state.pushDecomposition(current, true);
    return state;
}

TEST(TransformInterpolationModes, AutomaticTranslationComparesWithTheLastMove) {
    struct Case {
        float lastMove, move;
        bool interpolated;
    } cases[] = {
        {0.0f, 4.9f, true},    // small moves always
        {0.0f, 5.0f, false},   // first match: compared with a zero move
        {5.0f, 60.0f, false},  // twelve times the last move
        {10.0f, 60.0f, true},  // six times
        {10.0f, 100.0f, false} // exactly ten times is a jump
    };
    for (const Case& c : cases) {
        TransformInterpolation state;
        if (c.lastMove > 0.0f) {
            state.setTranslationMode(at(0), at(c.lastMove), Mode::Auto);
        }
        state.setTranslationMode(at(0, 0, 7), at(0, c.move, 7), Mode::Auto);
        EXPECT_EQ(state.interpolateTranslation, c.interpolated) << c.lastMove << " then " << c.move;
        EXPECT_EQ(state.translationDelta, (float4{0, c.move, 0, 0})) << "the move is remembered";
    }
    // A fixed mode forgets the motion: after it, any larger move is a jump.
    TransformInterpolation state;
    state.setTranslationMode(at(0), at(10), Mode::Auto);
    state.setTranslationMode(at(0), at(10), Mode::On);
    EXPECT_TRUE(state.interpolateTranslation);
    EXPECT_EQ(state.translationDelta, float4{});
    state.setTranslationMode(at(0), at(20), Mode::Auto);
    EXPECT_FALSE(state.interpolateTranslation);
}

TEST(TransformInterpolationModes, RotationScaleSkewAndPerspectiveSwitches) {
    struct Case {
        uint8_t rotation, scale, skew;
        bool interpolateRotation, interpolateScale, interpolateSkew;
    } cases[] = {
        {Mode::Off, Mode::On, Mode::On, false, true, true},
        {Mode::On, Mode::Auto, Mode::Auto, true, false, false}, // 2 needs rotation 2
        {Mode::Auto, Mode::Auto, Mode::Off, true, true, false},
        {Mode::Auto, Mode::Off, Mode::Auto, true, false, true},
        {Mode::On, Mode::On, Mode::Off, true, true, false},
        {3, 3, 3, false, false, false},
    };
    const float4x4 m = float4x4::identity();
    for (const Case& c : cases) {
        TransformInterpolation state;
        state.setRotationMode(m, m, c.rotation, c.scale, c.skew);
        EXPECT_EQ(state.interpolateRotation, c.interpolateRotation) << int(c.rotation) << int(c.scale) << int(c.skew);
        EXPECT_EQ(state.interpolateScale, c.interpolateScale) << int(c.rotation) << int(c.scale) << int(c.skew);
        EXPECT_EQ(state.interpolateSkew, c.interpolateSkew) << int(c.rotation) << int(c.scale) << int(c.skew);
    }
    const struct { uint8_t mode; bool on; } perspective[] = {{0, false}, {1, true}, {2, false}, {255, false}};
    for (const auto& c : perspective) {
        TransformInterpolation state;
        state.setPerspectiveMode(m, m, c.mode);
        EXPECT_EQ(state.interpolatePerspective, c.on) << int(c.mode);
    }
}

TEST(TransformInterpolationModes, DecompositionsAlternateBetweenSlots) {
    TransformInterpolation state;
    state.pushDecomposition(at(1), true);
    EXPECT_EQ(state.currentSlot, 1);
    EXPECT_TRUE(state.decompositions[1].valid);
    EXPECT_FALSE(state.decompositions[0].valid) << "the reset slot";
    state.pushDecomposition(at(2), true);
    EXPECT_EQ(state.currentSlot, 0);
    EXPECT_EQ(state.decompositions[0].translation.x, 2.0f);
    EXPECT_EQ(state.decompositions[1].translation.x, 1.0f) << "the previous matrix stays";

    // A singular matrix and decomposition switched off both leave an invalid slot.
    float4x4 flat = at(3);
    flat[2] = {};
    state.pushDecomposition(flat, true);
    EXPECT_FALSE(state.decompositions[1].valid);
    state.pushDecomposition(at(4), false);
    EXPECT_FALSE(state.decompositions[0].valid);
    EXPECT_FALSE(state.decompose);

    state.reset();
    EXPECT_EQ(state.currentSlot, 0);
    EXPECT_TRUE(state.decompose);
    EXPECT_FALSE(state.decompositions[0].valid || state.decompositions[1].valid);
}

TEST(TransformInterpolationViewJump, LargeSuddenMovesAndTurnsAreJumps) {
    // Views are the inverses of the cameras placed here.
    auto view = [](float angle, float x) { return invertMatrix(placed(angle, 1.0f, {x, 0, 0, 1})); };
    TransformInterpolation state;
    EXPECT_FALSE(state.detectViewJump(view(0, 0), view(0, 0)));
    EXPECT_TRUE(state.detectViewJump(view(0, 0), view(0, 200))) << "200 after standing still";
    EXPECT_FLOAT_EQ(state.prevTranslationChange, 200.0f);
    EXPECT_FALSE(state.detectViewJump(view(0, 200), view(0, 400))) << "a steady 200 per frame";
    EXPECT_FALSE(state.detectViewJump(view(0, 400), view(0, 500))) << "100 is under 150";

    TransformInterpolation turning;
    EXPECT_FALSE(turning.detectViewJump(view(0, 0), view(0.8f, 0))) << "46 degrees";
    EXPECT_NEAR(turning.prevRotationChange, 0.8f, 1e-5f);
    EXPECT_FALSE(turning.detectViewJump(view(0, 0), view(1.0f, 0))) << "not four times the last turn";
    TransformInterpolation still;
    EXPECT_TRUE(still.detectViewJump(view(0, 0), view(1.0f, 0))) << "57 degrees after no turn";

    // A camera twice life size pitched about its own x axis: only its y and
    // z rows turn, and the turn is the angle between the z rows whatever
    // their lengths.
    auto pitched = [](float angle) {
        float4x4 camera = float4x4::identity();
        camera[0] = {2, 0, 0, 0};
        camera[1] = {0, 2 * std::cos(angle), 2 * std::sin(angle), 0};
        camera[2] = {0, -2 * std::sin(angle), 2 * std::cos(angle), 0};
        return invertMatrix(camera);
    };
    TransformInterpolation pitching;
    EXPECT_TRUE(pitching.detectViewJump(pitched(0), pitched(1.0f))) << "a 57-degree pitch after none";
    EXPECT_NEAR(pitching.prevRotationChange, 1.0f, 1e-5f);

    // A singular view turns nothing into NaN.
    TransformInterpolation broken;
    broken.detectViewJump(float4x4{}, view(0, 10));
    EXPECT_FALSE(std::isnan(broken.prevTranslationChange) || std::isnan(broken.prevRotationChange));
}

TEST(TransformInterpolationBlend, EndpointsAndSwitches) {
    const float4x4 previous = placed(0.3f, 2.0f, {10, 20, 30, 1});
    const float4x4 current = placed(1.1f, 3.0f, {-5, 40, 0, 1});

    const TransformInterpolation all = matchedTwice(previous, current, true);
    expectNear(all.interpolate(previous, current, 1.0f, true), current, 1e-5f * 40, "w = 1");
    expectNear(all.interpolate(previous, current, 0.0f, false), previous, 1e-5f * 40, "w = 0");
    // Normalised linear blending is exact halfway between two turns.
    const float4x4 half = all.interpolate(previous, current, 0.5f, false);
    EXPECT_NEAR(half(3, 0), 2.5f, 1e-4f);
    EXPECT_NEAR(length3(half[1]), 2.5f, 1e-4f) << "scale blended";
    EXPECT_NEAR(std::atan2(-half(0, 2), half(0, 0)), 0.7f, 1e-3f) << "rotation blended";

    const TransformInterpolation none = matchedTwice(previous, current, false);
    for (float w : {0.0f, 0.25f, 1.0f}) {
        expectNear(none.interpolate(previous, current, w, true), current, 1e-4f, "all off");
    }
}

TEST(TransformInterpolationBlend, StoredDecompositionsDecideOverThePassedMatrices) {
    const float4x4 previous = placed(0.0f, 1.0f, {0, 0, 0, 1});
    const float4x4 current = placed(0.0f, 1.0f, {8, 0, 0, 1});
    const TransformInterpolation state = matchedTwice(previous, current, true);
    const float4x4 unrelated = placed(2.0f, 5.0f, {100, 100, 100, 1});
    expectNear(state.interpolate(unrelated, unrelated, 0.5f, true), at(4), 1e-5f, "both slots valid");

    // One slot only (the first match), or decomposition off: the plain blend
    // of the passed matrices.
    TransformInterpolation firstMatch;
    firstMatch.setTranslationMode(previous, current, Mode::On);
    firstMatch.pushDecomposition(current, true);
    expectNear(firstMatch.interpolate(at(0), at(20), 0.5f, true), at(10), 1e-5f, "first match");
    TransformInterpolation plain = state;
    plain.decompose = false;
    expectNear(plain.interpolate(at(0), at(20), 0.5f, true), at(10), 1e-5f, "decompose off");
}

TEST(TransformInterpolationBlend, MirrorFlipTakesTheClosestHalfTurn) {
    // A basis mirrored in x becomes unmirrored. Expressed with the half turn
    // about x, only the x scale changes sign, and halfway the x axis is flat
    // while y and z are untouched. Without the fix-up the rotation would
    // swing by a quarter turn halfway.
    float4x4 mirrored = float4x4::identity();
    mirrored[0].x = -1.0f;
    const float4x4 current = float4x4::identity();
    const TransformInterpolation state = matchedTwice(mirrored, current, true);
    ASSERT_NE(state.decompositions[0].negated, state.decompositions[1].negated);

    float4x4 expected = float4x4::identity();
    expected[0].x = 0.0f;
    expectNear(state.interpolate(mirrored, current, 0.5f, true), expected, 1e-4f, "halfway");
    expectNear(state.interpolate(mirrored, current, 0.0f, true), mirrored, 1e-4f, "the fix-up keeps the matrix");
    expectNear(state.interpolate(mirrored, current, 1.0f, true), current, 1e-4f, "current");

    // Turned about y as well: the object keeps its turn while the mirror unfolds.
    const float4x4 turnedMirror = mul(mirrored, placed(0.5f, 1.0f, {0, 0, 0, 1}));
    const float4x4 turned = placed(0.5f, 1.0f, {0, 0, 0, 1});
    const TransformInterpolation both = matchedTwice(turnedMirror, turned, true);
    const float4x4 halfway = both.interpolate(turnedMirror, turned, 0.5f, true);
    expectNear(halfway, mul(expected, turned), 1e-4f, "turned");
}

TEST(TransformInterpolationMath, QuaternionProductAndHalfTurns) {
    const float4 i{1, 0, 0, 0}, j{0, 1, 0, 0}, k{0, 0, 1, 0};
    EXPECT_EQ(quaternionMultiply(i, j), k);
    EXPECT_EQ(quaternionMultiply(j, i), -k);
    EXPECT_EQ(quaternionMultiply(i, i), (float4{0, 0, 0, -1}));
    const float4 q = quaternionFromAxisAngle(j, pi);
    EXPECT_NEAR(q.y, 1.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-5f);
    const float4 quarter = quaternionFromAxisAngle(k, pi / 2);
    EXPECT_NEAR(quarter.z, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(quarter.w, std::sqrt(0.5f), 1e-5f);
}

} // namespace
