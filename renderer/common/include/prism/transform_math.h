#pragma once
// Float maths of the renderer beyond plain vector arithmetic: splitting a
// loaded projection into view and projection-only parts, decomposing and
// recomposing transforms, interpolating them between frames (with the fast
// sine and arccosine the interpolated frames are computed with), estimates
// and small helpers for the debugger and free camera.
#include <cstdint>

#include "prism/vectors.h"

namespace Prism {

// Per-lane approximations: sine (any input, reduced to [-pi, pi]) and
// arccosine (NaN outside [-1, 1]).
float4 vectorTrigApprox(const float4& v);
float4 vectorAcosApprox(const float4& v);

// abs(a - b) < 2^-23: what "zero" means in the decomposition.
bool nearlyEqual(float a, float b);
// a x sa + b x sb on all four lanes.
float4 combineVectors(const float4& a, const float4& b, float sa, float sb);
// v x length / |v.xyz| on all four lanes.
float4 scaleToLength(const float4& v, float length);

// Splits m into translation, rotation (quaternion, w scalar), scale, skew and
// perspective. False for a singular matrix; the outputs are then unspecified.
bool decomposeMatrix(const float4x4& m, float4& rotation, float4& scale, float4& skew, float4& translation,
                     float4& perspective, bool& negated);

struct DecomposedMatrix {
    float4 rotation;
    float4 scale;
    float4 skew;
    float4 translation;
    float4 perspective;
    // The decomposition flipped the axes of a mirrored basis.
    bool negated = false;
    bool valid = false;

    DecomposedMatrix() = default;
    // All zero, then the decomposition of m; `valid` says whether it worked.
    explicit DecomposedMatrix(const float4x4& m);
};

float4x4 recomposeMatrix(const float4& rotation, const float4& scale, const float4& skew, const float4& translation,
                         const float4& perspective);
// Blends each switched-on component from previous to current by t; the others
// are current's. Rotations take the short way and come out normalised.
DecomposedMatrix interpolateDecomposed(const DecomposedMatrix& previous, const DecomposedMatrix& current, float t,
                                       bool translation, bool rotation, bool scale, bool skew, bool perspective,
                                       bool slerp);
float4x4 interpolateMatrix(const float4x4& previous, const float4x4& current, bool translation, bool linearPart,
                           bool perspectiveColumn, float t);
// Rows 0-2: x, y, z blended, w from current; row 3 from current.
float4x4 lerpLinearPart(const float4x4& previous, const float4x4& current, float t);
float4x4 lerpMatrix(const float4x4& previous, const float4x4& current, float t);
// Sum of the absolute differences of all sixteen elements.
float matrixDistance(const float4x4& a, const float4x4& b);

// Splits a loaded projection m into a view V and a projection-only P with
// m = V x P. When that yields a NaN, V is the identity and P is m.
void splitViewProjection(const float4x4& m, float4x4& view, float4x4& projection);
bool matrixHasNaN(const float4x4& m);
// The full inverse (cofactors over the determinant); false, with `inverse`
// untouched, when m is singular or the inverse is not finite.
bool invertMatrix(const float4x4& m, float4x4& inverse);
bool isAffineMatrix(const float4x4& m);
bool isIdentityMatrix(const float4x4& m);
// m(3, 3) is neither 0 nor 1: a projection with a view folded into it.
bool projectionCarriesView(const float4x4& m);

// The inverse, or the identity for a singular matrix, so that no NaN
// reaches the transforms built from it.
float4x4 invertMatrix(const float4x4& m);

float estimateNearPlane(const float4x4& projection);
float estimateFarPlane(const float4x4& projection);
// Vertical field of view in radians.
float estimateFieldOfView(const float4x4& projection);

float4x4 translationMatrix(const float4& t);
float4x4 scaleMatrix(float sx, float sy, float sz);
float3x3 rotationMatrixX(float angle);
float3x3 rotationMatrixY(float angle);
float3x3 packRotation3x3(const float3& row0, const float3& row1, const float3& row2);
float3x3 normalizeRotationRows(const float3x3& m);
float trace3x3(const float3x3& m);

// (u, v) of a point in triangle p, q, r (x and y of each used).
float2 barycentricCoordinates(const float2& point, const float4& p, const float4& q, const float4& r);
// Linear congruential step of `state`; a float in [0, 1).
float nextRandomFloat(uint32_t& state);

} // namespace Prism
