#pragma once
// The in-between state of one matched transform (a camera view or a world
// matrix): which components may move between two game frames, and the
// decompositions of the previous and current matrices, kept from one game
// frame to the next so that the automatic modes can compare this frame's
// motion with the last one.
#include <array>
#include <cstdint>

#include "prism/transform_math.h"
#include "prism/vectors.h"

namespace Prism {

// Group modes as the transform-group record stores them.
namespace InterpolationMode {
inline constexpr uint8_t Off = 0;
inline constexpr uint8_t On = 1;
// Translation: decided from the motion. Rotation: on, and lets scale and
// skew in this mode count as on. Scale and skew: on only with rotation 2.
inline constexpr uint8_t Auto = 2;
} // namespace InterpolationMode

// Hamilton product a x b of quaternions written (x, y, z, w).
float4 quaternionMultiply(const float4& a, const float4& b);
// (axis x sin(angle / 2), cos(angle / 2)) with the renderer's sine.
float4 quaternionFromAxisAngle(const float4& axis, float angle);

struct TransformInterpolation {
    // Used alternately; `currentSlot` holds the current matrix's.
    std::array<DecomposedMatrix, 2> decompositions{};
    // Translation row of the current matrix minus the previous one's, as the
    // automatic translation mode last measured it.
    float4 translationDelta;
    uint8_t currentSlot = 0;
    bool interpolateTranslation = false;
    bool interpolateRotation = false;
    bool interpolateScale = false;
    bool interpolateSkew = false;
    bool interpolatePerspective = false;
    bool decompose = true;
    // Camera movement and turn (radians) at the last view-jump test.
    float prevTranslationChange = 0.0f;
    float prevRotationChange = 0.0f;

    void reset() { *this = TransformInterpolation{}; }

    // Automatic mode: interpolated when the move is under 5 units or under
    // ten times the last move, so a sudden large jump is drawn as a cut.
    void setTranslationMode(const float4x4& previous, const float4x4& current, uint8_t mode);
    void setRotationMode(const float4x4& previous, const float4x4& current, uint8_t rotationMode, uint8_t scaleMode,
                         uint8_t skewMode);
    void setPerspectiveMode(const float4x4& previous, const float4x4& current, uint8_t mode);
    // Decomposes the current matrix into the other slot and makes it current;
    // without `decompose` that slot is cleared instead.
    void pushDecomposition(const float4x4& current, bool decompose);
    // True when the camera of the current view moved more than 150 units and
    // four times its last move, or turned more than 50 degrees and four times
    // its last turn. Remembers this move and turn.
    bool detectViewJump(const float4x4& previousView, const float4x4& currentView);
    // The matrix at weight w (0 previous, 1 current). With both decompositions
    // at hand the passed matrices are not read: the stored ones decide.
    float4x4 interpolate(const float4x4& previous, const float4x4& current, float w, bool spherical) const;
};

} // namespace Prism
