#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Counts an image's pixels into 256 bins of log2 luminance; bin 0 holds the
// pixels too dark to measure.
#include "library/luminance.glsl"

layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform LuminanceHistogramCB {
    uint inputWidth;
    uint inputHeight;
    float minLuminance;
    float oneOverLuminanceRange;
} gConstants;
layout(set = 0, binding = 1) uniform texture2D HDRTexture;
layout(set = 0, binding = 2, std430) buffer Histogram { uint LuminanceHistogram[HistogramBins]; };

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (p.x >= gConstants.inputWidth || p.y >= gConstants.inputHeight) return;
    float lum = luminance(texelFetch(HDRTexture, ivec2(p), 0).rgb);
    uint bin = 0u;
    if (lum >= DarkLuminance) {
        float position = clamp((log2(lum) - gConstants.minLuminance) * gConstants.oneOverLuminanceRange, 0.0, 1.0);
        bin = uint(position * float(HistogramBins - 2u) + 1.0);
    }
    atomicAdd(LuminanceHistogram[bin], 1u);
}
