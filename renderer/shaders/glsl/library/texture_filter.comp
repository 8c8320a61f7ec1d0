#version 450
// Resamples an image through the set's sampler: each output pixel takes the
// input at its own centre.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform TextureCB { vec2 TextureSize; vec2 TexelSize; } gConstants;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(vec2(p), gConstants.TextureSize))) return;
    vec2 uv = (vec2(p) + 0.5) * gConstants.TexelSize;
    imageStore(gOutput, ivec2(p), textureLod(sampler2D(gInput, gSampler), uv, 0.0));
}
