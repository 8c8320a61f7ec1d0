#version 450
#extension GL_GOOGLE_include_directive : require
#include "library/change_draw.glsl"

void main() { outColor = texelFetch(gColor, changedTexel(), 0); }
