#version 450
#extension GL_GOOGLE_include_directive : require
// Empties the luminance histogram: 64 invocations, four bins each.
#include "library/luminance.glsl"

layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0, std430) buffer Histogram { uint LuminanceHistogram[HistogramBins]; };

void main() {
    for (uint k = 0u; k < 4u; k++) LuminanceHistogram[gl_LocalInvocationIndex * 4u + k] = 0u;
}
