#version 450
// World-space vertex processing for frame interpolation: one thread a
// vertex, from `vertexStart` on, giving the world position, the normal and
// the velocity since the previous frame.
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
#include "records/draw_records.glsl"

layout(local_size_x = 64) in;
layout(push_constant, scalar) uniform RSPWorldCBBlock { RSPWorldCB gConstants; };
layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 4) uniform utextureBuffer srcIndices;
layout(set = 0, binding = 5, scalar) readonly buffer WorldBlock { mat4 worldMats[]; };
layout(set = 0, binding = 6, scalar) readonly buffer InvTWorldBlock { mat4 invTWorldMats[]; };
layout(set = 0, binding = 7, scalar) readonly buffer PrevWorldBlock { mat4 prevWorldMats[]; };
layout(set = 0, binding = 8, scalar) writeonly buffer PosBlock { vec4 dstPos[]; };
layout(set = 0, binding = 9, scalar) writeonly buffer NormBlock { vec4 dstNorm[]; };
layout(set = 0, binding = 10, scalar) writeonly buffer VelBlock { vec4 dstVel[]; };

vec3 fetch3(textureBuffer b, int i) { return vec3(texelFetch(b, 3 * i).r, texelFetch(b, 3 * i + 1).r, texelFetch(b, 3 * i + 2).r); }

void main() {
    uint t = gl_GlobalInvocationID.x;
    if (t >= gConstants.vertexCount) return;
    int v = int(gConstants.vertexStart + t);
    uint w = texelFetch(srcIndices, v).r;
    vec3 p = fetch3(srcPos, v);
    vec3 e = fetch3(srcVel, v);
    vec3 n = vec3(texelFetch(srcNorm, 4 * v).r, texelFetch(srcNorm, 4 * v + 1).r, texelFetch(srcNorm, 4 * v + 2).r);
    // Stored row after row, the matrices read as their transposes: a point
    // (a row vector) times the stored matrix is M * p here.
    vec4 pos = worldMats[w] * vec4(p - e * (1.0 - gConstants.curFrameWeight), 1.0);
    vec4 prev = prevWorldMats[w] * vec4(p - e * (1.0 - gConstants.prevFrameWeight), 1.0);
    dstPos[v] = pos;
    dstNorm[v] = n == vec3(0.0) ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(normalize((invTWorldMats[w] * vec4(n, 0.0)).xyz), 1.0);
    dstVel[v] = pos - prev;
}
