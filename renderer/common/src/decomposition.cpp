// Decomposition of a 4 x 4 transform into translation, rotation, scale, skew
// and perspective, its recomposition, and the blending of two decompositions.
#include <algorithm>
#include <cmath>

#include "prism/transform_math.h"

namespace Prism {

namespace {

// Determinant of the 3 x 3 minor that leaves out row `skipRow` and column
// `skipColumn`.
float minor3(const float4x4& m, int skipRow, int skipColumn) {
    // Collects the three kept indices per axis, so that e addresses the reduced matrix as 0 to 2:
    // leaving out row 1 gives rows 0, 2, 3.
    int rows[3], columns[3];
    for (int i = 0, r = 0, c = 0; i < 4; i++) {
        if (i != skipRow) rows[r++] = i;
        if (i != skipColumn) columns[c++] = i;
    }
    auto e = [&](int r, int c) { return m(rows[r], columns[c]); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

float cofactor(const float4x4& m, int r, int c) {
    return ((r + c) & 1) ? -minor3(m, r, c) : minor3(m, r, c);
}

float determinant(const float4x4& m) {
    float d = 0.0f;
    for (int c = 0; c < 4; c++) {
        d += m(0, c) * cofactor(m, 0, c);
    }
    return d;
}

// Inverse by cofactors: the transposed cofactor matrix over the determinant.
float4x4 inverse(const float4x4& m, float det) {
    // The division by det is unguarded: decomposeMatrix rejects a determinant near zero before it
    // calls this.
    float4x4 inv;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            inv(r, c) = cofactor(m, c, r) / det;
        }
    }
    return inv;
}

// Expects a unit quaternion, since nothing here normalises it. The layout suits row vectors: a
// quarter turn about z, with z and w both 0.7071, gives row 0 = (0, 1, 0), so the x axis turns
// into y.
float4x4 quaternionMatrix(const float4& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0},
             {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0},
             {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0},
             {0, 0, 0, 1}}};
}

// The reverse of quaternionMatrix. The rows must be orthonormal and not mirrored, which
// decomposeMatrix ensures before calling.
float4 quaternionFromRows(const float4 (&rows)[3]) {
    auto R = [&](int i, int j) { return rows[i][j]; };
    float4 q;
    const float trace = R(0, 0) + R(1, 1) + R(2, 2);
    // A positive trace means w is large enough to divide by. The identity has trace 3, so s is 2,
    // w is 1 and x, y, z are 0.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        s = 0.5f / s;
        q.x = s * (R(1, 2) - R(2, 1));
        q.y = s * (R(2, 0) - R(0, 2));
        q.z = s * (R(0, 1) - R(1, 0));
        return q;
    }
    // Here w may be near 0, so the component with the largest diagonal element is worked out first
    // and the others are divided by it. A half turn about x has diagonal 1, -1, -1: i is 0, s is
    // 2, q.x is 1 and w is 0.
    static constexpr int next[3] = {1, 2, 0};
    int i = 0;
    if (R(1, 1) > R(0, 0)) i = 1;
    if (R(2, 2) > R(i, i)) i = 2;
    const int j = next[i], k = next[j];
    float s = std::sqrt(R(i, i) - R(j, j) - R(k, k) + 1.0f);
    q[i] = 0.5f * s;
    s = 0.5f / s;
    q[j] = s * (R(i, j) + R(j, i));
    q[k] = s * (R(i, k) + R(k, i));
    q.w = s * (R(j, k) - R(k, j));
    return q;
}

// a + (b - a) x t on x, y, z; w stays a's.
float4 lerp3(const float4& a, const float4& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w};
}

} // namespace

bool decomposeMatrix(const float4x4& input, float4& rotation, float4& scale, float4& skew, float4& translation,
                     float4& perspective, bool& negated) {
    float4x4 m = input;
    const float w = m(3, 3);
    // Both failure returns come before any output is written, so a caller's values stay as they
    // were.
    if (nearlyEqual(w, 0.0f)) {
        return false;
    }
    for (int r = 0; r < 4; r++) {
        m[r] = m[r] / w;
    }

    // The affine part alone, with a neutral last column: its determinant tells whether the axes
    // span space, whatever the perspective terms are.
    float4x4 p = m;
    p(0, 3) = p(1, 3) = p(2, 3) = 0.0f;
    p(3, 3) = 1.0f;
    const float det = determinant(p);
    if (nearlyEqual(det, 0.0f)) {
        return false;
    }

    if (nearlyEqual(m(0, 3), 0.0f) && nearlyEqual(m(1, 3), 0.0f) && nearlyEqual(m(2, 3), 0.0f)) {
        perspective = {0, 0, 0, 1};
    } else {
        const float4 h = {m(0, 3), m(1, 3), m(2, 3), m(3, 3)};
        perspective = mul(h, inverse(p, det));
        m(0, 3) = m(1, 3) = m(2, 3) = 0.0f;
        m(3, 3) = 1.0f;
    }

    translation = m[3];
    m[3] = {0, 0, 0, m(3, 3)};

    // Gram-Schmidt: each row loses its share along the earlier rows, which must already have unit
    // length, and what remains gives its scale. Rows (2, 0, 0) and (3, 4, 0) give scale.x 2, a raw
    // skew.z of 3, a remainder (0, 4, 0) and so scale.y 4.
    float4 rows[3] = {m[0], m[1], m[2]};
    scale = {};
    skew = {};
    scale.x = length3(rows[0]);
    rows[0] = scaleToLength(rows[0], 1.0f);
    skew.z = dot3(rows[0], rows[1]);
    rows[1] = combineVectors(rows[1], rows[0], 1.0f, -skew.z);
    scale.y = length3(rows[1]);
    rows[1] = scaleToLength(rows[1], 1.0f);
    // recomposeMatrix scales the already skewed rows, so the skew is stored relative to the row's
    // scale: 3 / 4 = 0.75, and 4 x (0.75, 1) restores (3, 4).
    skew.z /= scale.y;
    skew.y = dot3(rows[0], rows[2]);
    rows[2] = combineVectors(rows[2], rows[0], 1.0f, -skew.y);
    skew.x = dot3(rows[1], rows[2]);
    rows[2] = combineVectors(rows[2], rows[1], 1.0f, -skew.x);
    scale.z = length3(rows[2]);
    rows[2] = scaleToLength(rows[2], 1.0f);
    skew.y /= scale.z;
    skew.x /= scale.z;

    // A quaternion cannot hold a mirroring. Flipping all three rows together with all three scales
    // leaves their products, and the skews, unchanged but makes the basis a pure rotation.
    negated = dot3(rows[0], cross3(rows[1], rows[2])) < 0.0f;
    if (negated) {
        scale.x = -scale.x;
        scale.y = -scale.y;
        scale.z = -scale.z;
        for (float4& row : rows) {
            row = -row;
        }
    }

    rotation = quaternionFromRows(rows);
    return true;
}

DecomposedMatrix::DecomposedMatrix(const float4x4& m) {
    valid = decomposeMatrix(m, rotation, scale, skew, translation, perspective, negated);
}

float4x4 recomposeMatrix(const float4& rotation, const float4& scale, const float4& skew, const float4& translation,
                         const float4& perspective) {
    // Built from the last step backwards by multiplying on the left, so a point meets scale, skew,
    // rotation, translation and then perspective.
    float4x4 m = float4x4::identity();
    for (int r = 0; r < 4; r++) {
        m(r, 3) = perspective[r];
    }
    m = mul(translationMatrix(translation), m);
    m = mul(quaternionMatrix(rotation), m);
    // Skew terms, each applied only when present: (row, column, amount).
    const struct { int row, column; float amount; } shears[] = {{2, 1, skew.x}, {2, 0, skew.y}, {1, 0, skew.z}};
    // The order matters. With skew.z applied last, row 2 gets only skew.y of row 0; were it
    // applied before skew.x, row 2 would also gain skew.x x skew.z of row 0.
    for (const auto& shear : shears) {
        if (std::fabs(shear.amount) > 0.0f) {
            float4x4 s = float4x4::identity();
            s(shear.row, shear.column) = shear.amount;
            m = mul(s, m);
        }
    }
    return mul(scaleMatrix(scale.x, scale.y, scale.z), m);
}

DecomposedMatrix interpolateDecomposed(const DecomposedMatrix& previous, const DecomposedMatrix& current, float t,
                                       bool translation, bool rotation, bool scale, bool skew, bool perspective,
                                       bool slerp) {
    DecomposedMatrix result;
    result.translation = translation ? lerp3(previous.translation, current.translation, t) : current.translation;

    if (rotation) {
        const float4& a = previous.rotation;
        float4 b = current.rotation;
        float d = dot4(a, b);
        // q and -q are the same rotation, so negating one end picks the shorter arc. It also keeps
        // the ends from being opposite, where the blend could pass through zero length.
        if (!(d > 0.0f)) {
            b = -b;
            d = dot4(a, b);
        }
        float f = t;
        if (slerp) {
            // Rounding can push the dot product of two unit quaternions just past 1, where the
            // arccosine would give NaN; hence the clamp.
            const float theta = vectorAcosApprox(splat(std::clamp(d, -1.0f, 1.0f))).x;
            const float4 sines = vectorTrigApprox(float4{theta * t, theta * (1.0f - t), theta, 0.0f});
            // A zero sine leaves f at t instead of dividing by zero.
            if (sines.z != 0.0f) {
                f = sines.x / sines.z;
            }
        }
        const float4 q = a + (b - a) * f;
        // A straight blend of two unit quaternions is shorter than 1, and quaternionMatrix needs
        // unit length.
        result.rotation = q / length4(q);
    } else {
        result.rotation = current.rotation;
    }

    result.scale = scale ? lerp3(previous.scale, current.scale, t) : current.scale;
    result.skew = skew ? lerp3(previous.skew, current.skew, t) : current.skew;
    result.perspective = perspective ? previous.perspective + (current.perspective - previous.perspective) * t
                                     : current.perspective;
    // Any mirroring is already in the signs of the scale, and recomposeMatrix takes no such flag.
    // The valid flags of the inputs are not read, so checking them is up to the caller.
    result.negated = false;
    result.valid = true;
    return result;
}

} // namespace Prism
