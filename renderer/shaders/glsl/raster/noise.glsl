// Per-pixel random values: sixteen rounds of TEA over (seed, index x
// position), then a linear congruential step per value.
#ifndef PRISM_NOISE_GLSL
#define PRISM_NOISE_GLSL

// The rounds are written out: the run-time specialiser cannot fold a
// branch on a value carried round a loop.
#define TEA_ROUND(n)                                                                 \
    v0 += ((v1 << 4) + 0xA341316Cu) ^ (v1 + 0x9E3779B9u * n) ^ ((v1 >> 5) + 0xC8013EA4u); \
    v1 += ((v0 << 4) + 0xAD90777Du) ^ (v0 + 0x9E3779B9u * n) ^ ((v0 >> 5) + 0x7E95761Eu);

uint teaHash(uint v0, uint v1) {
    TEA_ROUND(1u) TEA_ROUND(2u) TEA_ROUND(3u) TEA_ROUND(4u) TEA_ROUND(5u) TEA_ROUND(6u) TEA_ROUND(7u) TEA_ROUND(8u)
    TEA_ROUND(9u) TEA_ROUND(10u) TEA_ROUND(11u) TEA_ROUND(12u) TEA_ROUND(13u) TEA_ROUND(14u) TEA_ROUND(15u)
    TEA_ROUND(16u)
    return v0;
}
#undef TEA_ROUND

uint lcgNext(inout uint state) {
    state = state * 1664525u + 1013904223u;
    return state;
}

float lcgValue(inout uint state) { return float(lcgNext(state) & 0xFFFFFFu) * (1.0 / 16777216.0); }

float noiseValue(uvec2 pixel, uint seed, uint index) {
    uint state = teaHash(seed, index * (pixel.y * 65536u + pixel.x));
    return lcgValue(state);
}

#endif
