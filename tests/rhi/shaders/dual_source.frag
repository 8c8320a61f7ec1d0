#version 450
// Colour in output 0, the per-channel blend factor in output 1.
layout(location = 0, index = 0) out vec4 color;
layout(location = 0, index = 1) out vec4 factor;
layout(push_constant) uniform Params {
    vec4 color;
    vec4 factor;
} params;

void main() {
    color = params.color;
    factor = params.factor;
}
