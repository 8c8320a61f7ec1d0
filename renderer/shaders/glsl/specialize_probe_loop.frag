#version 450
#extension GL_GOOGLE_include_directive : require
// A pixel program with values carried round a loop, as the raster pixel
// programs have: the sum and the counter make cycles in the instruction
// graph, so only what does not depend on them is folded. The branches on
// constants inside the loop still lose their dead sides.
#include "spec_constants.glsl"

layout(constant_id = 0) const uint tapCount = 2u;
layout(constant_id = 1) const bool stopWhenOpaque = false;
layout(constant_id = 2) const uint tapMode = 0u;

layout(set = 0, binding = 0) uniform sampler2D colorTexture;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 resultColor;

void main() {
    vec4 sum = vec4(0.0);
    uint taps = specUint(tapCount);
    for (uint i = 0u; i < 8u; ++i) {
        if (i >= taps) {
            break;
        }
        sum += texture(colorTexture, texCoord + vec2(float(i) * 0.01, 0.0));
        if (specBool(stopWhenOpaque) && sum.a > 0.5) {
            break;
        }
        switch (specUint(tapMode)) {
        case 1u: sum *= 0.5; break;
        case 2u: continue;
        default: break;
        }
        sum += vec4(0.1);
    }
    resultColor = sum;
}
