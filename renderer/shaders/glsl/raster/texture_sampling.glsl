// Texture reads of the raster programs. Coordinates arrive in console
// texels; each tile applies its shift and origin, then clamps, mirrors or
// wraps per axis as the console does, and reads the decoded texture in the
// array at the tile's scale. Point sampling, or bilinear with every tap
// wrapped on its own.
#ifndef PRISM_TEXTURE_SAMPLING_GLSL
#define PRISM_TEXTURE_SAMPLING_GLSL

// One axis: clamp (mode bit 1, or no mask), mirror (bit 0) and wrap by mask.
float tileAxis(float coord, int mode, int maskBits, float size) {
    bool clampOn = (mode & 2) != 0 || maskBits == 0;
    if (clampOn) coord = clamp(coord, 0.0, max(size - 1.0, 0.0));
    if (maskBits > 0) {
        float period = float(1 << min(maskBits, 10));
        float wrapped = coord - floor(coord / period) * period;
        bool mirrored = (mode & 1) != 0 && mod(floor(coord / period), 2.0) != 0.0;
        coord = mirrored ? period - 1.0 - wrapped : wrapped;
    }
    return coord;
}

vec4 fetchTexel(uint textureIndex, vec2 st, RDPTile rdp, GPUTile gpu) {
    vec2 size = (vec2(rdp.lrs, rdp.lrt) - vec2(rdp.uls, rdp.ult)) * 0.25 + 1.0;
    vec2 tile = vec2(tileAxis(st.x, rdp.cms, rdp.masks, size.x), tileAxis(st.y, rdp.cmt, rdp.maskt, size.y));
    vec2 dims = max(gpu.textureDimensions.xy, vec2(1.0));
    ivec2 texel = ivec2(clamp(floor(tile * gpu.tcScale), vec2(0.0), dims - 1.0));
    return texelFetch(gTextures[textureIndex], texel, 0);
}

vec4 sampleTile(uint tileIndex, vec2 uv, bool bilinear) {
    RDPTile rdp = RDPTiles[tileIndex];
    GPUTile gpu = GPUTiles[tileIndex];
    uint textureIndex = min(gpu.textureIndex, specUint(textureArraySize) - 1u);
    vec2 st = uv * vec2(rdp.shifts, rdp.shiftt) - vec2(rdp.uls, rdp.ult) * 0.25 * gpu.ulScale;
    if (!bilinear) return fetchTexel(textureIndex, st, rdp, gpu);
    vec2 base = floor(st - 0.5);
    vec2 f = st - 0.5 - base;
    vec4 t00 = fetchTexel(textureIndex, base, rdp, gpu);
    vec4 t10 = fetchTexel(textureIndex, base + vec2(1.0, 0.0), rdp, gpu);
    vec4 t01 = fetchTexel(textureIndex, base + vec2(0.0, 1.0), rdp, gpu);
    vec4 t11 = fetchTexel(textureIndex, base + vec2(1.0, 1.0), rdp, gpu);
    return mix(mix(t00, t10, f.x), mix(t01, t11, f.x), f.y);
}

#endif
