/*
 * Chooses which parts of a transform are blended between two frames and builds the in-between
 * matrix. The mode setters and pushDecomposition store their choices and the two latest
 * decompositions in the object, and interpolate reads them without changing them. All of them must
 * therefore run for a new frame before interpolate does. The automatic translation mode and the
 * view jump test compare each move with the one remembered from the call before, so their results
 * depend on being called in frame order.
 */
#include "prism/framebuffers/transform_interpolation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Prism {

// The order of the factors matters: alignMirroredRotation puts its half turn on the right so that
// it acts about the previous rotation's own axes.
float4 quaternionMultiply(const float4& a, const float4& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Expects a unit axis and an angle in radians. A half turn gives about (axis, 0), since sin(pi/2)
// = 1 and cos(pi/2) = 0.
float4 quaternionFromAxisAngle(const float4& axis, float angle) {
    const float half = angle * 0.5f;
    // Sine and cosine together: cos(x) = sin(pi/2 - x).
    const float4 sines = vectorTrigApprox(float4{half, std::numbers::pi_v<float> * 0.5f - half, 0.0f, 0.0f});
    return {axis.x * sines.x, axis.y * sines.x, axis.z * sines.x, sines.y};
}

void TransformInterpolation::setTranslationMode(const float4x4& previous, const float4x4& current, uint8_t mode) {
    if (mode == InterpolationMode::Auto) {
        const float4 delta = current[3] - previous[3];
        const float moved = length3(delta);
        const float lastMove = length3(translationDelta);
        // Short moves are blended regardless; longer ones only below ten times the last move.
        // After a move of 2, one of 19 is blended and one of 21 is taken as a jump. After standing
        // still, 5 or more is a jump.
        interpolateTranslation = moved < 5.0f || moved / std::max(1e-6f, lastMove) < 10.0f;
        // Stored even after a jump, so the next move is measured against it.
        translationDelta = delta;
    } else {
        interpolateTranslation = mode == InterpolationMode::On;
        translationDelta = {};
    }
}

// Automatic scale and skew follow an automatic rotation. With rotation forced on or off, they
// blend only when set to On themselves.
void TransformInterpolation::setRotationMode(const float4x4&, const float4x4&, uint8_t rotationMode,
                                             uint8_t scaleMode, uint8_t skewMode) {
    interpolateScale = scaleMode == InterpolationMode::On;
    interpolateSkew = skewMode == InterpolationMode::On;
    if (rotationMode == InterpolationMode::Auto) {
        interpolateRotation = true;
        interpolateScale = interpolateScale || scaleMode == InterpolationMode::Auto;
        interpolateSkew = interpolateSkew || skewMode == InterpolationMode::Auto;
    } else {
        interpolateRotation = rotationMode == InterpolationMode::On;
    }
}

void TransformInterpolation::setPerspectiveMode(const float4x4&, const float4x4&, uint8_t mode) {
    // Unlike the other parts, perspective treats the automatic mode as off.
    interpolatePerspective = mode == InterpolationMode::On;
}

void TransformInterpolation::pushDecomposition(const float4x4& current, bool decomposeMatrices) {
    // Two slots alternate, so the new matrix replaces the older one. An empty decomposition is
    // stored too, which keeps the next frame from pairing with a matrix two frames old.
    const uint8_t slot = currentSlot ^ 1u;
    decompositions[slot] = decomposeMatrices ? DecomposedMatrix(current) : DecomposedMatrix{};
    currentSlot = slot;
    decompose = decomposeMatrices;
}

bool TransformInterpolation::detectViewJump(const float4x4& previousView, const float4x4& currentView) {
    // The camera is the inverse of the view; a singular view counts as the
    // identity camera rather than spreading NaN into the remembered motion.
    const float4x4 camera0 = invertMatrix(previousView);
    const float4x4 camera1 = invertMatrix(currentView);
    const float moved = length3(camera1[3] - camera0[3]);
    const float lengths = length3(camera0[2]) * length3(camera1[2]);
    // Rounding can push the quotient just past 1, where acos gives NaN. An axis of almost no
    // length counts as no turn.
    const float cosine = lengths > 1e-6f ? std::clamp(dot3(camera0[2], camera1[2]) / lengths, -1.0f, 1.0f) : 1.0f;
    const float turn = std::acos(cosine);
    constexpr float FiftyDegrees = 0.87266463f;
    // The camera must move far both absolutely and relative to its last move. A move of 160 after
    // 30 is a jump (160 > 120), but after 50 it is not (160 < 200), so steady fast motion stays
    // smooth.
    const bool jump = (moved > 150.0f && moved > 4.0f * prevTranslationChange) ||
                      (turn > FiftyDegrees && turn > 4.0f * prevRotationChange);
    prevTranslationChange = moved;
    prevRotationChange = turn;
    return jump;
}

namespace {

// A mirrored basis decomposes with its axes flipped. When only one of the two
// frames is mirrored, the previous decomposition is re-expressed by a half
// turn about one of its own axes with the scale of the other two negated (the
// same matrix), choosing the one whose rotation lies closest to the current
// rotation, so the blend does not spin the object through half a turn.
void alignMirroredRotation(DecomposedMatrix& previous, const DecomposedMatrix& current) {
    constexpr float HalfTurn = std::numbers::pi_v<float>;
    const struct { float4 axis; float4 scaleSigns; } candidates[] = {
        {{1, 0, 0, 0}, {1, -1, -1, 1}},
        {{0, 1, 0, 0}, {-1, 1, -1, 1}},
        {{0, 0, 1, 0}, {-1, -1, 1, 1}},
    };
    float4 bestRotation = previous.rotation;
    float4 bestScale = previous.scale;
    // A quaternion and its negative are the same rotation, so the absolute value is compared. The
    // unturned rotation sets the score to beat and wins ties.
    float bestScore = std::fabs(dot4(previous.rotation, current.rotation));
    for (const auto& candidate : candidates) {
        const float4 rotation = quaternionMultiply(previous.rotation, quaternionFromAxisAngle(candidate.axis, HalfTurn));
        const float score = std::fabs(dot4(rotation, current.rotation));
        if (score > bestScore) {
            bestScore = score;
            bestRotation = rotation;
            bestScale = previous.scale * candidate.scaleSigns;
        }
    }
    previous.rotation = bestRotation;
    previous.scale = bestScale;
}

} // namespace

float4x4 TransformInterpolation::interpolate(const float4x4& previous, const float4x4& current, float w,
                                             bool spherical) const {
    const DecomposedMatrix& d1 = decompositions[currentSlot];
    // Copied because alignMirroredRotation may change it, while the stored pair must stay intact
    // for calls with other weights.
    DecomposedMatrix d0 = decompositions[currentSlot ^ 1u];
    if (!decompose || !d0.valid || !d1.valid) {
        // This path blends the matrices directly and does not use the scale and skew choices.
        return interpolateMatrix(previous, current, interpolateTranslation, interpolateRotation,
                                 interpolatePerspective, w);
    }
    if (d0.negated != d1.negated) {
        alignMirroredRotation(d0, d1);
    }
    const DecomposedMatrix parts = interpolateDecomposed(d0, d1, w, interpolateTranslation, interpolateRotation,
                                                         interpolateScale, interpolateSkew, interpolatePerspective,
                                                         spherical);
    return recomposeMatrix(parts.rotation, parts.scale, parts.skew, parts.translation, parts.perspective);
}

} // namespace Prism
