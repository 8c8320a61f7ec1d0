#version 460
#extension GL_GOOGLE_include_directive : require
// Reads one of each shader-visible record and writes its fields, in
// declaration order, as 32-bit words.
#include "records/draw_records.glsl"

layout(local_size_x = 1) in;
layout(set = 0, binding = 0, scalar) readonly buffer B0 { RDPParams rdpParams; };
layout(set = 0, binding = 1, scalar) readonly buffer B1 { RenderParams renderParams; };
layout(set = 0, binding = 2, scalar) readonly buffer B2 { RDPTile rdpTile; };
layout(set = 0, binding = 3, scalar) readonly buffer B3 { GPUTile gpuTile; };
layout(set = 0, binding = 4, scalar) readonly buffer B4 { RSPViewport viewport; };
layout(set = 0, binding = 5, scalar) readonly buffer B5 { RSPFog fog; };
layout(set = 0, binding = 6, scalar) readonly buffer B6 { RSPLight light; };
layout(set = 0, binding = 7, scalar) readonly buffer B7 { RSPLookAt lookAt; };
layout(set = 0, binding = 8, scalar) readonly buffer B8 { FLNOPixelLightSet lightSet; };
layout(set = 0, binding = 9, scalar) readonly buffer B9 { RSPProcessCB processCB; };
layout(set = 0, binding = 10, scalar) readonly buffer B10 { RSPModifyCB modifyCB; };
layout(set = 0, binding = 11, scalar) readonly buffer B11 { RSPVertexTestZCB vertexTestCB; };
layout(set = 0, binding = 12, scalar) readonly buffer B12 { RSPSmoothNormalCB smoothNormalCB; };
layout(set = 0, binding = 13, scalar) writeonly buffer Out { uint words[]; };

uint n = 0;
void put(uint v) { words[n++] = v; }
void put(int v) { put(uint(v)); }
void put(float v) { put(floatBitsToUint(v)); }
void put(vec2 v) { put(v.x); put(v.y); }
void put(vec3 v) { put(v.x); put(v.y); put(v.z); }
void put(vec4 v) { put(v.x); put(v.y); put(v.z); put(v.w); }
void put(uvec2 v) { put(v.x); put(v.y); }

void main() {
    put(rdpParams.primColor); put(rdpParams.primLOD); put(rdpParams.primDepth); put(rdpParams.envColor);
    put(rdpParams.fogColor); put(rdpParams.blendColor); put(rdpParams.keyCenter); put(rdpParams.keyScale);
    for (int i = 0; i < 6; i++) put(rdpParams.convertK[i]);

    put(renderParams.ccL); put(renderParams.ccH); put(renderParams.omL); put(renderParams.omH); put(renderParams.flags);

    put(rdpTile.fmt); put(rdpTile.siz); put(rdpTile.stride); put(rdpTile.address); put(rdpTile.palette);
    put(rdpTile.masks); put(rdpTile.maskt); put(rdpTile.shifts); put(rdpTile.shiftt); put(rdpTile.uls);
    put(rdpTile.ult); put(rdpTile.lrs); put(rdpTile.lrt); put(rdpTile.cms); put(rdpTile.cmt); put(rdpTile.nativeSampler);

    put(gpuTile.ulScale); put(gpuTile.tcScale); put(gpuTile.texelShift); put(gpuTile.texelMask);
    put(gpuTile.textureIndex); put(gpuTile.textureDimensions); put(gpuTile.flags); put(gpuTile.neighbourRight);
    put(gpuTile.neighbourDown); put(gpuTile.neighbourPad);

    put(viewport.scale); put(viewport.translate);
    put(fog.mul); put(fog.offset);
    put(light.posDir); put(light.col); put(light.colc); put(light.kc); put(light.kl); put(light.kq);
    put(lookAt.x); put(lookAt.y);

    put(lightSet.count); put(lightSet.pad0); put(lightSet.pad1); put(lightSet.pad2);
    for (int i = 0; i < 10; i++) {
        put(lightSet.lights[i].posCa); put(lightSet.lights[i].col); put(lightSet.lights[i].dir);
    }

    put(processCB.vertexStart); put(processCB.vertexCount); put(processCB.prevFrameWeight); put(processCB.curFrameWeight);
    put(modifyCB.modifyCount);
    put(vertexTestCB.resolutionScale); put(vertexTestCB.vertexIndex); put(vertexTestCB.srcIndexStart);
    put(vertexTestCB.dstIndexStart); put(vertexTestCB.indexCount);
    put(smoothNormalCB.indexStart); put(smoothNormalCB.indexCount);
}
