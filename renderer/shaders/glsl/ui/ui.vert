#version 450
// Menu geometry: vertices in target pixels, a column-major matrix (the
// projection times the element's transform) and a translation in pixels.
// Clip y is negated so that y grows downwards on the screen.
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
