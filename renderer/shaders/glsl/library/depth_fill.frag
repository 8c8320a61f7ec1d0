#version 450
#extension GL_GOOGLE_include_directive : require
// One depth over the drawn rectangle: the depth of a console depth word,
// decoded by the same code as the colour-to-depth copy decodes each pixel's
// word, so the device gives the same bits (its division need not round as
// the host's does).
#include "library/console_pixels.glsl"

layout(location = 0) out vec4 outColor;
layout(push_constant) uniform DepthFillCB { uint word; } gConstants;

void main() {
    outColor = vec4(0.0);
    gl_FragDepth = decodeDepth(gConstants.word);
}
