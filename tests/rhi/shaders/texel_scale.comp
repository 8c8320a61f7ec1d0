#version 450
#extension GL_EXT_samplerless_texture_functions : require
// out[i] = in[i] * 3 + bias, read and written through typed texel buffers.
layout(local_size_x = 64) in;
layout(set = 0, binding = 1) uniform utextureBuffer source;
layout(set = 0, binding = 2, r32ui) uniform writeonly uimageBuffer destination;
layout(push_constant) uniform Params {
    uint count;
    uint bias;
} params;

void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= params.count) return;
    imageStore(destination, int(i), uvec4(texelFetch(source, int(i)).x * 3u + params.bias));
}
