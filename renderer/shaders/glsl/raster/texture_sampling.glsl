// Texture reads of the raster programs. Coordinates arrive in console
// texels; each tile applies its shift and origin, then clamps, mirrors or
// wraps each texel index per axis as the console does, and reads the
// decoded texture in the array at the tile's scale. Point sampling, or
// bilinear over four such texels.
#ifndef PRISM_TEXTURE_SAMPLING_GLSL
#define PRISM_TEXTURE_SAMPLING_GLSL

// One axis of a texel index: clamp (mode bit 1, or no mask) to the tile,
// then wrap by the mask's period (the tile record holds the period in
// texels, 1 << the mask bits, or 0 for none), mirroring every other period
// with mode bit 0.
int tileAxis(int texel, int mode, int maskPeriod, int size) {
    if ((mode & 2) != 0 || maskPeriod == 0) texel = clamp(texel, 0, max(size - 1, 0));
    if (maskPeriod > 0) {
        int period = min(maskPeriod, 1024);
        int wrapped = texel & (period - 1);
        bool mirrored = (mode & 1) != 0 && (texel & period) != 0;
        texel = mirrored ? period - 1 - wrapped : wrapped;
    }
    return texel;
}

// The texel at tile coordinate `st` (console texels); the fraction places
// it within a texture stored at a larger scale.
vec4 fetchTexel(uint textureIndex, vec2 st, RDPTile rdp, GPUTile gpu) {
    ivec2 size = ivec2((vec2(rdp.lrs, rdp.lrt) - vec2(rdp.uls, rdp.ult)) * 0.25) + 1;
    vec2 whole = floor(st);
    ivec2 texel = ivec2(whole);
    texel = ivec2(tileAxis(texel.x, rdp.cms, rdp.masks, size.x), tileAxis(texel.y, rdp.cmt, rdp.maskt, size.y));
    vec2 dims = max(gpu.textureDimensions.xy, vec2(1.0));
    vec2 stored = (vec2(texel) + (st - whole)) * gpu.tcScale;
    return texelFetch(gTextures[textureIndex], ivec2(clamp(floor(stored), vec2(0.0), dims - 1.0)), 0);
}

vec4 sampleTile(uint tileIndex, vec2 uv, bool bilinear) {
    RDPTile rdp = RDPTiles[tileIndex];
    GPUTile gpu = GPUTiles[tileIndex];
    uint textureIndex = min(gpu.textureIndex, specUint(textureArraySize) - 1u);
    vec2 st = uv * vec2(rdp.shifts, rdp.shiftt) - vec2(rdp.uls, rdp.ult) * 0.25 * gpu.ulScale;
    // The RDP keeps five fractional bits of a texel coordinate. Pixel
    // centres meet whole texels exactly (the screen transform's half-pixel
    // offset), where interpolation lands a hair either side: held to the
    // RDP's precision, a 1:1 copy reads each texel once.
    st = round(st * 32.0) / 32.0;
    if (!bilinear) return fetchTexel(textureIndex, st, rdp, gpu);
    // Each tap is clamped, wrapped or mirrored on its own.
    vec2 base = floor(st - 0.5);
    vec2 f = st - 0.5 - base;
    vec4 t00 = fetchTexel(textureIndex, base, rdp, gpu);
    vec4 t10 = fetchTexel(textureIndex, base + vec2(1.0, 0.0), rdp, gpu);
    vec4 t01 = fetchTexel(textureIndex, base + vec2(0.0, 1.0), rdp, gpu);
    vec4 t11 = fetchTexel(textureIndex, base + vec2(1.0, 1.0), rdp, gpu);
    return mix(mix(t00, t10, f.x), mix(t01, t11, f.x), f.y);
}

#endif
