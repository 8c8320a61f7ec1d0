// Encodes a depth target's rows into console depth words (console byte
// order). MULTISAMPLED reads the first sample of a multisampled target;
// PIXEL_PAIRS (single-sampled) encodes pixels in pairs,
// PAIRS_PER_INVOCATION of them (1 if not given) an invocation.
#extension GL_EXT_samplerless_texture_functions : require
#include "library/console_pixels.glsl"
#include "library/framebuffer_constants.glsl"

layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 1) writeonly uniform uimageBuffer gOutput;
#ifdef MULTISAMPLED
layout(set = 1, binding = 0) uniform texture2DMS gInput;
#else
layout(set = 1, binding = 0) uniform texture2D gInput;
#endif

#ifdef PIXEL_PAIRS
uint encodePixel(uvec2 p, uint index) { return encodeDepth(texelFetch(gInput, ivec2(p), 0).r); }
#include "library/pixel_pairs.glsl"
#else
void main() {
    uvec2 xy = gl_GlobalInvocationID.xy;
    if (xy.x >= gConstants.resolution.x || xy.y >= gConstants.resolution.y) return;
    uvec2 p = gConstants.offset + xy;
    uint index = p.y * gConstants.resolution.x + p.x;
    // The last argument is the mip level, or the sample of a multisampled target.
    float d = texelFetch(gInput, ivec2(p), 0).r;
    imageStore(gOutput, int(index), uvec4(swapBySiz(encodeDepth(d), SizBits16)));
}
#endif
