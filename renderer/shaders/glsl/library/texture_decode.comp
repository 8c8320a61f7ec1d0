#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Decodes texture memory (4,096 bytes, one a texel of TMEM) into colours, as
// the RDP reads a tile of format `fmt` and pixel size `siz`.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform TextureDecodeCB {
    uvec2 Resolution;
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
} gConstants;
layout(set = 0, binding = 1) uniform utexture1D TMEM;
layout(set = 0, binding = 2) writeonly uniform image2D RGBA32;

const vec4 opaqueBlack = vec4(0.0, 0.0, 0.0, 1.0);

uint tmemByte(uint index) { return texelFetch(TMEM, int(index & 4095u), 0).r; }

// Byte `o` of the tile, in the half of TMEM `mask` and `high` select. The
// 32-bit words of odd rows are swapped in pairs.
uint tileByte(uint o, bool oddRow, uint mask, bool high) {
    uint a = gConstants.address + o;
    if (oddRow) {
        uint stride = gConstants.stride;
        uint r = stride != 0u ? (o / stride) * stride : 0u;
        a = gConstants.address + r + ((((o - r) / 4u) ^ 1u) * 4u) + (o & 3u);
    }
    a &= mask;
    if (high) a |= 2048u;
    return tmemByte(a);
}

vec4 rgba16(uint v) {
    uvec3 c = (uvec3(v >> 11, v >> 6, v >> 1) & 31u);
    c = (c << 3) | (c >> 2);
    return vec4(vec3(c) / 255.0, (v & 1u) != 0u ? 1.0 : 0.0);
}

vec4 bytes(uint r, uint g, uint b, uint a) { return vec4(float(r), float(g), float(b), float(a)) / 255.0; }

vec4 decode(uvec2 xy) {
    uint fmt = gConstants.fmt, siz = gConstants.siz;
    if (siz > 3u) return opaqueBlack;
    bool rgba32 = fmt == 0u && siz == 3u;
    bool palettized = gConstants.tlut > 0u;
    uint mask = (rgba32 || palettized) ? 2047u : 4095u;
    uint o = xy.y * gConstants.stride + ((xy.x << (rgba32 ? 2u : siz)) >> 1);
    bool oddRow = (xy.y & 1u) != 0u, oddX = (xy.x & 1u) != 0u;
    uint b0 = tileByte(o, oddRow, mask, false);
    uint b1 = tileByte(o + 1u, oddRow, mask, false);
    uint n = oddX ? (b0 & 15u) : (b0 >> 4);

    if (palettized) {
        uint entry = siz == 0u ? 2048u + (gConstants.palette << 7) + (n << 3) : 2048u + (b0 << 3);
        uint p = tmemByte(entry + 1u) | (tmemByte(entry) << 8);
        if (gConstants.tlut == 0x8000u) return rgba16(p);
        if (gConstants.tlut == 0xC000u) return bytes(p >> 8, p >> 8, p >> 8, p & 255u);
        return opaqueBlack;
    }

    uint q = rgba32 ? o : o + 2u;
    uint b2 = tileByte(q, oddRow, mask, rgba32);
    uint b3 = tileByte(q + 1u, oddRow, mask, rgba32);
    if (siz == 3u) {
        if (fmt == 0u) return bytes(b0, b1, b2, b3);
        if (fmt >= 2u && fmt <= 4u) return oddX ? bytes(b0, b1, b0, b1) : bytes(b2, b3, b2, b3);
    } else if (siz == 2u) {
        if (fmt == 0u) return rgba16((b0 << 8) | b1);
        if (fmt == 3u) return bytes(b0, b0, b0, b1);
        if (fmt == 2u || fmt == 4u) return bytes(b0, b1, b0, b1);
    } else if (siz == 1u) {
        if (fmt == 3u) {
            uint i = (b0 >> 4) * 17u;
            return bytes(i, i, i, (b0 & 15u) * 17u);
        }
        if (fmt == 0u || fmt == 2u || fmt == 4u) return bytes(b0, b0, b0, b0);
    } else {
        if (fmt == 0u || fmt == 4u) return bytes(n * 17u, n * 17u, n * 17u, n * 17u);
        if (fmt == 3u) {
            uint i = n & 14u;
            uint intensity = (i << 4) | (i << 1) | (i >> 2);
            return bytes(intensity, intensity, intensity, (n & 1u) * 255u);
        }
        if (fmt == 2u) {
            uint c = ((gConstants.palette << 4) | n) & 255u;
            return bytes(c, c, c, c);
        }
    }
    return opaqueBlack;
}

void main() {
    uvec2 xy = gl_GlobalInvocationID.xy;
    if (xy.x >= gConstants.Resolution.x || xy.y >= gConstants.Resolution.y) return;
    imageStore(RGBA32, ivec2(xy), decode(xy));
}
