#version 450
#extension GL_GOOGLE_include_directive : require
// The depth of every console depth word, one a pixel of a 128x128 depth
// target (word = (y * 128 + x) << 2; its two slope bits do not count),
// decoded and stored by the same code as the colour-to-depth copy decodes
// and stores each pixel's word. Read back once, it gives the host the bits
// the device stores for a word: its division need not round as the host's.
#include "library/console_pixels.glsl"

layout(location = 0) out vec4 outColor;

void main() {
    outColor = vec4(0.0);
    uvec2 p = uvec2(gl_FragCoord.xy);
    gl_FragDepth = decodeDepth((p.y * 128u + p.x) << 2);
}
