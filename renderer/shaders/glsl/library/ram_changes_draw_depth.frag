#version 450
#extension GL_GOOGLE_include_directive : require
#include "library/change_draw.glsl"

void main() {
    ivec2 texel = changedTexel();
    outColor = vec4(0.0);
    gl_FragDepth = texelFetch(gDepth, texel, 0).r;
}
