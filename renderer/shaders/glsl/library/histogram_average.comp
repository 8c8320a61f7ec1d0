#version 450
#extension GL_GOOGLE_include_directive : require
// Averages the histogram's log luminance (dark pixels left out) and moves
// the stored luminance towards it, exponentially over time.
#include "library/luminance.glsl"

layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform HistogramAverageCB {
    uint pixelCount;
    float minLuminance;
    float luminanceRange;
    float timeDelta;
    float tau;
} gConstants;
layout(set = 0, binding = 1, std430) readonly buffer Histogram { uint LuminanceHistogram[HistogramBins]; };
layout(set = 0, binding = 2, r32f) uniform image2D LuminanceOutput;

shared float weightedCounts[64];

void main() {
    uint first = gl_LocalInvocationIndex * 4u;
    float weighted = 0.0;
    for (uint k = 0u; k < 4u; k++) weighted += float(LuminanceHistogram[first + k]) * float(first + k);
    weightedCounts[gl_LocalInvocationIndex] = weighted;
    barrier();
    if (gl_LocalInvocationIndex != 0u || gl_WorkGroupID != uvec3(0u)) return;
    float total = 0.0;
    for (uint i = 0u; i < 64u; i++) total += weightedCounts[i];
    float measured = float(max(gConstants.pixelCount - LuminanceHistogram[0], 1u));
    float position = (total / measured - 1.0) / float(HistogramBins - 2u);
    float target = exp2(position * gConstants.luminanceRange + gConstants.minLuminance);
    float previous = imageLoad(LuminanceOutput, ivec2(0)).r;
    float adapted = previous + (target - previous) * (1.0 - exp(-gConstants.timeDelta * gConstants.tau));
    imageStore(LuminanceOutput, ivec2(0), vec4(adapted));
}
