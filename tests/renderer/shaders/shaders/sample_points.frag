#version 450
// Samples a texture at one of four points outside [0, 1] chosen by the
// pixel's column: two past the right edge (u 1.25, 1.75 on the first row)
// and two past the bottom (v 1.25, 1.75 in the first column).
layout(set = 0, binding = 0) uniform texture2D gTexture;
layout(set = 0, binding = 1) uniform sampler gSampler;
layout(location = 0) out vec4 outColor;

void main() {
    uint i = uint(gl_FragCoord.x);
    float outside = 1.25 + 0.5 * float(i & 1u);
    vec2 uv = i < 2u ? vec2(outside, 0.25) : vec2(0.25, outside);
    outColor = textureLod(sampler2D(gTexture, gSampler), uv, 0.0);
}
