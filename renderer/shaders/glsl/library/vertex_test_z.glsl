// Keeps or collapses the faces guarded by one tested vertex: the vertex's
// screen position is compared with the depth already drawn there. Behind it,
// every guarded index becomes the vertex itself, so the faces draw nothing;
// otherwise the faces are copied as they are. One group of one thread.
#extension GL_EXT_samplerless_texture_functions : require
#include "records/draw_records.glsl"

layout(local_size_x = 1) in;
layout(push_constant, scalar) uniform RSPVertexTestZCBBlock { RSPVertexTestZCB gConstants; };
layout(set = 0, binding = 1, scalar) readonly buffer ScreenPosBlock { vec4 screenPos[]; };
layout(set = 0, binding = 2, scalar) readonly buffer SrcFaceBlock { uint srcFaceIndices[]; };
layout(set = 0, binding = 3, scalar) buffer DstFaceBlock { uint dstFaceIndices[]; };
#ifdef MULTISAMPLED
layout(set = 1, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 1, binding = 2) uniform texture2D gBackgroundDepth;
#endif

void main() {
    uint v = gConstants.vertexIndex;
    vec4 position = screenPos[v];
    ivec2 pixel = ivec2(position.xy * gConstants.resolutionScale);
    // Level 0 of a single-sampled target, sample 0 of a multisampled one.
    float depth = texelFetch(gBackgroundDepth, pixel, 0).r;
    bool hidden = depth <= position.z;
    for (uint i = 0u; i < gConstants.indexCount; i++)
        dstFaceIndices[gConstants.dstIndexStart + i] = hidden ? v : srcFaceIndices[gConstants.srcIndexStart + i];
}
