#version 450
// Menu pixels: the texture (a 1x1 white one for untextured geometry)
// times the vertex colour.
layout(set = 0, binding = 1) uniform sampler gSampler;
layout(set = 1, binding = 2) uniform texture2D gTexture;
layout(location = 0) in vec4 color;
layout(location = 1) in vec2 texcoord;
layout(location = 0) out vec4 target;

void main() {
    target = texture(sampler2D(gTexture, gSampler), texcoord) * color;
}
