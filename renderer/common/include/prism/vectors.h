#pragma once
// The renderer's small float vectors and matrices. Matrices are used with row
// vectors: a point transforms as p x M, and A x B applies A first. Every row
// is 16-byte aligned so rows can be handed to the GPU as they are.
#include <cmath>
#include <cstdint>

namespace Prism {

struct float2 {
    float x = 0.0f, y = 0.0f;

    friend bool operator==(const float2&, const float2&) = default;
};

struct uint2 {
    uint32_t x = 0, y = 0;

    friend bool operator==(const uint2&, const uint2&) = default;
};

struct float3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    friend bool operator==(const float3&, const float3&) = default;
};

struct alignas(16) float4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    friend bool operator==(const float4&, const float4&) = default;
};

inline float4 splat(float v) { return {v, v, v, v}; }
inline float4 operator+(const float4& a, const float4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float4 operator-(const float4& a, const float4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline float4 operator-(const float4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline float4 operator*(const float4& a, const float4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
inline float4 operator*(const float4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline float4 operator/(const float4& a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
inline float dot3(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float dot4(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float length3(const float4& a) { return std::sqrt(dot3(a, a)); }
inline float length4(const float4& a) { return std::sqrt(dot4(a, a)); }
// Cross product of x, y, z; w is 0.
inline float4 cross3(const float4& a, const float4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// Three rows of four floats; the fourth lane carries no meaning.
struct alignas(16) float3x3 {
    float4 rows[3];

    float& operator()(int r, int c) { return rows[r][c]; }
    float operator()(int r, int c) const { return rows[r][c]; }
};

struct alignas(16) float4x4 {
    float4 rows[4];

    static float4x4 identity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }
    float4& operator[](int r) { return rows[r]; }
    const float4& operator[](int r) const { return rows[r]; }
    float& operator()(int r, int c) { return rows[r][c]; }
    float operator()(int r, int c) const { return rows[r][c]; }
    friend bool operator==(const float4x4&, const float4x4&) = default;
};

// Row vector times matrix.
inline float4 mul(const float4& v, const float4x4& m) {
    return m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3] * v.w;
}

// A x B: row i of the product is row i of A transformed by B.
inline float4x4 mul(const float4x4& a, const float4x4& b) {
    return {{mul(a[0], b), mul(a[1], b), mul(a[2], b), mul(a[3], b)}};
}

} // namespace Prism
