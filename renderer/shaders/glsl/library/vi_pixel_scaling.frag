#version 450
// Presents a target through the video interface. Its body is not written
// yet: it takes its interface and writes nothing.
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;
layout(push_constant) uniform VideoInterfaceCB {
    vec2 videoResolution;
    vec2 textureResolution;
    float gamma;
    float fennikFilter;
    float fennikVignette;
    float fennikTilt;
} gConstants;

void main() { discard; }
