// The raster vertex program. Positions arrive in console screen pixels
// (x, y), depth and the clip w, except a rectangle's, which is the unit
// square's corner (-1 to 1, y up) that its screen transform places. The
// screen transform works with y up; the target's y points down.
#extension GL_GOOGLE_include_directive : require
#include "raster/render_params.glsl"

layout(location = 0) in vec4 iPosition;
layout(location = 1) in vec2 iUV;
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec4 iLightPos;
layout(location = 4) in vec4 iLightBase;
layout(location = 5) in vec4 iLightNorm;

layout(location = 0) out vec2 oUV;
layout(location = 1) out vec4 oSmoothColor;
#ifdef FLAT_COLOR
layout(location = 2) flat out vec4 oFlatColor;
#endif
layout(location = 3) out vec4 oLightPos;
layout(location = 4) out vec4 oLightBase;
layout(location = 5) out vec4 oLightNorm;
layout(location = 6) flat out vec2 oLightInfo;

void main() {
    RenderParams rp = currentRenderParams();
    vec2 ndc = bitOf(rp.flags, FlagRectangle) ? iPosition.xy
                                              : vec2(1.0, -1.0) * (iPosition.xy / FbParams.resolution * 2.0 - 1.0);
    ndc = ndc * gConstants.screenScale + gConstants.screenOffset;
    ndc.y = -ndc.y;
    // Rectangles and copies are flat on the screen; a w of 0 would divide by 0.
    bool flatOnScreen = bitOf(rp.flags, FlagRectangle) || cycleType(rp) >= CycleCopy;
    float w = (flatOnScreen || iPosition.w == 0.0) ? 1.0 : iPosition.w;
    // Depth source select: the whole primitive takes the primitive depth.
    float z = iPosition.z;
    if (bitOf(rp.omL, 2u)) {
        z = instanceRDPParams[currentRenderIndices().instanceIndex].primDepth.x;
    }
    gl_Position = vec4(ndc * w, z * w, w);
    oUV = iUV;
    oSmoothColor = iColor;
#ifdef FLAT_COLOR
    oFlatColor = iColor;
#endif
    oLightPos = iLightPos;
    oLightBase = iLightBase;
    oLightNorm = iLightNorm;
    oLightInfo = vec2(0.0);
}
