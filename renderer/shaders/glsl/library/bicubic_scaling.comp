#version 450
// Rescales an image with a cubic (Catmull-Rom) filter over 4 x 4 texels,
// clamped to the input's edges by the sampler.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform BicubicCB { uvec2 InputResolution; uvec2 OutputResolution; } gConstants;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;

float cubicWeight(float x) {
    x = abs(x);
    if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
    if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
    return 0.0;
}

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, gConstants.OutputResolution))) return;
    vec2 inputSize = vec2(gConstants.InputResolution);
    vec2 source = (vec2(p) + 0.5) * inputSize / vec2(gConstants.OutputResolution) - 0.5;
    vec2 base = floor(source);
    vec2 f = source - base;
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int j = -1; j <= 2; j++) {
        for (int i = -1; i <= 2; i++) {
            float w = cubicWeight(float(i) - f.x) * cubicWeight(float(j) - f.y);
            sum += w * textureLod(sampler2D(gInput, gSampler), (base + vec2(i, j) + 0.5) / inputSize, 0.0);
            weights += w;
        }
    }
    imageStore(gOutput, ivec2(p), sum / weights);
}
