// Colour-depth conversions between render targets: each fragment reads the
// source at its own pixel. MULTISAMPLED reads every sample of a source with
// `sampleCount` samples and keeps the nearest depth.
#extension GL_EXT_samplerless_texture_functions : require
#include "library/console_pixels.glsl"
#include "spec_constants.glsl"

layout(location = 0) out vec4 outColor;
layout(push_constant) uniform RenderTargetCopyCB { uint usesHDR; } gConstants;
#ifdef MULTISAMPLED
layout(constant_id = 0) const int sampleCount = 1;
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif

// The console depth a colour stands for: the colour as a 16-bit word, read
// as a depth word.
float depthOfColor(vec4 c) { return decodeDepth(encodeRGBA16(c, 0u, gConstants.usesHDR != 0u)); }

#ifdef MULTISAMPLED
float nearestDepth(ivec2 p, bool fromColor) {
    float depth = 1.0;
    for (int s = 0; s < specInt(sampleCount); s++) {
        vec4 value = texelFetch(gInput, p, s);
        depth = min(depth, fromColor ? depthOfColor(value) : value.r);
    }
    return depth;
}
#else
float nearestDepth(ivec2 p, bool fromColor) {
    vec4 value = texelFetch(gInput, p, 0);
    return fromColor ? depthOfColor(value) : value.r;
}
#endif
