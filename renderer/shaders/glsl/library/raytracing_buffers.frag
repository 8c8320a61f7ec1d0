#version 450
// Starts the ray-tracing images of a frame: clears this pixel of each and
// draws nothing visible.
layout(location = 0) out vec4 outColor;
layout(set = 0, binding = 25) uniform RtParams { vec4 clearValue; } gParams;
layout(set = 0, binding = 46, rgba32f) writeonly uniform image2D gShadingPosition;
layout(set = 0, binding = 47, rgba32f) writeonly uniform image2D gShadingNormal;
layout(set = 0, binding = 48, rgba32f) writeonly uniform image2D gShadingSpecular;
layout(set = 0, binding = 49, rgba32f) writeonly uniform image2D gDiffuse;
layout(set = 0, binding = 50, r32i) writeonly uniform iimage2D gInstanceId;
layout(set = 0, binding = 51, rgba32f) writeonly uniform image2D gDirectLightAccum;
layout(set = 0, binding = 52, rgba32f) writeonly uniform image2D gIndirectLightAccum;
layout(set = 0, binding = 53, rgba32f) writeonly uniform image2D gReflection;
layout(set = 0, binding = 54, rgba32f) writeonly uniform image2D gRefraction;
layout(set = 0, binding = 55, rgba32f) writeonly uniform image2D gTransparent;
layout(set = 0, binding = 56, rg32f) writeonly uniform image2D gFlow;
layout(set = 0, binding = 57, r32f) writeonly uniform image2D gReactiveMask;
layout(set = 0, binding = 58, r32f) writeonly uniform image2D gLockMask;
layout(set = 0, binding = 60, r32f) writeonly uniform image2D gDepth;
layout(set = 0, binding = 65, rgba32f) writeonly uniform image2D gFilteredDirectLight;
layout(set = 0, binding = 66, rgba32f) writeonly uniform image2D gFilteredIndirectLight;

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 clear = gParams.clearValue;
    imageStore(gShadingPosition, p, clear);
    imageStore(gShadingNormal, p, clear);
    imageStore(gShadingSpecular, p, clear);
    imageStore(gDiffuse, p, clear);
    imageStore(gInstanceId, p, ivec4(-1));
    imageStore(gDirectLightAccum, p, clear);
    imageStore(gIndirectLightAccum, p, clear);
    imageStore(gReflection, p, clear);
    imageStore(gRefraction, p, clear);
    imageStore(gTransparent, p, clear);
    imageStore(gFlow, p, vec4(0.0));
    imageStore(gReactiveMask, p, vec4(0.0));
    imageStore(gLockMask, p, vec4(0.0));
    imageStore(gDepth, p, vec4(1.0));
    imageStore(gFilteredDirectLight, p, clear);
    imageStore(gFilteredIndirectLight, p, clear);
    outColor = vec4(0.0);
}
