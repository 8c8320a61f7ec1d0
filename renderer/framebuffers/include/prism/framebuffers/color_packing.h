#pragma once
// Conversions between float colours (r, g, b, a in [0, 1]) and the console's
// packed colours, and the decompression of its 16-bit depth samples.
//   RGBA8:    R bits 24-31, G 16-23, B 8-15, A 0-7
//   RGBA5551: R bits 11-15, G 6-10, B 1-5, A bit 0
#include <cmath>
#include <cstdint>

#include "prism/vectors.h"

namespace Prism {

// Per lane: max(min(v, hi), lo). A NaN lane becomes hi, as the vector
// instructions' minimum gives its second operand for a NaN.
inline float4 clampVector(const float4& v, const float4& lo, const float4& hi) {
    float4 r;
    for (int i = 0; i < 4; i++) {
        const float upper = v[i] < hi[i] ? v[i] : hi[i];
        r[i] = upper > lo[i] ? upper : lo[i];
    }
    return r;
}

// Per lane, to the nearest integer with exact halves toward zero (0.5 -> 0,
// 1.5 -> 1, -0.5 -> 0): the fraction is doubled by a factor just below 2
// and truncated, so only fractions above one half reach 1.
inline float4 nearestInteger(const float4& v) {
    constexpr float justBelowTwo = 1.99999988f; // 0x3FFFFFFF
    float4 r;
    for (int i = 0; i < 4; i++) {
        const float t = std::trunc(v[i]);
        r[i] = t + std::trunc((v[i] - t) * justBelowTwo);
    }
    return r;
}

namespace detail {
inline float4 toBytes(const float4& color) {
    return nearestInteger(clampVector(color * 255.0f, splat(0.0f), splat(255.0f)));
}
} // namespace detail

inline uint32_t packColorRGBA8(const float4& color) {
    const float4 c = detail::toBytes(color);
    return uint32_t(c.x) << 24 | uint32_t(c.y) << 16 | uint32_t(c.z) << 8 | uint32_t(c.w);
}

inline uint16_t packColorRGBA5551(const float4& color) {
    const float4 c = detail::toBytes(color);
    return uint16_t((uint32_t(c.x) >> 3) << 11 | (uint32_t(c.y) >> 3) << 6 | (uint32_t(c.z) >> 3) << 1 | (c.w != 0.0f ? 1 : 0));
}

inline float4 unpackRGBA8(uint32_t color) {
    return {float(color >> 24) / 255.0f, float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
            float(color & 0xFF) / 255.0f};
}

inline float4 unpackRGBA5551(uint16_t color) {
    const auto channel = [color](int shift) {
        const uint32_t c5 = (color >> shift) & 0x1F;
        return float((c5 << 3) | (c5 >> 2)) / 255.0f;
    };
    return {channel(11), channel(6), channel(1), (color & 1) != 0 ? 1.0f : 0.0f};
}

// The colour a fill writes into an image of pixel size `siz`: a 32-bit
// pixel is the whole word, a 16-bit one its low half.
inline float4 fillColorValue(uint32_t fillColor, uint32_t siz) {
    return siz == 3 ? unpackRGBA8(fillColor) : unpackRGBA5551(uint16_t(fillColor));
}

// The console's compressed depth (3-bit exponent in bits 13-15, 11-bit
// mantissa in bits 2-12) as an 18-bit depth mapped to [0, 1].
inline float decodeN64Depth(uint16_t sample) {
    const uint32_t exponent = sample >> 13;
    const uint32_t mantissa = (sample >> 2) & 0x7FF;
    const uint32_t shift = sample < 0xC000 ? exponent : 6;
    const uint32_t value = (mantissa << (6 - shift)) + 0x40000 - (0x40000u >> exponent);
    return float(value) / 262143.0f;
}

} // namespace Prism
