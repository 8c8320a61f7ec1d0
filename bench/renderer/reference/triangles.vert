#version 450
// Positions in pixels of the 320 x 240 target, as the console's rasteriser
// takes them.
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 color;
layout(location = 2) in vec3 texel; // u, v in texels; z: 1 textured, 0 shaded
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec3 outTexel;
void main() {
    gl_Position = vec4(position.x / 160.0 - 1.0, position.y / 120.0 - 1.0, position.z, 1.0);
    outColor = color;
    outTexel = texel;
}
