#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Resolves a multisampled colour texture: the average of a texel's samples.
#include "spec_constants.glsl"

layout(constant_id = 0) const int sampleCount = 1;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;
layout(push_constant) uniform TextureCopyCB { vec2 uvScroll; vec2 uvScale; } gConstants;
layout(set = 0, binding = 1) uniform texture2DMS gInput;

void main() {
    ivec2 texel = ivec2(uvec2(texCoord * gConstants.uvScale + gConstants.uvScroll));
    vec4 sum = vec4(0.0);
    for (int s = 0; s < specInt(sampleCount); s++) sum += texelFetch(gInput, texel, s);
    outColor = sum / float(specInt(sampleCount));
}
