// Encodes a colour target's rows into console pixels (one value a pixel,
// console byte order), dithered as the RDP would. RGBA16_ONLY builds the
// program for 16-bit RGBA images without noise dither alone: the software
// device runs every branch for each pixel (the noise's sixteen rounds too),
// so the common case gets a program of its own. PIXEL_PAIRS (with
// RGBA16_ONLY) encodes pixels in pairs, PAIRS_PER_INVOCATION of them (1 if
// not given) an invocation.
#extension GL_EXT_samplerless_texture_functions : require
#include "library/console_pixels.glsl"
#include "library/framebuffer_constants.glsl"

layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 1) writeonly uniform uimageBuffer gOutput;
layout(set = 1, binding = 0) uniform texture2D gInput;

uint encodeColor(vec4 c, uvec2 p, uint index) {
#ifdef RGBA16_ONLY
    return encodeRGBA16(c, orderedDitherValue(gConstants.ditherPattern, p), gConstants.usesHDR != 0u);
#else
    uint siz = gConstants.siz, fmt = gConstants.fmt;
    if (siz == SizBits8 && (fmt == FmtI || fmt == FmtCI))
        return uint(roundEven(clamp((p.x & 1u) != 0u ? c.g : c.r, 0.0, 1.0) * 255.0));
    if (siz == SizBits16 && fmt == FmtRGBA) {
        uint dither = ditherValue(gConstants.ditherPattern, p, gConstants.ditherRandomSeed, index);
        return encodeRGBA16(c, dither, gConstants.usesHDR != 0u);
    }
    if (siz == SizBits32 && fmt == FmtRGBA) {
        uvec4 b = uvec4(roundEven(clamp(c, 0.0, 1.0) * 255.0));
        return (b.r << 24) | (b.g << 16) | (b.b << 8) | b.a;
    }
    return 0u;
#endif
}

#ifdef PIXEL_PAIRS
uint encodePixel(uvec2 p, uint index) { return encodeColor(texelFetch(gInput, ivec2(p), 0), p, index); }
#include "library/pixel_pairs.glsl"
#else
void main() {
    uvec2 xy = gl_GlobalInvocationID.xy;
    if (xy.x >= gConstants.resolution.x || xy.y >= gConstants.resolution.y) return;
    uvec2 p = gConstants.offset + xy;
    uint index = p.y * gConstants.resolution.x + p.x;
    // A 4-bit image holds two pixels a byte: only the first half of the
    // indices lie inside its bytes.
    uint rowEnd = gConstants.offset.y + gConstants.resolution.y;
    if (gConstants.siz == SizBits4 && index >= rowEnd * (gConstants.resolution.x >> 1)) return;
    vec4 c = texelFetch(gInput, ivec2(p), 0);
#ifdef RGBA16_ONLY
    imageStore(gOutput, int(index), uvec4(swapBySiz(encodeColor(c, p, index), SizBits16)));
#else
    imageStore(gOutput, int(index), uvec4(swapBySiz(encodeColor(c, p, index), gConstants.siz)));
#endif
}
#endif
