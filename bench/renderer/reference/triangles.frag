#version 450
layout(location = 0) in vec4 color;
layout(location = 1) in vec3 texel;
layout(location = 0) out vec4 result;
layout(set = 0, binding = 0) uniform sampler2D image;
void main() {
    vec4 sampled = texelFetch(image, ivec2(texel.xy), 0);
    result = mix(color, sampled, texel.z);
}
