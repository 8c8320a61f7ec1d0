#version 450
// Copies a rectangle of a target. Its body is not written yet: it takes its
// interface and writes nothing.
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;
layout(push_constant) uniform TextureCopyCB { vec2 uvScroll; vec2 uvScale; } gConstants;

void main() { discard; }
