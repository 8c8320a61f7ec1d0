#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Shows the bound depth target's value as colour.
layout(set = 0, binding = 0) uniform texture2D depthTexture;
layout(location = 0) out vec4 color;

void main() {
    float depth = texelFetch(depthTexture, ivec2(gl_FragCoord.xy), 0).r;
    color = vec4(depth, 0.0, 0.0, 1.0);
}
