#version 450
#extension GL_GOOGLE_include_directive : require
// A small pixel program in the shape of the raster programs: a combiner
// selected by specialization constants, a texture read, alpha compare with
// discard and a choice of outputs.
#include "spec_constants.glsl"

layout(constant_id = 0) const uint combinerMode = 0u;
layout(constant_id = 1) const uint alphaCompare = 0u;
layout(constant_id = 2) const bool useTexture = true;

layout(set = 0, binding = 0) uniform sampler2D colorTexture;
layout(push_constant) uniform Params { vec4 primColor; vec4 envColor; float alphaRef; } params;

layout(location = 0) in vec4 vertexColor;
layout(location = 1) in vec2 texCoord;
layout(location = 0) out vec4 resultColor;

void main() {
    vec4 texel = vec4(1.0);
    if (specBool(useTexture)) {
        texel = texture(colorTexture, texCoord);
    }
    vec4 color;
    switch (specUint(combinerMode)) {
    case 0u: color = vertexColor; break;
    case 1u: color = texel * vertexColor; break;
    case 2u: color = mix(params.envColor, params.primColor, texel); break;
    default: color = texel; break;
    }
    uint compare = specUint(alphaCompare);
    if (compare == 1u) {
        if (color.a < params.alphaRef) {
            discard;
        }
    } else if (compare == 2u) {
        color.a = clamp(color.a * 2.0 - 0.5, 0.0, 1.0);
    }
    resultColor = color;
}
