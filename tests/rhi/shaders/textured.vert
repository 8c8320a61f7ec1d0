#version 450
// Pixel-space vertices (position, colour, texture coordinate) through a
// column-major matrix; clip y is negated so y grows downwards on screen.
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 texcoord;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec2 outTexcoord;
layout(push_constant) uniform Input {
    mat4 transform;
    vec2 translation;
} gInput;

void main() {
    outColor = color;
    outTexcoord = texcoord;
    gl_Position = gInput.transform * vec4(position + gInput.translation, 0.0, 1.0);
    gl_Position.y = -gl_Position.y;
}
