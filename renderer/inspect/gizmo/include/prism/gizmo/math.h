/*
 * Defines plain value types for vectors, matrices, colours and shapes, and declares the free
 * functions that compute on them. Small accessors, compound assignment and the min, max and clamp
 * helpers are inline; the heavier arithmetic is declared here only. Rays meet shapes through the
 * intersect overloads, which report hits as parameters along the ray, and the nearest functions
 * give parameters on lines or segments when there need be no hit. Matrices are built from
 * translation, rotation and scale parts and can be read back into them. The types hold no pointers
 * and the header keeps no state.
 */
#pragma once
// The gizmo library's own small maths: vectors, column-major matrices with
// column vectors (right-handed, radians), packed colours and the ray tests
// the handles pick with. Everything is single precision.
#include <cmath>
#include <cstdint>

namespace Prism {

struct GizmoVec2 {
    float x = 0, y = 0;
    constexpr GizmoVec2() = default;
    // Explicit, so a lone float never turns into a vector by itself: v + 1.0f does not compile,
    // while v * 2.0f picks the scalar overload.
    constexpr explicit GizmoVec2(float v) : x(v), y(v) {}
    constexpr GizmoVec2(float x_, float y_) : x(x_), y(y_) {}
};

struct GizmoVec3 {
    float x = 0, y = 0, z = 0;
    constexpr GizmoVec3() = default;
    constexpr explicit GizmoVec3(float v) : x(v), y(v), z(v) {}
    constexpr GizmoVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Index order is declaration order, so x, y and z must stay adjacent and in this sequence. The
    // index is unchecked and must be 0 to 2.
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};

struct GizmoVec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr GizmoVec4() = default;
    constexpr explicit GizmoVec4(float v) : x(v), y(v), z(v), w(v) {}
    constexpr GizmoVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Use w = 1 for a point, which a matrix's translation moves, and w = 0 for a direction, which
    // it leaves alone.
    constexpr GizmoVec4(const GizmoVec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    constexpr GizmoVec3 xyz() const { return {x, y, z}; }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};

// The product of two vectors is again a vector, so use dot for the scalar product. The compound
// forms assign the result of the binary ones, which needs the complete type; the expansions must
// therefore stay below the three structs.
#define PRISM_GIZMO_VEC_OPS(V)                                                   \
    V operator+(const V& a, const V& b);                                         \
    V operator-(const V& a, const V& b);                                         \
    V operator*(const V& a, const V& b);                                         \
    V operator/(const V& a, const V& b);                                         \
    V operator*(const V& a, float s);                                            \
    V operator*(float s, const V& a);                                            \
    V operator/(const V& a, float s);                                            \
    V operator-(const V& a);                                                     \
    inline V& operator+=(V& a, const V& b) { return a = a + b; }                 \
    inline V& operator-=(V& a, const V& b) { return a = a - b; }                 \
    inline V& operator*=(V& a, float s) { return a = a * s; }                    \
    V gizmoAbs(const V& a);
PRISM_GIZMO_VEC_OPS(GizmoVec2)
PRISM_GIZMO_VEC_OPS(GizmoVec3)
PRISM_GIZMO_VEC_OPS(GizmoVec4)
#undef PRISM_GIZMO_VEC_OPS

float dot(const GizmoVec3& a, const GizmoVec3& b);
float dot(const GizmoVec4& a, const GizmoVec4& b);
GizmoVec3 cross(const GizmoVec3& a, const GizmoVec3& b);
float length(const GizmoVec3& v);
float length2(const GizmoVec3& v);
float length(const GizmoVec4& v);
// No zero check: a zero vector gives NaNs, as callers never pass one.
GizmoVec3 normalize(const GizmoVec3& v);
GizmoVec4 normalize(const GizmoVec4& v);
// Every component of a is at most b's.
bool allLessEqual(const GizmoVec3& a, const GizmoVec3& b);

inline float gizmoMin(float a, float b) { return a < b ? a : b; }
inline float gizmoMax(float a, float b) { return a > b ? a : b; }
// A call mixing int and float is ambiguous between the two overloads and does not compile; cast
// one argument.
inline int gizmoMin(int a, int b) { return a < b ? a : b; }
inline int gizmoMax(int a, int b) { return a > b ? a : b; }
// The lower bound is applied last, so it wins if lo exceeds hi. A NaN fails the comparison in
// gizmoMin and comes out as hi: with bounds 0 and 3, both 5 and NaN give 3.
inline float gizmoClamp(float v, float lo, float hi) { return gizmoMax(lo, gizmoMin(v, hi)); }
inline int gizmoClamp(int v, int lo, int hi) { return gizmoMax(lo, gizmoMin(v, hi)); }
// True for either sign of infinity and false for NaN.
inline bool gizmoIsInfinite(float v) { return std::fabs(v) >= INFINITY; }

constexpr float kGizmoEpsilon = 1.1920929e-7f; // 2^-23
constexpr float kGizmoTwoPi = 6.2831855f;
// The nearest float lies slightly above true pi, so its sine is a tiny negative number rather than
// 0. The neighbouring constants are exactly its double and its half.
constexpr float kGizmoPi = 3.1415927f;
constexpr float kGizmoHalfPi = 1.5707964f;

// Column-major: element (r, c) at c * rows + r. The value constructors take
// their arguments row by row, as they read on paper.
struct GizmoMat3 {
    // A default matrix is all zeros, not the identity.
    float m[9] = {};
    GizmoMat3() = default;
    explicit GizmoMat3(float diagonal);
    GizmoMat3(float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21,
              float a22);
    // Nine floats are read by rows but three vectors by columns, so the same numbers in the same
    // order give transposed matrices.
    GizmoMat3(const GizmoVec3& x, const GizmoVec3& y, const GizmoVec3& z); // columns
    float& at(int r, int c) { return m[c * 3 + r]; }
    float at(int r, int c) const { return m[c * 3 + r]; }
    GizmoVec3 column(int i) const { return {m[i * 3], m[i * 3 + 1], m[i * 3 + 2]}; }
    // Steps by 3 because a row is scattered across the columns: row(1) reads m[1], m[4] and m[7],
    // where m[7] is at(1, 2).
    GizmoVec3 row(int i) const { return {m[i], m[3 + i], m[6 + i]}; }
    void setColumn(int i, const GizmoVec3& v);
    void setRow(int i, const GizmoVec3& v);
};

struct GizmoMat4 {
    float m[16] = {};
    GizmoMat4() = default;
    explicit GizmoMat4(float diagonal);
    GizmoMat4(float a00, float a01, float a02, float a03, float a10, float a11, float a12, float a13,
              float a20, float a21, float a22, float a23, float a30, float a31, float a32, float a33);
    explicit GizmoMat4(const GizmoMat3& rotation); // translation 0, (3, 3) = 1
    float& at(int r, int c) { return m[c * 4 + r]; }
    float at(int r, int c) const { return m[c * 4 + r]; }
    // In an affine transform column 3 holds the translation in m[12] to m[14], and row 3 is 0, 0,
    // 0, 1.
    GizmoVec4 column(int i) const { return {m[i * 4], m[i * 4 + 1], m[i * 4 + 2], m[i * 4 + 3]}; }
    GizmoVec4 row(int i) const { return {m[i], m[4 + i], m[8 + i], m[12 + i]}; }
    void setColumn(int i, const GizmoVec4& v);
    void setRow(int i, const GizmoVec4& v);
};

GizmoMat3 upperLeft3x3(const GizmoMat4& m);
// With column vectors the right-hand factor acts first: (a * b) * v equals a * (b * v).
GizmoMat3 operator*(const GizmoMat3& a, const GizmoMat3& b);
GizmoMat4 operator*(const GizmoMat4& a, const GizmoMat4& b);
GizmoVec3 operator*(const GizmoMat3& m, const GizmoVec3& v);
GizmoVec4 operator*(const GizmoMat4& m, const GizmoVec4& v);
// There is no divide by w, so a projection needs the GizmoVec4 overload. Under a translation of
// (5, 0, 0) the point (1, 2, 3) becomes (6, 2, 3).
GizmoVec3 operator*(const GizmoMat4& m, const GizmoVec3& point); // (M (p, 1)).xyz

// A scale of 0 on one axis is enough to make this 0, the case inverseOr guards against.
float determinant(const GizmoMat4& m);
// Divides by the determinant unchecked; see inverseOr for the guarded form.
GizmoMat4 inverse(const GizmoMat4& m);
// The inverse, or `fallback` when the determinant is 0.
GizmoMat4 inverseOr(const GizmoMat4& m, const GizmoMat4& fallback);

GizmoMat4 translationMatrix(const GizmoVec3& t);
GizmoMat3 scaleMatrix(const GizmoVec3& s);
// Right-handed: a quarter turn about Z takes (1, 0, 0) to (0, 1, 0).
GizmoMat3 rotationMatrix(const GizmoVec3& unitAxis, float angle);
GizmoMat4 compose(const GizmoVec3& translation, const GizmoMat3& rotation, const GizmoVec3& scale);

GizmoVec3 getTranslation(const GizmoMat4& m);
void setTranslation(GizmoMat4& m, const GizmoVec3& t);
GizmoMat3 getRotation(const GizmoMat4& m); // columns normalised
void setRotation(GizmoMat4& m, const GizmoMat3& r); // keeps the column lengths
// Lengths carry no sign, so mirroring is lost here and stays in getRotation: a first column of
// (-2, 0, 0) reads as scale 2 and rotation column (-1, 0, 0).
GizmoVec3 getScale(const GizmoMat4& m); // four-component column lengths
GizmoVec3 getScale(const GizmoMat3& m);
void setScale(GizmoMat4& m, const GizmoVec3& s);
void setScale(GizmoMat3& m, const GizmoVec3& s);

// When the Y angle is a quarter turn either way, X and Z turn about the same axis, so many angle
// triples describe one rotation; compare matrices, not angles.
GizmoVec3 toEulerXYZ(const GizmoMat3& r);
GizmoMat3 fromEulerXYZ(const GizmoVec3& angles); // Rz * Ry * Rx
// Local Z along `direction`, local Y as close to `up` as possible.
GizmoMat4 basis(const GizmoVec3& direction, const GizmoVec3& up);
GizmoMat4 lookFrom(const GizmoVec3& position, const GizmoVec3& target, const GizmoVec3& up);

// Red in the top byte, alpha in the low byte.
struct GizmoColor {
    uint32_t value = 0;
    constexpr GizmoColor() = default;
    // Implicit both ways, so packed integers and colours mix freely. In 0xFFD700FF byte 3 is red
    // 0xFF, byte 2 green 0xD7, byte 1 blue 0 and byte 0 alpha 0xFF, counted from the low end of
    // the number.
    constexpr GizmoColor(uint32_t v) : value(v) {}
    GizmoColor(float r, float g, float b, float a);
    explicit GizmoColor(const GizmoVec4& rgba);
    GizmoColor(const GizmoVec3& rgb, float a);
    constexpr operator uint32_t() const { return value; }
    GizmoVec4 toVec4() const;
    // Byte 0 is alpha, 3 is red.
    float channel(int byteIndex) const;
    void setChannel(int byteIndex, float v);
    void setAlpha(float a) { setChannel(0, a); }
};

// A parameter t names the point origin + t * direction, so it is a distance only when direction
// has unit length.
struct GizmoRay {
    GizmoVec3 origin, direction;
};
using GizmoLine = GizmoRay;
struct GizmoSegment {
    GizmoVec3 start, end;
};
struct GizmoSphere {
    GizmoVec3 centre;
    float radius = 0;
};
struct GizmoPlane {
    GizmoVec3 normal;
    float offset = 0;
    GizmoPlane() = default;
    GizmoPlane(const GizmoVec3& n, float d) : normal(n), offset(d) {}
    // Points p on the plane satisfy dot(normal, p) = offset: normal (0, 1, 0) through (3, 2, 5)
    // gives offset 2. The normal is stored as given, not normalised.
    GizmoPlane(const GizmoVec3& n, const GizmoVec3& point) : normal(n), offset(dot(n, point)) {}
};
struct GizmoCapsule {
    GizmoVec3 start, end;
    float radius = 0;
};

float distance(const GizmoPlane& p, const GizmoVec3& point);
bool pointsAgainst(const GizmoRay& r, const GizmoVec3& v);
// Reports t >= 0; t is always written.
bool intersect(const GizmoRay& r, const GizmoPlane& p, float& t);
bool intersect(const GizmoRay& r, const GizmoSphere& s, float& t0, float& t1);
bool intersect(const GizmoRay& r, const GizmoSphere& s);
bool intersect(const GizmoRay& r, const GizmoCapsule& c);
// Only the return value tells anything; the parameters cannot serve as a hit depth.
bool intersect(const GizmoRay& r, const GizmoCapsule& c, float& t0, float& t1); // both always 0
// Ray parameter clamped at 0, line parameter free.
void nearestRayLine(const GizmoRay& r, const GizmoLine& l, float& tRay, float& tLine);
// Neither parameter is clamped, so both may be negative. Parallel lines have no unique nearest
// pair.
void nearestLines(const GizmoLine& a, const GizmoLine& b, float& ta, float& tb);
// The segment's nearest point and the ray parameter.
GizmoVec3 nearestRaySegment(const GizmoRay& r, const GizmoSegment& s, float& tRay);

float snap(float v, float step);
GizmoVec3 snap(const GizmoVec3& v, float step);
// Snapping each component alone can leave the plane: with step 1, no whole-number point lies on x
// + y = 0.8. Hence the normal is passed too.
GizmoVec3 snapInPlane(const GizmoVec3& p, const GizmoVec3& planeNormal, float step);
float linearRamp(float x, float start, float end);

} // namespace Prism
