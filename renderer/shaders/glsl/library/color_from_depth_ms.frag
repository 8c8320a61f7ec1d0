#version 450
#extension GL_GOOGLE_include_directive : require
#define MULTISAMPLED
#include "library/target_copy.glsl"

void main() { outColor = decodeRGBA16(encodeDepth(nearestDepth(ivec2(gl_FragCoord.xy), false))); }
