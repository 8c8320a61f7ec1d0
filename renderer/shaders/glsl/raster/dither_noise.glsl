// Post-blend dither noise: up to seven console steps of per-channel noise,
// added or taken away by the pipeline's blend operation.
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_scalar_block_layout : require
#include "raster/noise.glsl"

layout(set = 0, binding = 1, scalar) uniform FrameParamsBlock {
    uint frameCount;
    uint viewUbershaders;
    float ditherNoiseStrength;
} FrParams;
layout(push_constant, scalar) uniform RasterParamsBlock {
    uint renderIndex;
    uint padding[3];
    vec2 screenScale;
    vec2 screenOffset;
} gConstants;

layout(location = 0) out vec4 pixelColor;

void main() {
    uvec2 pixel = uvec2(gl_FragCoord.xy);
    uint state = teaHash(FrParams.frameCount, gConstants.renderIndex * (pixel.y * 65536u + pixel.x));
    vec3 value;
    value.r = lcgValue(state);
    value.g = lcgValue(state);
    value.b = lcgValue(state);
    float amplitude = FrParams.ditherNoiseStrength * 7.0 / 255.0;
    vec3 n = value * amplitude;
#if defined(DITHER_ADD)
    pixelColor = vec4(max(n - amplitude / 2.0, 0.0), 0.0);
#elif defined(DITHER_SUBTRACT)
    pixelColor = vec4(max(amplitude / 2.0 - n, 0.0), 0.0);
#else
    pixelColor = vec4(max(amplitude - n, 0.0), 0.0);
#endif
}
