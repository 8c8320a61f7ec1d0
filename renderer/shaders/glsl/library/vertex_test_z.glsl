// Keeps or collapses the faces guarded by one tested vertex: the vertex's
// screen position is compared with the depth already drawn there. Behind it,
// every guarded index becomes the vertex itself, so the faces draw nothing;
// otherwise (and off the target) the faces are copied as they are. One group
// of one thread.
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
    vec2 scaled = floor(position.xy * gConstants.resolutionScale);
#ifdef MULTISAMPLED
    ivec2 size = textureSize(gBackgroundDepth);
#else
    ivec2 size = textureSize(gBackgroundDepth, 0);
#endif
    // A vertex off the target has no depth drawn at its place to be behind:
    // its faces are kept, and the depth test decides their pixels as any
    // others'. (A fetch there would read outside the image.)
    bool inside = all(greaterThanEqual(scaled, vec2(0.0))) && all(lessThan(scaled, vec2(size)));
    bool hidden = false;
    if (inside) {
        // Level 0 of a single-sampled target, sample 0 of a multisampled one.
        hidden = texelFetch(gBackgroundDepth, ivec2(scaled), 0).r <= position.z;
    }
    for (uint i = 0u; i < gConstants.indexCount; i++)
        dstFaceIndices[gConstants.dstIndexStart + i] = hidden ? v : srcFaceIndices[gConstants.srcIndexStart + i];
}
