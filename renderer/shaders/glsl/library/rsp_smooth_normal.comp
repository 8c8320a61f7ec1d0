#version 450
// Gives each vertex of a triangle list the normal of its face: one
// invocation a face, from index `indexStart` on.
layout(local_size_x = 64) in;
layout(push_constant) uniform RSPSmoothNormalCB { uint indexStart; uint indexCount; } gConstants;
layout(set = 0, binding = 1, std430) readonly buffer WorldPositions { vec4 srcWorldPos[]; };
layout(set = 0, binding = 3, std430) readonly buffer FaceIndices { uint srcFaceIndices[]; };
layout(set = 0, binding = 4, std430) writeonly buffer WorldNormals { vec4 dstWorldNorm[]; };

void main() {
    uint face = gl_GlobalInvocationID.x;
    if (face * 3u + 2u >= gConstants.indexCount) return;
    uint first = gConstants.indexStart + face * 3u;
    uint a = srcFaceIndices[first], b = srcFaceIndices[first + 1u], c = srcFaceIndices[first + 2u];
    vec3 pa = srcWorldPos[a].xyz;
    vec3 n = cross(srcWorldPos[b].xyz - pa, srcWorldPos[c].xyz - pa);
    vec4 normal = vec4(length(n) > 0.0 ? normalize(n) : vec3(0.0), 0.0);
    dstWorldNorm[a] = normal;
    dstWorldNorm[b] = normal;
    dstWorldNorm[c] = normal;
}
