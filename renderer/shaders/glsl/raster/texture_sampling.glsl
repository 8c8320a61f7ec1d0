// Texture reads of the raster programs. Coordinates arrive in console
// texels; each tile applies its shift and origin, then clamps, mirrors or
// wraps each texel index per axis as the console does, and reads the
// decoded texture in the array at the tile's scale, or, for a tile that
// reaches past the texture memory, decodes the texel from the memory's
// image in set 2 (the slow path). Point sampling, the console's own
// three-point texelFilter, or the GPU's four-tap filter when the draw asks for
// native filtering.
#ifndef PRISM_TEXTURE_SAMPLING_GLSL
#define PRISM_TEXTURE_SAMPLING_GLSL

// The texture-memory image the slow path reads: one byte a texel of a
// normalised 8-bit texture, 4,096 wide.
uint tmemImageIndex = 0u;
uint tmemByte(uint index) {
    return uint(round(texelFetch(gTMEM[tmemImageIndex], ivec2(int(index & 4095u), 0), 0).r * 255.0));
}
#include "library/tmem_texels.glsl"

const uint FilterPoint = 0u;
const uint FilterThreePoint = 1u;
const uint FilterFourTap = 2u;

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

// How a draw's tile reads its texels.
struct TileRead {
    uint textureIndex;
    RDPTile rdp;
    GPUTile gpu;
    bool slowPath;
    uint tlut; // the other mode's palette bits
};

// The texel at tile coordinate `st` (console texels); the fraction places
// it within a texture stored at a larger scale.
vec4 fetchTexel(TileRead read, vec2 st) {
    RDPTile rdp = read.rdp;
    ivec2 size = ivec2((vec2(rdp.lrs, rdp.lrt) - vec2(rdp.uls, rdp.ult)) * 0.25) + 1;
    vec2 whole = floor(st);
    ivec2 texel = ivec2(whole);
    texel = ivec2(tileAxis(texel.x, rdp.cms, rdp.masks, size.x), tileAxis(texel.y, rdp.cmt, rdp.maskt, size.y));
    if (read.slowPath) {
        tmemImageIndex = read.textureIndex;
        TMEMTile tile = TMEMTile(uint(rdp.fmt), uint(rdp.siz), uint(rdp.address), uint(rdp.stride), read.tlut,
                                 uint(rdp.palette));
        return tmemTexel(tile, uvec2(max(texel, ivec2(0))));
    }
    vec2 dims = max(read.gpu.textureDimensions.xy, vec2(1.0));
    vec2 stored = (vec2(texel) + (st - whole)) * read.gpu.tcScale;
    return texelFetch(gTextures[read.textureIndex], ivec2(clamp(floor(stored), vec2(0.0), dims - 1.0)), 0);
}

// The console's filter: the texel at the coordinate and its neighbours to
// the right and below, or, past the diagonal, the one to the lower right
// with the same two, by the coordinate's fractions.
vec4 threePoint(vec4 t00, vec4 t10, vec4 t01, vec4 t11, vec2 f) {
    precise vec4 r;
    if (f.x + f.y < 1.0) r = t00 + f.x * (t10 - t00) + f.y * (t01 - t00);
    else r = t11 + (1.0 - f.x) * (t01 - t11) + (1.0 - f.y) * (t10 - t11);
    return r;
}

vec4 sampleTile(uint tileIndex, vec2 uv, uint texelFilter, uint tlut, bool mayExceedTMEM) {
    TileRead read;
    read.rdp = RDPTiles[tileIndex];
    read.gpu = GPUTiles[tileIndex];
    read.textureIndex = min(read.gpu.textureIndex, specUint(textureArraySize) - 1u);
    read.slowPath = mayExceedTMEM && (read.gpu.flags & GPUTileFlagWholeImage) != 0u;
    read.tlut = tlut;
    precise vec2 st = uv * vec2(read.rdp.shifts, read.rdp.shiftt) - vec2(read.rdp.uls, read.rdp.ult) * 0.25 * read.gpu.ulScale;
    // The RDP keeps five fractional bits of a texel coordinate. Pixel
    // centres meet whole texels exactly (the screen transform's half-pixel
    // offset), where interpolation lands a hair either side: held to the
    // RDP's precision, a 1:1 copy reads each texel once.
    st = round(st * 32.0) / 32.0;
    if (texelFilter == FilterPoint) return fetchTexel(read, st);
    // Each tap is clamped, wrapped or mirrored on its own. The console
    // filters from the texel the coordinate falls in; the GPU's filter from
    // the texel centres around it.
    vec2 base = texelFilter == FilterThreePoint ? floor(st) : floor(st - 0.5);
    vec2 f = texelFilter == FilterThreePoint ? st - base : st - 0.5 - base;
    vec4 t00 = fetchTexel(read, base);
    vec4 t10 = fetchTexel(read, base + vec2(1.0, 0.0));
    vec4 t01 = fetchTexel(read, base + vec2(0.0, 1.0));
    vec4 t11 = fetchTexel(read, base + vec2(1.0, 1.0));
    if (texelFilter == FilterThreePoint) return threePoint(t00, t10, t01, t11, f);
    precise vec4 r = mix(mix(t00, t10, f.x), mix(t01, t11, f.x), f.y);
    return r;
}

#endif
