// Texels of texture memory (4,096 bytes) as the RDP reads a tile of format
// `fmt` and pixel size `siz`: RGBA32 splits its texels over the two halves,
// palettes lie in the upper half, and addresses wrap at the end of the
// memory (or of its lower half for RGBA32 and palettised tiles). The
// includer defines `uint tmemByte(uint index)`: byte `index` & 4095.
#ifndef PRISM_TMEM_TEXELS_GLSL
#define PRISM_TMEM_TEXELS_GLSL

struct TMEMTile {
    uint fmt;
    uint siz;
    uint address; // in bytes
    uint stride;  // bytes a row
    uint tlut;    // the other mode's palette bits: 0 none, 0x8000 RGBA16, 0xC000 IA16
    uint palette;
};

// Byte `o` of the tile, in the half of TMEM `mask` and `high` select. The
// 32-bit words of odd rows are swapped in pairs.
uint tmemTileByte(TMEMTile tile, uint o, bool oddRow, uint mask, bool high) {
    uint a = tile.address + o;
    if (oddRow) {
        uint r = tile.stride != 0u ? (o / tile.stride) * tile.stride : 0u;
        a = tile.address + r + ((((o - r) / 4u) ^ 1u) * 4u) + (o & 3u);
    }
    a &= mask;
    if (high) a |= 2048u;
    return tmemByte(a);
}

vec4 tmemRGBA16(uint v) {
    uvec3 c = (uvec3(v >> 11, v >> 6, v >> 1) & 31u);
    c = (c << 3) | (c >> 2);
    return vec4(vec3(c) / 255.0, (v & 1u) != 0u ? 1.0 : 0.0);
}

vec4 tmemBytes(uint r, uint g, uint b, uint a) { return vec4(float(r), float(g), float(b), float(a)) / 255.0; }

// The texel at (x, y) of the tile; formats the console has no texel for
// read opaque black.
vec4 tmemTexel(TMEMTile tile, uvec2 xy) {
    const vec4 opaqueBlack = vec4(0.0, 0.0, 0.0, 1.0);
    uint fmt = tile.fmt, siz = tile.siz;
    if (siz > 3u) return opaqueBlack;
    bool rgba32 = fmt == 0u && siz == 3u;
    bool palettized = tile.tlut != 0u;
    uint mask = (rgba32 || palettized) ? 2047u : 4095u;
    uint o = xy.y * tile.stride + ((xy.x << (rgba32 ? 2u : siz)) >> 1);
    bool oddRow = (xy.y & 1u) != 0u, oddX = (xy.x & 1u) != 0u;
    uint b0 = tmemTileByte(tile, o, oddRow, mask, false);
    uint b1 = tmemTileByte(tile, o + 1u, oddRow, mask, false);
    uint n = oddX ? (b0 & 15u) : (b0 >> 4);

    if (palettized) {
        uint entry = siz == 0u ? 2048u + (tile.palette << 7) + (n << 3) : 2048u + (b0 << 3);
        uint p = tmemByte(entry + 1u) | (tmemByte(entry) << 8);
        if (tile.tlut == 0x8000u) return tmemRGBA16(p);
        if (tile.tlut == 0xC000u) return tmemBytes(p >> 8, p >> 8, p >> 8, p & 255u);
        return opaqueBlack;
    }

    uint q = rgba32 ? o : o + 2u;
    uint b2 = tmemTileByte(tile, q, oddRow, mask, rgba32);
    uint b3 = tmemTileByte(tile, q + 1u, oddRow, mask, rgba32);
    if (siz == 3u) {
        if (fmt == 0u) return tmemBytes(b0, b1, b2, b3);
        if (fmt >= 2u && fmt <= 4u) return oddX ? tmemBytes(b0, b1, b0, b1) : tmemBytes(b2, b3, b2, b3);
    } else if (siz == 2u) {
        if (fmt == 0u) return tmemRGBA16((b0 << 8) | b1);
        if (fmt == 3u) return tmemBytes(b0, b0, b0, b1);
        if (fmt == 2u || fmt == 4u) return tmemBytes(b0, b1, b0, b1);
    } else if (siz == 1u) {
        if (fmt == 3u) {
            uint i = (b0 >> 4) * 17u;
            return tmemBytes(i, i, i, (b0 & 15u) * 17u);
        }
        if (fmt == 0u || fmt == 2u || fmt == 4u) return tmemBytes(b0, b0, b0, b0);
    } else {
        if (fmt == 0u || fmt == 4u) return tmemBytes(n * 17u, n * 17u, n * 17u, n * 17u);
        if (fmt == 3u) {
            uint i = n & 14u;
            uint intensity = (i << 4) | (i << 1) | (i >> 2);
            return tmemBytes(intensity, intensity, intensity, (n & 1u) * 255u);
        }
        if (fmt == 2u) {
            uint c = ((tile.palette << 4) | n) & 255u;
            return tmemBytes(c, c, c, c);
        }
    }
    return opaqueBlack;
}

#endif
