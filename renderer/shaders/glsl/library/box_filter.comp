#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Downsamples a target for presentation: each output pixel is the mean of a
// ResolutionScale-sized block of the input, shifted by Misalignment and
// clamped to the input.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform BoxFilterCB {
    ivec2 Resolution;
    ivec2 ResolutionScale;
    ivec2 Misalignment;
} gConstants;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;

void main() {
    ivec2 scale = max(gConstants.ResolutionScale, ivec2(1));
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, max(gConstants.Resolution / scale, ivec2(1))))) return;
    vec4 sum = vec4(0.0);
    for (int j = 0; j < scale.y; j++) {
        for (int i = 0; i < scale.x; i++) {
            ivec2 q = clamp(p * scale + ivec2(i, j) + gConstants.Misalignment, ivec2(0), gConstants.Resolution - 1);
            sum += texelFetch(gInput, q, 0);
        }
    }
    imageStore(gOutput, p, sum / float(scale.x * scale.y));
}
