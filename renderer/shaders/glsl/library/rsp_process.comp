#version 450
// Vertex processing of a workload's vertices: one thread a vertex, from
// `vertexStart` on. Positions go through the world and view-projection
// matrices to screen pixels; texture coordinates are moved back along their
// velocity or generated from the normal; colours are the vertex colour or
// the lights' sum; alpha is the vertex alpha or the fog factor.
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
#include "records/draw_records.glsl"

layout(local_size_x = 64) in;
layout(push_constant, scalar) uniform RSPProcessCBBlock { RSPProcessCB gConstants; };

layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform textureBuffer srcTc;
layout(set = 0, binding = 4) uniform textureBuffer srcTcVel;
layout(set = 0, binding = 5) uniform utextureBuffer srcCol;
layout(set = 0, binding = 6) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 7) uniform utextureBuffer srcViewProjIndices;
layout(set = 0, binding = 8) uniform utextureBuffer srcWorldIndices;
layout(set = 0, binding = 9) uniform utextureBuffer srcFogIndices;
layout(set = 0, binding = 10) uniform utextureBuffer srcLightIndices;
layout(set = 0, binding = 11) uniform utextureBuffer srcLightCounts;
layout(set = 0, binding = 12) uniform utextureBuffer srcLookAtIndices;
layout(set = 0, binding = 13, scalar) readonly buffer ViewportBlock { RSPViewport rspViewportVector[]; };
layout(set = 0, binding = 14, scalar) readonly buffer FogBlock { RSPFog rspFogVector[]; };
layout(set = 0, binding = 15, scalar) readonly buffer LightBlock { RSPLight rspLightVector[]; };
layout(set = 0, binding = 16, scalar) readonly buffer LookAtBlock { RSPLookAt rspLookAtVector[]; };
layout(set = 0, binding = 17, scalar) readonly buffer ViewProjBlock { mat4 viewProjTransforms[]; };
layout(set = 0, binding = 18, scalar) readonly buffer WorldBlock { mat4 worldTransforms[]; };
layout(set = 0, binding = 19, scalar) writeonly buffer ScreenPosBlock { vec4 dstPos[]; };
layout(set = 0, binding = 20, scalar) writeonly buffer TexcoordBlock { vec2 dstTc[]; };
layout(set = 0, binding = 21, scalar) writeonly buffer ColorBlock { vec4 dstCol[]; };

// The host matrices are stored row after row and points are row vectors:
// read as GLSL's column-major mat4, the stored matrix is the transpose, so
// a point is M * p and a direction d, times the stored matrix's transpose,
// is d * M.
vec3 direction(mat4 world, vec3 d) { return (vec4(d, 0.0) * world).xyz; }
vec3 normalized(vec3 v) {
    float len = length(v);
    return len > 0.0 ? v / len : v;
}
vec3 fetch3(textureBuffer b, int i) { return vec3(texelFetch(b, 3 * i).r, texelFetch(b, 3 * i + 1).r, texelFetch(b, 3 * i + 2).r); }
vec2 fetch2(textureBuffer b, int i) { return vec2(texelFetch(b, 2 * i).r, texelFetch(b, 2 * i + 1).r); }

void main() {
    uint t = gl_GlobalInvocationID.x;
    if (t >= gConstants.vertexCount) return;
    int v = int(gConstants.vertexStart + t);
    uint g = texelFetch(srcViewProjIndices, v).r;
    mat4 VP = viewProjTransforms[g];
    mat4 W = worldTransforms[texelFetch(srcWorldIndices, v).r];
    vec3 n = vec3(texelFetch(srcNorm, 4 * v).r, texelFetch(srcNorm, 4 * v + 1).r, texelFetch(srcNorm, 4 * v + 2).r) * (1.0 / 127.0);
    float back = 1.0 - gConstants.curFrameWeight;

    vec3 p = fetch3(srcPos, v);
    vec3 moved = p - fetch3(srcVel, v) * back;
    vec4 c = VP * (W * vec4(moved, 1.0));

    float alpha;
    uint f = texelFetch(srcFogIndices, v).r;
    if (f > 0u) {
        RSPFog fog = rspFogVector[f - 1u];
        alpha = clamp((max(c.z, 0.0) / c.w * fog.mul + fog.offset) / 255.0, 0.0, 1.0);
    } else {
        alpha = float(texelFetch(srcCol, 4 * v + 3).r) / 255.0;
    }

    vec2 tc = fetch2(srcTc, v);
    uint L = texelFetch(srcLookAtIndices, v).r;
    if ((L & 1u) == 0u) {
        tc -= fetch2(srcTcVel, v) * back;
    } else {
        RSPLookAt la = rspLookAtVector[L >> 2];
        vec3 dx = normalized(direction(W, la.x));
        vec3 dy = normalized(direction(W, la.y));
        vec2 g2 = clamp(vec2(dot(n, dx), dot(n, dy)), -1.0, 1.0);
        // 325.9493 is 1024 / pi in single precision.
        vec2 generated = (L & 2u) != 0u ? acos(-g2) * 325.9493 : (g2 + 1.0) * 512.0;
        tc = tc * (1.0 / 65536.0) * generated;
    }

    vec3 rgb;
    uint k = texelFetch(srcLightCounts, v).r;
    if (k == 0u) {
        rgb = vec3(texelFetch(srcCol, 4 * v).r, texelFetch(srcCol, 4 * v + 1).r, texelFetch(srcCol, 4 * v + 2).r) / 255.0;
    } else {
        uint i0 = texelFetch(srcLightIndices, v).r;
        vec3 acc = rspLightVector[i0 + k - 1u].col;
        for (uint i = i0; i < i0 + k - 1u; i++) {
            RSPLight l = rspLightVector[i];
            if (l.kc == 0u) {
                acc += l.col * max(dot(n, normalized(direction(W, l.posDir))), 0.0);
            } else {
                vec3 q = (W * vec4(p, 1.0)).xyz;
                vec3 delta = l.posDir - q;
                float r = sqrt(delta.x * delta.x + delta.y * delta.y + 2.0 * delta.z * delta.z);
                if (r > 0.0) delta /= r;
                float a = clamp(dot(n, direction(W, delta)) * 4.0, 0.0, 1.0);
                float den = 0.0625 * float(l.kc) + 0.5 + (float(l.kl) * (1.0 / 32768.0)) * r +
                            (float(l.kq) * (1.0 / 524288.0)) * (r * r);
                float att = mod(1.0 / den, 1.0000009536743164);
                acc += l.col * a * att;
            }
        }
        rgb = min(acc, vec3(1.0));
    }

    if (c.w == 0.0) c.w = 0.000001;
    RSPViewport vp = rspViewportVector[g];
    vec3 s = vec3(c.x / c.w, c.y / -c.w, c.z / c.w) * vp.scale + vp.translate;
    dstPos[v] = vec4(s, c.w);
    dstTc[v] = tc;
    dstCol[v] = vec4(rgb, alpha);
}
