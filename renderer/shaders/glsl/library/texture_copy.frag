#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Copies a rectangle of a target: each fragment takes the texel its
// texture coordinate lands on after scaling and scrolling, unfiltered.
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;
layout(push_constant) uniform TextureCopyCB { vec2 uvScroll; vec2 uvScale; } gConstants;
layout(set = 0, binding = 1) uniform texture2D gInput;

void main() {
    outColor = texelFetch(gInput, ivec2(uvec2(texCoord * gConstants.uvScale + gConstants.uvScroll)), 0);
}
