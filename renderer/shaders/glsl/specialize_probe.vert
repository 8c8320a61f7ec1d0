#version 450
#extension GL_GOOGLE_include_directive : require
// Vertex half of the probe pipeline: an optional texture-coordinate scale.
#include "spec_constants.glsl"

layout(constant_id = 0) const bool scaleTexCoords = false;

layout(location = 0) in vec4 position;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 uv;
layout(location = 0) out vec4 vertexColor;
layout(location = 1) out vec2 texCoord;

void main() {
    gl_Position = position;
    vertexColor = color;
    texCoord = specBool(scaleTexCoords) ? uv * 0.5 : uv;
}
