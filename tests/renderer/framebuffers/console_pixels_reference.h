#pragma once
// The console's 16-bit colour and compressed depth words, written from
// their rules for the tests to compare GPU conversions with.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace prismtest {

using Bytes4 = std::array<uint8_t, 4>;

inline uint8_t widen5(uint32_t field) { return uint8_t((field << 3) | (field >> 2)); }

inline Bytes4 colorOfRGBA16(uint16_t w) {
    return {widen5((w >> 11) & 31), widen5((w >> 6) & 31), widen5((w >> 1) & 31), uint8_t(w & 1 ? 255 : 0)};
}

// Without dither; the alpha bit is bit 2 of the 8-bit coverage.
inline uint16_t rgba16OfColor(const Bytes4& c) {
    return uint16_t((c[0] >> 3) << 11 | (c[1] >> 3) << 6 | (c[2] >> 3) << 1 | ((c[3] & 7) >> 2));
}

inline float depthOfWord(uint16_t w) {
    const uint32_t e = (w & 0xE000u) >> 13, m = (w & 0x1FFCu) >> 2;
    return float((m << (6 - std::min(6u, e))) + (0x40000u - (0x40000u >> e))) / 262143.0f;
}

inline uint16_t wordOfDepth(float d) {
    const uint32_t v = uint32_t(std::nearbyint(std::clamp(d, 0.0f, 1.0f) * 262143.0f));
    uint32_t e = 0;
    while (e < 7 && (v & (0x20000u >> e))) e++;
    return uint16_t((e << 13) | (((v >> (6 - std::min(6u, e))) << 2) & 0x1FFC));
}

} // namespace prismtest
