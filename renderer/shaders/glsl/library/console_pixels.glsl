// Console pixel formats: byte order, 16-bit colour, compressed depth and the
// RDP's colour dither.
#ifndef PRISM_CONSOLE_PIXELS_GLSL
#define PRISM_CONSOLE_PIXELS_GLSL

const uint SizBits4 = 0u;
const uint SizBits8 = 1u;
const uint SizBits16 = 2u;
const uint SizBits32 = 3u;
const uint FmtRGBA = 0u;
const uint FmtCI = 2u;
const uint FmtIA = 3u;
const uint FmtI = 4u;
const uint FmtDepth = 5u;

// Console words are big-endian; a formatted view reads them little-endian.
uint swapBySiz(uint v, uint siz) {
    if (siz == SizBits4 || siz == SizBits8) return v;
    if (siz == SizBits16) return ((v << 8) & 0xFF00u) | ((v >> 8) & 0xFFu);
    if (siz == SizBits32) return (v << 24) | ((v << 8) & 0xFF0000u) | ((v >> 8) & 0xFF00u) | (v >> 24);
    return 0u;
}

uint expand5(uint c) { return (c << 3) | (c >> 2); }

vec4 decodeRGBA16(uint v) {
    uvec3 c = uvec3(expand5((v >> 11) & 31u), expand5((v >> 6) & 31u), expand5((v >> 1) & 31u));
    return vec4(vec3(c) / 255.0, float(v & 1u));
}

float decodeDepth(uint w) {
    uint e = (w & 0xE000u) >> 13;
    uint m = (w & 0x1FFCu) >> 2;
    return float((m << (6u - min(6u, e))) + (0x40000u - (0x40000u >> e))) / 262143.0;
}

// The 16-bit word of a depth value, its two slope bits 0.
uint encodeDepth(float d) {
    uint v = uint(roundEven(clamp(d, 0.0, 1.0) * 262143.0));
    // Leading one bits of the 18-bit value, at most 7.
    uint e = uint(min(7, 17 - findMSB(~v & 0x3FFFFu)));
    return (e << 13) | (((v >> (6u - min(6u, e))) << 2) & 0x1FFCu);
}

uint channel8(float c) { return uint(roundEven(clamp(c * 255.0, 0.0, 255.0))); }

// The alpha bit of a 16-bit colour: bit 2 of the coverage value.
uint coverageBit(float a, bool highPrecision) {
    float range = highPrecision ? 65535.0 : 255.0;
    return (uint(roundEven(a * range)) & 7u) >> 2;
}

uint encodeRGBA16(vec4 c, uint dither, bool highPrecision) {
    uint r = min(channel8(c.r) + dither, 255u) >> 3;
    uint g = min(channel8(c.g) + dither, 255u) >> 3;
    uint b = min(channel8(c.b) + dither, 255u) >> 3;
    return (r << 11) | (g << 6) | (b << 1) | coverageBit(c.a, highPrecision);
}

// Sixteen rounds of the tiny block cipher over (seed, index); its first word.
uint noiseValue(uint seed, uint index) {
    uint v0 = seed, v1 = index, sum = 0u;
    for (int i = 0; i < 16; i++) {
        sum += 0x9E3779B9u;
        v0 += ((v1 << 4) + 0x1F2E3D4Cu) ^ (v1 + sum) ^ ((v1 >> 5) + 0x5B6A7988u);
        v1 += ((v0 << 4) + 0x97A6B5C4u) ^ (v0 + sum) ^ ((v0 >> 5) + 0xD3E2F100u);
    }
    return v0;
}

// The RDP's RGB dither value of a pixel for any pattern but noise: 0 magic
// square, 1 Bayer, anything else none. The 4 x 4 tables are packed a nibble
// an entry, so no array is indexed at run time.
uint orderedDitherValue(uint pattern, uvec2 p) {
    uint k = ((p.y & 3u) << 2) + (p.x & 3u);
    uint shift = (k & 7u) * 4u;
    if (pattern == 0u) return ((k < 8u ? 0x35247160u : 0x06174253u) >> shift) & 15u;
    if (pattern == 1u) return ((k < 8u ? 0x15045140u : 0x26376273u) >> shift) & 15u;
    return 0u;
}

// The RDP's RGB dither value of a pixel: 0 magic square, 1 Bayer, 2 noise,
// anything else none.
uint ditherValue(uint pattern, uvec2 p, uint seed, uint index) {
    if (pattern == 2u) return noiseValue(seed, index) & 7u;
    return orderedDitherValue(pattern, p);
}

#endif
