/*
 * Vector, matrix, colour and ray arithmetic for recording, culling and handles. Matrices are
 * column-major and act on column vectors, so in a product the right-hand factor applies first.
 * Most functions trust their input: directions, axes and plane normals are expected at unit
 * length, and a zero vector or singular matrix yields infinities or NaN unless a function has its
 * own fallback. The handles build on the nearest-point functions for picking and on the snapping
 * functions for their output.
 */
#include "prism/gizmo/math.h"

#include <algorithm>

namespace Prism {

namespace {

// Lets zip and map treat a vector as a run of floats starting at x, so a vector type may hold
// nothing but its float components.
template <class V> constexpr int components() { return sizeof(V) / sizeof(float); }

template <class V, class F> V zip(const V& a, const V& b, F f) {
    V r;
    for (int i = 0; i < components<V>(); ++i) (&r.x)[i] = f((&a.x)[i], (&b.x)[i]);
    return r;
}

template <class V, class F> V map(const V& a, F f) {
    V r;
    for (int i = 0; i < components<V>(); ++i) (&r.x)[i] = f((&a.x)[i]);
    return r;
}

// Rounds down, not to the nearest step: with step 0.25, 0.3 becomes 0.25 and -0.3 becomes -0.5. A
// step of zero has to be filtered out by the caller.
float floorSnap(float v, float step) { return std::floor(v / step) * step; }

} // namespace

// Gives the three vector types the same operators. Multiplying or dividing two vectors works
// component by component; it is not a dot product.
#define PRISM_GIZMO_VEC_OPS(V)                                                                    \
    V operator+(const V& a, const V& b) { return zip(a, b, [](float x, float y) { return x + y; }); } \
    V operator-(const V& a, const V& b) { return zip(a, b, [](float x, float y) { return x - y; }); } \
    V operator*(const V& a, const V& b) { return zip(a, b, [](float x, float y) { return x * y; }); } \
    V operator/(const V& a, const V& b) { return zip(a, b, [](float x, float y) { return x / y; }); } \
    V operator*(const V& a, float s) { return map(a, [s](float x) { return x * s; }); }            \
    V operator*(float s, const V& a) { return a * s; }                                              \
    V operator/(const V& a, float s) { return map(a, [s](float x) { return x / s; }); }            \
    V operator-(const V& a) { return map(a, [](float x) { return -x; }); }                          \
    V gizmoAbs(const V& a) { return map(a, [](float x) { return std::fabs(x); }); }
PRISM_GIZMO_VEC_OPS(GizmoVec2)
PRISM_GIZMO_VEC_OPS(GizmoVec3)
PRISM_GIZMO_VEC_OPS(GizmoVec4)
#undef PRISM_GIZMO_VEC_OPS

float dot(const GizmoVec3& a, const GizmoVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float dot(const GizmoVec4& a, const GizmoVec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
GizmoVec3 cross(const GizmoVec3& a, const GizmoVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(const GizmoVec3& v) { return std::sqrt(dot(v, v)); }
float length2(const GizmoVec3& v) { return dot(v, v); }
float length(const GizmoVec4& v) { return std::sqrt(dot(v, v)); }
// A zero vector divides 0 by 0 and returns NaN components.
GizmoVec3 normalize(const GizmoVec3& v) { return v / length(v); }
GizmoVec4 normalize(const GizmoVec4& v) { return v / length(v); }
bool allLessEqual(const GizmoVec3& a, const GizmoVec3& b) { return a.x <= b.x && a.y <= b.y && a.z <= b.z; }

// ---- matrices ----

GizmoMat3::GizmoMat3(float d) { m[0] = m[4] = m[8] = d; }
// Arguments come row by row as a matrix is written on paper, while storage runs by column, so the
// initialiser transposes: a01 lands in m[3].
GizmoMat3::GizmoMat3(float a00, float a01, float a02, float a10, float a11, float a12, float a20,
                     float a21, float a22)
    : m{a00, a10, a20, a01, a11, a21, a02, a12, a22} {}
GizmoMat3::GizmoMat3(const GizmoVec3& x, const GizmoVec3& y, const GizmoVec3& z) {
    setColumn(0, x);
    setColumn(1, y);
    setColumn(2, z);
}
void GizmoMat3::setColumn(int i, const GizmoVec3& v) {
    for (int r = 0; r < 3; ++r) at(r, i) = v[r];
}
void GizmoMat3::setRow(int i, const GizmoVec3& v) {
    for (int c = 0; c < 3; ++c) at(i, c) = v[c];
}

GizmoMat4::GizmoMat4(float d) { m[0] = m[5] = m[10] = m[15] = d; }
GizmoMat4::GizmoMat4(float a00, float a01, float a02, float a03, float a10, float a11, float a12,
                     float a13, float a20, float a21, float a22, float a23, float a30, float a31,
                     float a32, float a33)
    : m{a00, a10, a20, a30, a01, a11, a21, a31, a02, a12, a22, a32, a03, a13, a23, a33} {}
// Extends with zero translation and a corner of 1, so points are transformed exactly as by the 3x3
// matrix.
GizmoMat4::GizmoMat4(const GizmoMat3& r) {
    for (int c = 0; c < 3; ++c) setColumn(c, {r.column(c), 0});
    m[15] = 1;
}
void GizmoMat4::setColumn(int i, const GizmoVec4& v) {
    for (int r = 0; r < 4; ++r) at(r, i) = v[r];
}
void GizmoMat4::setRow(int i, const GizmoVec4& v) {
    for (int c = 0; c < 4; ++c) at(i, c) = v[c];
}

GizmoMat3 upperLeft3x3(const GizmoMat4& m) {
    return GizmoMat3(m.column(0).xyz(), m.column(1).xyz(), m.column(2).xyz());
}

namespace {
// The result is built in a local, so it may be assigned back to one of the operands, as
// multiplyMatrix does.
template <class M, int N> M product(const M& a, const M& b) {
    M r;
    for (int c = 0; c < N; ++c)
        for (int row = 0; row < N; ++row) {
            float s = 0;
            for (int k = 0; k < N; ++k) s += a.at(row, k) * b.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}
} // namespace

GizmoMat3 operator*(const GizmoMat3& a, const GizmoMat3& b) { return product<GizmoMat3, 3>(a, b); }
GizmoMat4 operator*(const GizmoMat4& a, const GizmoMat4& b) { return product<GizmoMat4, 4>(a, b); }
GizmoVec3 operator*(const GizmoMat3& m, const GizmoVec3& v) {
    return m.column(0) * v.x + m.column(1) * v.y + m.column(2) * v.z;
}
GizmoVec4 operator*(const GizmoMat4& m, const GizmoVec4& v) {
    return m.column(0) * v.x + m.column(1) * v.y + m.column(2) * v.z + m.column(3) * v.w;
}
// Treats p as a point with w = 1, so translation applies. The resulting w is dropped without a
// divide, which suits affine matrices but not projections.
GizmoVec3 operator*(const GizmoMat4& m, const GizmoVec3& p) { return (m * GizmoVec4(p, 1)).xyz(); }

namespace {
// The 2x2 sub-determinants of rows (0,1) and (2,3), by column pair, shared by
// the determinant and the cofactor inverse.
struct Minors {
    // The indices 0 to 5 stand for the column pairs 01, 02, 03, 12, 13 and 23, in rows 0 and 1 for
    // s and rows 2 and 3 for c.
    float s[6], c[6];
    explicit Minors(const GizmoMat4& m) {
        auto e = [&](int r, int col) { return m.at(r, col); };
        s[0] = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
        s[1] = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
        s[2] = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
        s[3] = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
        s[4] = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
        s[5] = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
        c[5] = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
        c[4] = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
        c[3] = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
        c[2] = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
        c[1] = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
        c[0] = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    }
    float determinant() const {
        // Laplace expansion over the two row pairs: each s[i] meets c[5 - i], the minor of the two
        // columns it does not use.
        return s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0];
    }
};
} // namespace

float determinant(const GizmoMat4& m) { return Minors(m).determinant(); }

// Does not check for a zero determinant; inverseOr does.
GizmoMat4 inverse(const GizmoMat4& m) {
    const Minors k(m);
    // Each cofactor divided by the determinant.
    const float det = k.determinant();
    auto e = [&](int r, int col) { return m.at(r, col); };
    const float* s = k.s, *c = k.c;
    GizmoMat4 r;
    // The first two result columns take their minors from c, the last two from s. For a scale by
    // 2, det is 8, c[5] is 2 and this entry is 2 * 2 / 8 = 0.5.
    r.at(0, 0) = (e(1, 1) * c[5] - e(1, 2) * c[4] + e(1, 3) * c[3]) / det;
    r.at(0, 1) = (-e(0, 1) * c[5] + e(0, 2) * c[4] - e(0, 3) * c[3]) / det;
    r.at(0, 2) = (e(3, 1) * s[5] - e(3, 2) * s[4] + e(3, 3) * s[3]) / det;
    r.at(0, 3) = (-e(2, 1) * s[5] + e(2, 2) * s[4] - e(2, 3) * s[3]) / det;
    r.at(1, 0) = (-e(1, 0) * c[5] + e(1, 2) * c[2] - e(1, 3) * c[1]) / det;
    r.at(1, 1) = (e(0, 0) * c[5] - e(0, 2) * c[2] + e(0, 3) * c[1]) / det;
    r.at(1, 2) = (-e(3, 0) * s[5] + e(3, 2) * s[2] - e(3, 3) * s[1]) / det;
    r.at(1, 3) = (e(2, 0) * s[5] - e(2, 2) * s[2] + e(2, 3) * s[1]) / det;
    r.at(2, 0) = (e(1, 0) * c[4] - e(1, 1) * c[2] + e(1, 3) * c[0]) / det;
    r.at(2, 1) = (-e(0, 0) * c[4] + e(0, 1) * c[2] - e(0, 3) * c[0]) / det;
    r.at(2, 2) = (e(3, 0) * s[4] - e(3, 1) * s[2] + e(3, 3) * s[0]) / det;
    r.at(2, 3) = (-e(2, 0) * s[4] + e(2, 1) * s[2] - e(2, 3) * s[0]) / det;
    r.at(3, 0) = (-e(1, 0) * c[3] + e(1, 1) * c[1] - e(1, 2) * c[0]) / det;
    r.at(3, 1) = (e(0, 0) * c[3] - e(0, 1) * c[1] + e(0, 2) * c[0]) / det;
    r.at(3, 2) = (-e(3, 0) * s[3] + e(3, 1) * s[1] - e(3, 2) * s[0]) / det;
    r.at(3, 3) = (e(2, 0) * s[3] - e(2, 1) * s[1] + e(2, 2) * s[0]) / det;
    return r;
}

GizmoMat4 inverseOr(const GizmoMat4& m, const GizmoMat4& fallback) {
    // Tests for exactly zero, so a nearly singular matrix is still inverted and can give very
    // large values.
    return determinant(m) == 0.0f ? fallback : inverse(m);
}

GizmoMat4 translationMatrix(const GizmoVec3& t) {
    GizmoMat4 r(1.0f);
    r.setColumn(3, {t, 1});
    return r;
}

GizmoMat3 scaleMatrix(const GizmoVec3& s) {
    // The diagonal alone is written below, so this relies on a default matrix starting at zero.
    GizmoMat3 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
}

// Rotation about a unit axis by an angle in radians, right-handed: a quarter turn about z takes x
// to y.
GizmoMat3 rotationMatrix(const GizmoVec3& a, float angle) {
    const float c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    return GizmoMat3(c + k * a.x * a.x, k * a.x * a.y - s * a.z, k * a.x * a.z + s * a.y,
                     k * a.y * a.x + s * a.z, c + k * a.y * a.y, k * a.y * a.z - s * a.x,
                     k * a.z * a.x - s * a.y, k * a.z * a.y + s * a.x, c + k * a.z * a.z);
}

// Scales first, then rotates, then translates: multiplying column i by s[i] equals r times a scale
// matrix.
GizmoMat4 compose(const GizmoVec3& t, const GizmoMat3& r, const GizmoVec3& s) {
    GizmoMat4 m;
    for (int i = 0; i < 3; ++i) m.setColumn(i, {r.column(i) * s[i], 0});
    m.setColumn(3, {t, 1});
    return m;
}

GizmoVec3 getTranslation(const GizmoMat4& m) { return m.column(3).xyz(); }
void setTranslation(GizmoMat4& m, const GizmoVec3& t) { m.setColumn(3, {t, m.at(3, 3)}); }

// Dividing each column by its length removes scale. A mirrored matrix stays mirrored, and a column
// of zero length gives NaN.
GizmoMat3 getRotation(const GizmoMat4& m) {
    return GizmoMat3(normalize(m.column(0).xyz()), normalize(m.column(1).xyz()), normalize(m.column(2).xyz()));
}

void setRotation(GizmoMat4& m, const GizmoMat3& r) {
    // Read before the columns holding it are overwritten.
    const GizmoVec3 s = getScale(m);
    for (int i = 0; i < 3; ++i) m.setColumn(i, {r.column(i) * s[i], 0});
}

// Column lengths are not negative, so a mirroring scale comes back without its sign. The fourth
// component is included and adds nothing for an affine matrix.
GizmoVec3 getScale(const GizmoMat4& m) {
    return {length(m.column(0)), length(m.column(1)), length(m.column(2))};
}
GizmoVec3 getScale(const GizmoMat3& m) {
    return {length(m.column(0)), length(m.column(1)), length(m.column(2))};
}
void setScale(GizmoMat4& m, const GizmoVec3& s) {
    const GizmoVec3 old = getScale(m);
    // Stretches by the ratio of new to old scale, for example 1.5 to go from 2 to 3, which leaves
    // the direction alone. An old scale of zero cannot be recovered this way.
    for (int i = 0; i < 3; ++i) m.setColumn(i, m.column(i) * (s[i] / old[i]));
}
void setScale(GizmoMat3& m, const GizmoVec3& s) {
    const GizmoVec3 old = getScale(m);
    for (int i = 0; i < 3; ++i) m.setColumn(i, m.column(i) * (s[i] / old[i]));
}

// Inverse of fromEulerXYZ, where the entry at row 2, column 0 equals -sin(y).
GizmoVec3 toEulerXYZ(const GizmoMat3& r) {
    const float r20 = r.at(2, 0);
    if (std::fabs(r20) < 1.0f) {
        const float y = -std::asin(r20);
        const float k = 1.0f / std::cos(y);
        return {std::atan2(r.at(2, 1) * k, r.at(2, 2) * k), y, std::atan2(r.at(1, 0) * k, r.at(0, 0) * k)};
    }
    // At y = plus or minus 90 degrees the x and z turns share one axis and cannot be told apart,
    // so z is set to 0 and x takes the whole turn.
    if (r20 >= 1.0f) return {std::atan2(-r.at(0, 1), -r.at(0, 2)), -kGizmoHalfPi, 0};
    return {std::atan2(r.at(0, 1), r.at(0, 2)), kGizmoHalfPi, 0};
}

GizmoMat3 fromEulerXYZ(const GizmoVec3& a) {
    // The rightmost factor acts first: x, then y, then z.
    return rotationMatrix({0, 0, 1}, a.z) * rotationMatrix({0, 1, 0}, a.y) * rotationMatrix({1, 0, 0}, a.x);
}

// Builds right-handed axes with z along the unit vector d and y as close to up as possible.
GizmoMat4 basis(const GizmoVec3& d, const GizmoVec3& up) {
    GizmoVec3 u = up - d * dot(up, d);
    // An up vector parallel to d leaves nothing after the projection, so other axes are tried.
    // With d and up both (0, 1, 0), u is zero and (1, 0, 0) takes over; if d lies along x as well
    // as up, (0, 0, 1) is used.
    for (const GizmoVec3& fallback : {GizmoVec3(1, 0, 0), GizmoVec3(0, 0, 1)}) {
        if (length(u) >= kGizmoEpsilon) break;
        u = fallback - d * dot(fallback, d);
    }
    u = u / length(u);
    GizmoMat4 m(1.0f);
    m.setColumn(0, {cross(u, d), 0});
    m.setColumn(1, {u, 0});
    m.setColumn(2, {d, 0});
    return m;
}

// Places the local origin at position with z toward target. The two points must differ, or the
// direction cannot be normalised.
GizmoMat4 lookFrom(const GizmoVec3& position, const GizmoVec3& target, const GizmoVec3& up) {
    GizmoMat4 m = basis(normalize(target - position), up);
    m.setColumn(3, {position, 1});
    return m;
}

// ---- colours ----

namespace {
// Truncates, so 0.5 becomes 127. Values outside 0 to 1 wrap through the mask and are not clamped.
uint32_t channelByte(float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFF; }
} // namespace

// Red goes in the top byte and alpha in the lowest, where gizmoFade expects it: opaque red is
// 0xFF0000FF.
GizmoColor::GizmoColor(float r, float g, float b, float a)
    : value(channelByte(r) << 24 | channelByte(g) << 16 | channelByte(b) << 8 | channelByte(a)) {}
GizmoColor::GizmoColor(const GizmoVec4& c) : GizmoColor(c.x, c.y, c.z, c.w) {}
GizmoColor::GizmoColor(const GizmoVec3& c, float a) : GizmoColor(c.x, c.y, c.z, a) {}

GizmoVec4 GizmoColor::toVec4() const { return {channel(3), channel(2), channel(1), channel(0)}; }
// Channels count from the low byte, so 0 is alpha and 3 is red.
float GizmoColor::channel(int i) const { return static_cast<float>((value >> (8 * i)) & 0xFF) / 255.0f; }
void GizmoColor::setChannel(int i, float v) {
    // The old byte is cleared first, as or-ing alone would mix the two values.
    value = (value & ~(0xFFu << (8 * i))) | channelByte(v) << (8 * i);
}

// ---- geometry ----

float distance(const GizmoPlane& p, const GizmoVec3& point) { return dot(p.normal, point) - p.offset; }
bool pointsAgainst(const GizmoRay& r, const GizmoVec3& v) { return dot(r.direction, v) <= 0.0f; }

// For a unit normal, normal * offset is a point on the plane. Normal z, offset 2 and a ray from
// the origin along z give t = 2. t is written even when the result is false, and is then negative
// for a plane behind the ray, so check the result before relying on it.
bool intersect(const GizmoRay& r, const GizmoPlane& p, float& t) {
    t = dot(p.normal * p.offset - r.origin, p.normal) / dot(p.normal, r.direction);
    return t >= 0.0f;
}

bool intersect(const GizmoRay& r, const GizmoSphere& s, float& t0, float& t1) {
    const GizmoVec3 v = s.centre - r.origin;
    const float b = dot(v, r.direction);
    if (b < 0.0f) return false;
    // Squared distance from the centre to the ray's line, by Pythagoras, for a unit direction. A
    // centre 5 ahead with radius 1 has b = 5, q = 0 and h = 1, so the hits are at 4 and 6.
    const float q = length2(v) - b * b;
    const float rr = s.radius * s.radius;
    if (q > rr) return false;
    const float h = std::sqrt(rr - q);
    // A ray starting inside the sphere enters at 0, not behind its origin.
    t0 = gizmoMax(0.0f, b - h);
    t1 = b + h;
    return true;
}

bool intersect(const GizmoRay& r, const GizmoSphere& s) {
    const GizmoVec3 v = s.centre - r.origin;
    const float c = dot(v, r.direction);
    const float rr = s.radius * s.radius;
    const float vv = length2(v);
    // A centre behind the ray rules out a hit only if the origin lies outside the sphere.
    if (c < 0.0f && rr < vv) return false;
    return rr >= vv - c * c;
}

bool intersect(const GizmoRay& r, const GizmoCapsule& c) {
    float t = 0;
    const GizmoVec3 onSegment = nearestRaySegment(r, {c.start, c.end}, t);
    // Compares squares to avoid a root. The test is strict, so a ray that just touches the surface
    // misses.
    return length2(r.origin + r.direction * t - onSegment) < c.radius * c.radius;
}

bool intersect(const GizmoRay& r, const GizmoCapsule& c, float& t0, float& t1) {
    t0 = t1 = 0;
    return intersect(r, c);
}

// Parameters of the closest points of two lines with unit directions. For the x axis and a line
// through (2, 3, 1) along y, the results are ta = 2 and tb = -3, the points (2, 0, 0) and (2, 0,
// 1).
void nearestLines(const GizmoLine& a, const GizmoLine& b, float& ta, float& tb) {
    const GizmoVec3 w = a.origin - b.origin;
    const float k = dot(a.direction, b.direction);
    const float g = 1.0f - k * k;
    const float bw = dot(b.direction, w);
    // g is the squared sine of the angle between the lines. Near zero they are parallel and the
    // divisions below would blow up, so the origin of a is projected onto b.
    if (g < kGizmoEpsilon) {
        ta = 0;
        tb = bw;
        return;
    }
    const float h = dot(a.direction, w);
    ta = (bw * k - h) / g;
    tb = (bw - h * k) / g;
}

void nearestRayLine(const GizmoRay& r, const GizmoLine& l, float& tRay, float& tLine) {
    nearestLines(r, l, tRay, tLine);
    // Only the ray parameter is clamped; tLine keeps its value for the full line.
    tRay = gizmoMax(tRay, 0.0f);
}

GizmoVec3 nearestRaySegment(const GizmoRay& r, const GizmoSegment& s, float& tRay) {
    // Closest points of the ray (o + d t, t >= 0) and the segment (p + e u,
    // u in [0, 1]); d is unit length.
    const GizmoVec3 e = s.end - s.start;
    const GizmoVec3 w = r.origin - s.start;
    const float ee = length2(e), de = dot(r.direction, e), dw = dot(r.direction, w), ew = dot(e, w);
    const float denom = ee - de * de; // ee * (1 - cos^2) for a unit ray direction
    // A segment parallel to the ray, or of zero length, starts from u = 0 and is settled by the
    // steps that follow.
    float u = denom < kGizmoEpsilon ? 0.0f : gizmoClamp((ew - de * dw) / denom, 0.0f, 1.0f);
    // Best ray parameter for that segment point, then the segment point for it.
    float t = gizmoMax(0.0f, dot(s.start + e * u - r.origin, r.direction));
    // Clamping t to 0 can leave the first u out of date. For a ray from (0, 0) along x and a
    // segment from (-2, -1) to (0, 1), u is first 0.5, t becomes 0, and u then moves to 0.75,
    // which is nearer. The guard avoids dividing by a zero-length segment.
    if (ee > 0.0f) u = gizmoClamp(dot(r.origin + r.direction * t - s.start, e) / ee, 0.0f, 1.0f);
    tRay = gizmoMax(0.0f, dot(s.start + e * u - r.origin, r.direction));
    return s.start + e * u;
}

// A step of zero or less turns snapping off.
float snap(float v, float step) { return step > 0.0f ? floorSnap(v, step) : v; }
GizmoVec3 snap(const GizmoVec3& v, float step) { return {snap(v.x, step), snap(v.y, step), snap(v.z, step)}; }

// Snaps within the plane through p with unit normal n and keeps the part along n. Lengths are
// snapped, so both in-plane parts round toward zero: -0.7 with step 0.5 becomes -0.5, where snap
// would give -1.
GizmoVec3 snapInPlane(const GizmoVec3& p, const GizmoVec3& n, float step) {
    const GizmoMat4 b = basis(n, {0, 1, 0});
    const GizmoVec3 x = b.column(0).xyz(), y = b.column(1).xyz();
    const GizmoVec3 a = x * dot(p, x), c = y * dot(p, y);
    const GizmoVec3 rest = p - a - c;
    const float la = length(a), lc = length(c);
    // A part of almost no length has no direction to divide out, so p is returned as it came.
    if (step <= 0.0f || la < 1e-7f || lc < 1e-7f) return p;
    return rest + a / la * floorSnap(la, step) + c / lc * floorSnap(lc, step);
}

// Maps start to 0 and end to 1, clamped: x = 3 between 2 and 4 gives 1.5 - 1 = 0.5. A start above
// end gives a falling ramp; the two must not be equal.
float linearRamp(float x, float start, float end) {
    const float span = end - start;
    return gizmoClamp(x / span - start / span, 0.0f, 1.0f);
}

} // namespace Prism
