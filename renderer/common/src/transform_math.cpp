/*
 * Computes the renderer's float transforms: polynomial sine and arc cosine, interpolation,
 * splitting and inversion of matrices, and camera values estimated from a projection. Matrices act
 * on row vectors, so translation sits in row 3 and the perspective terms in column 3. No function
 * keeps state between calls; the random generator advances a state its caller owns.
 */
#include <bit>
#include <cmath>

#include "prism/transform_math.h"

namespace Prism {

namespace {

constexpr float halfPi = 1.5707964f;
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float inverseTwoPi = 0.15915494f;
// The float just below 2.0: scales the fraction of turns so that the
// correction k is -1, 0 or 1.
constexpr float belowTwo = 1.99999988f;

float sineApprox(float x) {
    const float turns = x * inverseTwoPi;
    const float n = std::trunc(turns);
    // Rounds to the nearest whole turn: a remainder of 0.75 turns gives k = 1 and leaves -0.25,
    // while exactly half a turn gives 0.99999994 and stays at k = 0.
    const float k = std::trunc((turns - n) * belowTwo);
    x = x - (n + k) * twoPi;
    // The polynomial is fitted around zero, so angles beyond a quarter turn are mirrored back into
    // range, using sin(pi - x) = sin(x).
    if (x > halfPi) {
        x = pi - x;
    } else if (x < -halfPi) {
        x = -pi - x;
    }
    constexpr float c3 = -0.16665578f, c5 = 0.0083109383f, c7 = -0.00018447748f;
    const float x2 = x * x;
    return x * (1.0f + x2 * (c3 + x2 * (c5 + x2 * c7)));
}

float acosApprox(float x) {
    const float a = std::fabs(x);
    if (a > 1.0f) {
        // This bit pattern is a quiet NaN. Returning here also keeps the square root below from
        // getting a negative argument.
        return std::bit_cast<float>(0x7FFFFFFFu);
    }
    constexpr float c0 = 1.5707964f, c1 = -0.21453293f, c2 = 0.087973088f, c3 = -0.045130268f,
                    c4 = 0.019467467f, c5 = -0.0043601324f;
    const float p = ((((c5 * a + c4) * a + c3) * a + c2) * a + c1) * a + c0;
    const float t = p * std::sqrt(1.0f - a);
    // The polynomial covers just 0 to 1; negative inputs use acos(-a) = pi - acos(a).
    return x < 0.0f ? pi - t : t;
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

} // namespace

float4 vectorTrigApprox(const float4& v) {
    return {sineApprox(v.x), sineApprox(v.y), sineApprox(v.z), sineApprox(v.w)};
}

float4 vectorAcosApprox(const float4& v) {
    return {acosApprox(v.x), acosApprox(v.y), acosApprox(v.z), acosApprox(v.w)};
}

bool nearlyEqual(float a, float b) {
    // The tolerance is absolute, 2^-23. When both values are 1 or more, neighbouring floats are
    // already at least that far apart, so just exact equality passes.
    return std::fabs(a - b) < 1.1920929e-7f;
}

float4 combineVectors(const float4& a, const float4& b, float sa, float sb) {
    return a * sa + b * sb;
}

float4 scaleToLength(const float4& v, float length) {
    return v * length / length3(v);
}

float4x4 interpolateMatrix(const float4x4& previous, const float4x4& current, bool translation, bool linearPart,
                           bool perspectiveColumn, float t) {
    // Parts that are not selected keep the current matrix's values, so with all three flags off
    // the result is `current` whatever t is.
    float4x4 m = linearPart ? lerpLinearPart(previous, current, t) : current;
    if (translation) {
        for (int c = 0; c < 3; c++) {
            m(3, c) = lerp(previous(3, c), current(3, c), t);
        }
    }
    // Includes element (3, 3), which the translation loop leaves alone.
    if (perspectiveColumn) {
        for (int r = 0; r < 4; r++) {
            m(r, 3) = lerp(previous(r, 3), current(r, 3), t);
        }
    }
    return m;
}

float4x4 lerpLinearPart(const float4x4& previous, const float4x4& current, float t) {
    float4x4 m = current;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            m(r, c) = lerp(previous(r, c), current(r, c), t);
        }
    }
    return m;
}

float4x4 lerpMatrix(const float4x4& previous, const float4x4& current, float t) {
    float4x4 m;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            m(r, c) = lerp(previous(r, c), current(r, c), t);
        }
    }
    return m;
}

float matrixDistance(const float4x4& a, const float4x4& b) {
    float sum = 0.0f;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            sum += std::fabs(a(r, c) - b(r, c));
        }
    }
    return sum;
}

// Solves m = view * projection for a perspective projection whose column 3 is (0, 0, -1, 0). That
// column makes m(r, 3) equal -view(r, 2), so the view's third column must be filled first; the
// depth terms are then solved from it.
void splitViewProjection(const float4x4& m, float4x4& view, float4x4& projection) {
    view = float4x4::identity();
    projection = float4x4::identity();
    projection(2, 3) = -1.0f;
    projection(3, 3) = 0.0f;
    for (int r = 0; r < 4; r++) {
        view(r, 2) = -m(r, 3);
    }
    projection(2, 2) = m(0, 2) / view(0, 2);
    projection(3, 2) = m(3, 2) - projection(2, 2) * view(3, 2);
    // A rotation's columns have unit length, so the length of the upper three elements of a column
    // of m is the projection's scale on that axis.
    const float sx = std::sqrt(m(0, 0) * m(0, 0) + m(1, 0) * m(1, 0) + m(2, 0) * m(2, 0));
    const float sy = std::sqrt(m(0, 1) * m(0, 1) + m(1, 1) * m(1, 1) + m(2, 1) * m(2, 1));
    projection(0, 0) = sx;
    projection(1, 1) = sy;
    for (int r = 0; r < 4; r++) {
        view(r, 0) = m(r, 0) / sx;
        view(r, 1) = m(r, 1) / sy;
    }
    // For example, m(0, 2) and m(0, 3) both zero give 0 / 0 above. The whole matrix then becomes
    // the projection, so view * projection still equals m.
    if (matrixHasNaN(view) || matrixHasNaN(projection)) {
        view = float4x4::identity();
        projection = m;
    }
}

bool matrixHasNaN(const float4x4& m) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            // Only a NaN differs from itself; infinities are not reported. The test depends on the
            // compiler keeping IEEE comparison rules.
            if (m(r, c) != m(r, c)) {
                return true;
            }
        }
    }
    return false;
}

// Expands the determinant along pairs of rows, reusing the twelve minors for the cofactors. On
// false, `inverse` is left untouched.
bool invertMatrix(const float4x4& m, float4x4& inverse) {
    // The 2 x 2 minors of the top two and bottom two rows.
    const float s0 = m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1);
    const float s1 = m(0, 0) * m(1, 2) - m(1, 0) * m(0, 2);
    const float s2 = m(0, 0) * m(1, 3) - m(1, 0) * m(0, 3);
    const float s3 = m(0, 1) * m(1, 2) - m(1, 1) * m(0, 2);
    const float s4 = m(0, 1) * m(1, 3) - m(1, 1) * m(0, 3);
    const float s5 = m(0, 2) * m(1, 3) - m(1, 2) * m(0, 3);
    const float c5 = m(2, 2) * m(3, 3) - m(3, 2) * m(2, 3);
    const float c4 = m(2, 1) * m(3, 3) - m(3, 1) * m(2, 3);
    const float c3 = m(2, 1) * m(3, 2) - m(3, 1) * m(2, 2);
    const float c2 = m(2, 0) * m(3, 3) - m(3, 0) * m(2, 3);
    const float c1 = m(2, 0) * m(3, 2) - m(3, 0) * m(2, 2);
    const float c0 = m(2, 0) * m(3, 1) - m(3, 0) * m(2, 1);
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (det == 0.0f || !std::isfinite(det)) return false;
    // Each cofactor divided by the determinant.
    const float4x4 r = {{
        {(m(1, 1) * c5 - m(1, 2) * c4 + m(1, 3) * c3) / det, (-m(0, 1) * c5 + m(0, 2) * c4 - m(0, 3) * c3) / det,
         (m(3, 1) * s5 - m(3, 2) * s4 + m(3, 3) * s3) / det, (-m(2, 1) * s5 + m(2, 2) * s4 - m(2, 3) * s3) / det},
        {(-m(1, 0) * c5 + m(1, 2) * c2 - m(1, 3) * c1) / det, (m(0, 0) * c5 - m(0, 2) * c2 + m(0, 3) * c1) / det,
         (-m(3, 0) * s5 + m(3, 2) * s2 - m(3, 3) * s1) / det, (m(2, 0) * s5 - m(2, 2) * s2 + m(2, 3) * s1) / det},
        {(m(1, 0) * c4 - m(1, 1) * c2 + m(1, 3) * c0) / det, (-m(0, 0) * c4 + m(0, 1) * c2 - m(0, 3) * c0) / det,
         (m(3, 0) * s4 - m(3, 1) * s2 + m(3, 3) * s0) / det, (-m(2, 0) * s4 + m(2, 1) * s2 - m(2, 3) * s0) / det},
        {(-m(1, 0) * c3 + m(1, 1) * c1 - m(1, 2) * c0) / det, (m(0, 0) * c3 - m(0, 1) * c1 + m(0, 2) * c0) / det,
         (-m(3, 0) * s3 + m(3, 1) * s1 - m(3, 2) * s0) / det, (m(2, 0) * s3 - m(2, 1) * s1 + m(2, 2) * s0) / det},
    }};
    // A tiny but non-zero determinant can still overflow the divisions, so the elements are
    // checked as well.
    for (int row = 0; row < 4; row++) {
        for (int c = 0; c < 4; c++) {
            if (!std::isfinite(r(row, c))) return false;
        }
    }
    // Written only after all reads of m, so both arguments may be the same matrix.
    inverse = r;
    return true;
}

bool isAffineMatrix(const float4x4& m) {
    return m(0, 3) == 0.0f && m(1, 3) == 0.0f && m(2, 3) == 0.0f && m(3, 3) == 1.0f;
}

bool isIdentityMatrix(const float4x4& m) {
    return m == float4x4::identity();
}

bool projectionCarriesView(const float4x4& m) {
    // A plain perspective projection has 0 at (3, 3) and an orthographic one has 1; a view
    // translation multiplied into a perspective matrix usually leaves another value there.
    return std::fabs(m(3, 3)) >= 1e-6f && std::fabs(1.0f - m(3, 3)) >= 1e-6f;
}

// The lower bound also replaces a NaN, so callers always get a usable value.
static float atLeast(float value, float minimum) {
    return value >= minimum ? value : minimum;
}

float estimateNearPlane(const float4x4& p) {
    // Solves clip z = -w for the distance along -z. With p(2, 2) = -2, p(3, 2) = -3, p(2, 3) = -1
    // and p(3, 3) = 0 this gives -3 / -3 = 1.
    return atLeast((p(3, 3) + p(3, 2)) / (p(2, 3) + p(2, 2)), 1e-5f);
}

float estimateFarPlane(const float4x4& p) {
    // The same for clip z = w: the numbers of the near-plane example give -3 / -1 = 3.
    return atLeast((p(3, 2) - p(3, 3)) / (p(2, 2) - p(2, 3)), 1e-4f);
}

float estimateFieldOfView(const float4x4& p) {
    // The vertical angle in radians: p(2, 3) = -1 with p(1, 1) = 1 gives pi / 2. An orthographic
    // matrix has p(2, 3) = 0 and so ends at the minimum.
    return atLeast(2.0f * std::atan(-p(2, 3) / p(1, 1)), 0.01f);
}

float4x4 translationMatrix(const float4& t) {
    float4x4 m = float4x4::identity();
    m[3] = {t.x, t.y, t.z, 1.0f};
    return m;
}

float4x4 scaleMatrix(float sx, float sy, float sz) {
    return {{{sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, sz, 0}, {0, 0, 0, 1}}};
}

float3x3 rotationMatrixX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // The sign of s fixes the direction: at 90 degrees the row vector (0, 1, 0) becomes (0, 0,
    // -1), while a column vector would become (0, 0, 1).
    return {{{1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, 0}}};
}

float3x3 rotationMatrixY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {{{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}}};
}

float3x3 packRotation3x3(const float3& row0, const float3& row1, const float3& row2) {
    return {{{row0.x, row0.y, row0.z, 0}, {row1.x, row1.y, row1.z, 0}, {row2.x, row2.y, row2.z, 0}}};
}

float3x3 normalizeRotationRows(const float3x3& m) {
    float3x3 n;
    for (int r = 0; r < 3; r++) {
        // Rows are scaled independently, which removes scale but does not make skewed rows
        // perpendicular again.
        n.rows[r] = m.rows[r] / length3(m.rows[r]);
    }
    return n;
}

float trace3x3(const float3x3& m) {
    // For a pure rotation this equals 1 + 2 * cos(angle): 3 for no turn, -1 for a half turn.
    return m(0, 0) + m(1, 1) + m(2, 2);
}

// Returns the weights of q and r; that of p is 1 - u - v. For p (0, 0), q (4, 0), r (0, 4) and
// point (1, 2), d is 16 and the result is (0.25, 0.5). Winding does not matter, as its sign
// cancels, but the corners must not lie on one line, where d is zero.
float2 barycentricCoordinates(const float2& point, const float4& p, const float4& q, const float4& r) {
    const float x = point.x, y = point.y;
    const float d = (q.y - r.y) * p.x + (r.x - q.x) * p.y + q.x * r.y - q.y * r.x;
    const float u = (p.y * r.x - p.x * r.y + (r.y - p.y) * x + (p.x - r.x) * y) / d;
    const float v = (p.x * q.y - p.y * q.x + (p.y - q.y) * x + (q.x - p.x) * y) / d;
    return {u, v};
}

float nextRandomFloat(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    // A float holds 24 bits exactly, so the result stays below 1. State 0 steps to 0x3C6EF35F,
    // whose low bits 0x6EF35F give about 0.433.
    return float(state & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

float4x4 invertMatrix(const float4x4& m) {
    float4x4 inverse = float4x4::identity();
    // The result can be ignored because a failed inversion leaves the identity in place.
    invertMatrix(m, inverse);
    return inverse;
}

} // namespace Prism
