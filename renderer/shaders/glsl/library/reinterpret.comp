#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Reinterprets a tile copy's pixels as the console would decode the same
// bytes in another pixel size or format, optionally through a palette read
// from the texture-memory image.
#include "library/console_pixels.glsl"

layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform FbReinterpretCB {
    uvec2 resolution;
    float sampleScale;
    uint srcSiz;
    uint srcFmt;
    uint dstSiz;
    uint dstFmt;
    uint tlutFormat;
    uint ditherPattern;
    uint ditherRandomSeed;
    uvec2 ditherOffset;
    uint usesHDR;
} gConstants;
layout(set = 0, binding = 1) uniform texture2D gInputColor;
// The texture-memory image the palette was registered as: the texture cache
// keeps undecoded memory as a normalised 4096 x 1 image.
layout(set = 0, binding = 2) uniform texture2D gInputTLUT;
layout(set = 0, binding = 3) writeonly uniform image2D gOutput;

// A texture-memory byte; bytes past the bound image (the substitute palette
// has only four) read as 0.
uint tlutByte(uint index) {
    int i = int(index & 4095u);
    return i < textureSize(gInputTLUT, 0).x ? uint(round(texelFetch(gInputTLUT, ivec2(i, 0), 0).r * 255.0)) : 0u;
}

vec4 intensity8(uint b) { return vec4(float(b) / 255.0); }

void main() {
    uvec2 xy = gl_GlobalInvocationID.xy;
    if (xy.x >= gConstants.resolution.x || xy.y >= gConstants.resolution.y) return;
    uint sx = uint(floor(float(xy.x) * gConstants.sampleScale));
    vec4 c = texelFetch(gInputColor, ivec2(sx, xy.y), 0);
    bool odd = (xy.x & 1u) != 0u;
    uint srcSiz = gConstants.srcSiz, srcFmt = gConstants.srcFmt, dstSiz = gConstants.dstSiz, dstFmt = gConstants.dstFmt;
    vec4 result = c;
    if (srcFmt == FmtRGBA && srcSiz == SizBits16 && dstSiz == SizBits8 && gConstants.tlutFormat > 0u) {
        // 16-bit colour read as 8-bit palette indices: the byte of the
        // console word this texel stands for picks a palette entry.
        uvec2 q = uvec2(sx, xy.y) + gConstants.ditherOffset;
        uint dither = ditherValue(gConstants.ditherPattern, q, gConstants.ditherRandomSeed, q.y * gConstants.resolution.x + q.x);
        uint word = encodeRGBA16(c, dither, gConstants.usesHDR != 0u);
        uint j = (odd ? (word & 255u) : (word >> 8)) * 8u;
        uint p = tlutByte(j + 2049u) | (tlutByte(j + 2048u) << 8);
        uint mode = gConstants.tlutFormat - 1u;
        if (mode == 0x8000u) result = decodeRGBA16(p);
        else if (mode == 0xC000u) result = vec4(vec3(float((p >> 8) & 255u)), float(p & 255u)) / 255.0;
        else result = vec4(0.0, 0.0, 0.0, 1.0);
    } else if (srcSiz == SizBits8 && dstSiz == SizBits8 && (dstFmt == FmtCI || dstFmt == FmtI)) {
        result = intensity8(channel8(odd ? c.g : c.r));
    } else if (srcSiz == SizBits8 && dstSiz == SizBits8 && dstFmt == FmtIA) {
        uint b = channel8(odd ? c.g : c.r);
        uint h = b >> 4, l = b & 15u;
        result = vec4(vec3(float((h << 4) | h)), float((l << 4) | l)) / 255.0;
    } else if (srcFmt == FmtRGBA && srcSiz == SizBits16 && dstFmt == FmtIA && dstSiz == SizBits16) {
        uvec4 q = uvec4(roundEven(clamp(c * 1023.0, 0.0, 1023.0)));
        uint w = (q.r << 22) | (q.g << 12) | (q.b << 2) | (q.a > 0u ? 3u : 0u);
        result = vec4(vec3(float(w >> 16) / 65535.0), float(w & 0xFFFFu) / 65535.0);
    }
    imageStore(gOutput, ivec2(xy), result);
}
