// Decodes console-memory pixels (one value a pixel, console byte order) into
// a pool texture's colour or depth image and marks each decoded pixel. With
// COMPARE, a pixel whose value equals the previous copy's is only marked
// unchanged, and the changed ones are counted.
#extension GL_EXT_samplerless_texture_functions : require
#include "library/console_pixels.glsl"
#include "library/framebuffer_constants.glsl"

layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 1) uniform utextureBuffer gNewInput;
layout(set = 0, binding = 2) uniform utextureBuffer gCurInput;
layout(set = 0, binding = 3, std430) buffer OutputCount { uint gOutputCount[]; };
layout(set = 1, binding = 0) writeonly uniform image2D gOutputChangeColor;
layout(set = 1, binding = 1) writeonly uniform image2D gOutputChangeDepth;
layout(set = 1, binding = 2) writeonly uniform uimage2D gOutputChangeBoolean;

// Values past a view's end (a 4-bit image, or a previous copy smaller than
// this one) read as 0.
uint valueAt(utextureBuffer values, int i) { return i < textureSize(values) ? texelFetch(values, i).r : 0u; }

vec4 decodeColor(uint u) {
    if (gConstants.siz == SizBits8) return vec4(float(u) / 255.0);
    if (gConstants.siz == SizBits16 && gConstants.fmt == FmtRGBA) return decodeRGBA16(u);
    if (gConstants.siz == SizBits32 && gConstants.fmt == FmtRGBA)
        return vec4(float(u >> 24), float((u >> 16) & 255u), float((u >> 8) & 255u), float(u & 255u)) / 255.0;
    return vec4(0.0);
}

void main() {
    uvec2 xy = gl_GlobalInvocationID.xy;
    if (xy.x >= gConstants.resolution.x || xy.y >= gConstants.resolution.y) return;
    int i = int(xy.y * gConstants.resolution.x + xy.x);
    ivec2 pixel = ivec2(gConstants.offset + xy);
    uint word = valueAt(gNewInput, i);
#ifdef COMPARE
    if (word == valueAt(gCurInput, i)) {
        imageStore(gOutputChangeBoolean, pixel, uvec4(0u));
        return;
    }
#endif
    uint u = swapBySiz(word, gConstants.siz);
    if (gConstants.fmt == FmtDepth) imageStore(gOutputChangeDepth, pixel, vec4(decodeDepth(u)));
    else imageStore(gOutputChangeColor, pixel, decodeColor(u));
    imageStore(gOutputChangeBoolean, pixel, uvec4(1u));
#ifdef COMPARE
    atomicAdd(gOutputCount[0], 1u);
#endif
}
