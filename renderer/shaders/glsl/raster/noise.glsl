// Per-pixel random values: sixteen rounds of TEA over (seed, index x
// position), then a linear congruential step per value.
#ifndef PRISM_NOISE_GLSL
#define PRISM_NOISE_GLSL

uint teaHash(uint v0, uint v1) {
    const uint key0 = 0xA341316Cu, key1 = 0xC8013EA4u, key2 = 0xAD90777Du, key3 = 0x7E95761Eu;
    uint sum = 0u;
    for (int round = 0; round < 16; round++) {
        sum += 0x9E3779B9u;
        v0 += ((v1 << 4) + key0) ^ (v1 + sum) ^ ((v1 >> 5) + key1);
        v1 += ((v0 << 4) + key2) ^ (v0 + sum) ^ ((v0 >> 5) + key3);
    }
    return v0;
}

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
