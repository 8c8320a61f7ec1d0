#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Expands a 1-D texture of bytes into an RGBA image: texel (x, y) takes
// byte y * width + x in red and its complement in green.
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 1) uniform utexture1D bytes;
layout(set = 0, binding = 2, rgba8) uniform writeonly image2D image;
layout(push_constant) uniform Params {
    uvec2 size;
} params;

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (p.x >= params.size.x || p.y >= params.size.y) return;
    uint b = texelFetch(bytes, int(p.y * params.size.x + p.x), 0).r;
    imageStore(image, ivec2(p), vec4(float(b) / 255.0, float(255u - b) / 255.0, 0.0, 1.0));
}
