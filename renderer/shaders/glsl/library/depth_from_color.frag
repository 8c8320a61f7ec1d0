#version 450
#extension GL_GOOGLE_include_directive : require
#include "library/target_copy.glsl"

void main() {
    outColor = vec4(0.0);
    gl_FragDepth = nearestDepth(ivec2(gl_FragCoord.xy), true);
}
