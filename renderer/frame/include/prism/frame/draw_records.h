#pragma once
// Records the GPU programs read from the draw buffers and push constants.
// Their byte layouts are part of the shader interface: the GLSL blocks in
// renderer/shaders/glsl/records/draw_records.glsl declare the same fields at
// the same offsets (scalar block layout), and the asserts below pin them.
#include <cstddef>
#include <cstdint>

#include "prism/vectors.h"

namespace Prism {

struct RDPParams {
    float4 primColor;
    float2 primLOD;   // LOD fraction, minimum level
    float2 primDepth; // z, delta z
    float4 envColor;
    float4 fogColor;
    float4 blendColor;
    float3 keyCenter;
    float3 keyScale;
    int32_t convertK[6] = {};
};

// The colour-combiner and other-mode words of a draw call and its flags.
struct RenderParams {
    uint32_t ccL = 0;
    uint32_t ccH = 0;
    uint32_t omL = 0;
    uint32_t omH = 0;
    uint32_t flags = 0;
};

struct RDPTile {
    int32_t fmt = 0;
    int32_t siz = 0;
    int32_t stride = 0;
    int32_t address = 0;
    int32_t palette = 0;
    int32_t masks = 0;
    int32_t maskt = 0;
    float shifts = 0.0f;
    float shiftt = 0.0f;
    // Tile coordinates in 10.2 units.
    float uls = 0.0f;
    float ult = 0.0f;
    float lrs = 0.0f;
    float lrt = 0.0f;
    int32_t cms = 0;
    int32_t cmt = 0;
    uint32_t nativeSampler = 0;
};

struct GPUTile {
    // Bits 0-5 of `flags` are the texture slots' (Prism::GPUTileFlag in
    // prism/framebuffers/texture_slots.h): bit 2 samples a framebuffer tile
    // copy, bit 3 reads texels from the image of the whole texture memory
    // (a tile that reaches past it).
    static constexpr uint32_t FlagTileCopy = 1u << 2;
    static constexpr uint32_t FlagWholeImage = 1u << 3;
    static constexpr uint32_t NoNeighbour = 0xFFFFFFFFu;

    float2 ulScale;
    float2 tcScale;
    uint2 texelShift;
    uint2 texelMask;
    uint32_t textureIndex = 0;
    float3 textureDimensions;
    uint32_t flags = 0;
    // Texture slots of the rectangles that continue this one to the right
    // and downwards, or NoNeighbour.
    uint32_t neighbourRight = NoNeighbour;
    uint32_t neighbourDown = NoNeighbour;
    uint32_t neighbourPad = 0;
};

struct RSPViewport {
    float3 scale;
    float3 translate;
};

struct RSPFog {
    float mul = 0.0f;
    float offset = 0.0f;
};

// The attenuation factors are the console's byte values; the GPU program
// converts them.
struct RSPLight {
    float3 posDir;
    float3 col;
    float3 colc;
    uint32_t kc = 0;
    uint32_t kl = 0;
    uint32_t kq = 0;
};

struct RSPLookAt {
    float3 x;
    float3 y;
};

struct FLNOPixelLight {
    float4 posCa;
    float4 col;
    float4 dir;
};

struct FLNOPixelLightSet {
    static constexpr uint32_t MaxLights = 10;
    uint32_t count = 0;
    uint32_t pad0 = 0;
    uint32_t pad1 = 0;
    uint32_t pad2 = 0;
    FLNOPixelLight lights[MaxLights];
};

// Push constants of the vertex-processing compute passes.
struct RSPProcessCB {
    uint32_t vertexStart = 0;
    uint32_t vertexCount = 0;
    float prevFrameWeight = 0.0f;
    float curFrameWeight = 0.0f;
};
using RSPWorldCB = RSPProcessCB;

struct RSPModifyCB {
    uint32_t modifyCount = 0;
};

struct RSPVertexTestZCB {
    float2 resolutionScale;
    uint32_t vertexIndex = 0;
    uint32_t srcIndexStart = 0;
    uint32_t dstIndexStart = 0;
    uint32_t indexCount = 0;
};

struct RSPSmoothNormalCB {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
};

#define PRISM_FIELD_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "::" #field)

static_assert(sizeof(RDPParams) == 128);
PRISM_FIELD_AT(RDPParams, primColor, 0);
PRISM_FIELD_AT(RDPParams, primLOD, 16);
PRISM_FIELD_AT(RDPParams, primDepth, 24);
PRISM_FIELD_AT(RDPParams, envColor, 32);
PRISM_FIELD_AT(RDPParams, fogColor, 48);
PRISM_FIELD_AT(RDPParams, blendColor, 64);
PRISM_FIELD_AT(RDPParams, keyCenter, 80);
PRISM_FIELD_AT(RDPParams, keyScale, 92);
PRISM_FIELD_AT(RDPParams, convertK, 104);

static_assert(sizeof(RenderParams) == 20);
PRISM_FIELD_AT(RenderParams, flags, 16);

static_assert(sizeof(RDPTile) == 64);
PRISM_FIELD_AT(RDPTile, shifts, 28);
PRISM_FIELD_AT(RDPTile, uls, 36);
PRISM_FIELD_AT(RDPTile, lrt, 48);
PRISM_FIELD_AT(RDPTile, cms, 52);
PRISM_FIELD_AT(RDPTile, nativeSampler, 60);

static_assert(sizeof(GPUTile) == 64);
PRISM_FIELD_AT(GPUTile, tcScale, 8);
PRISM_FIELD_AT(GPUTile, texelShift, 16);
PRISM_FIELD_AT(GPUTile, texelMask, 24);
PRISM_FIELD_AT(GPUTile, textureIndex, 32);
PRISM_FIELD_AT(GPUTile, textureDimensions, 36);
PRISM_FIELD_AT(GPUTile, flags, 48);
PRISM_FIELD_AT(GPUTile, neighbourRight, 52);
PRISM_FIELD_AT(GPUTile, neighbourDown, 56);
PRISM_FIELD_AT(GPUTile, neighbourPad, 60);

static_assert(sizeof(RSPViewport) == 24);
PRISM_FIELD_AT(RSPViewport, translate, 12);
static_assert(sizeof(RSPFog) == 8);
static_assert(sizeof(RSPLight) == 48);
PRISM_FIELD_AT(RSPLight, col, 12);
PRISM_FIELD_AT(RSPLight, colc, 24);
PRISM_FIELD_AT(RSPLight, kc, 36);
PRISM_FIELD_AT(RSPLight, kq, 44);
static_assert(sizeof(RSPLookAt) == 24);
PRISM_FIELD_AT(RSPLookAt, y, 12);

static_assert(sizeof(FLNOPixelLight) == 48);
static_assert(sizeof(FLNOPixelLightSet) == 496);
PRISM_FIELD_AT(FLNOPixelLightSet, lights, 16);

static_assert(sizeof(RSPProcessCB) == 16);
PRISM_FIELD_AT(RSPProcessCB, prevFrameWeight, 8);
PRISM_FIELD_AT(RSPProcessCB, curFrameWeight, 12);
static_assert(sizeof(RSPModifyCB) == 4);
static_assert(sizeof(RSPVertexTestZCB) == 24);
PRISM_FIELD_AT(RSPVertexTestZCB, vertexIndex, 8);
PRISM_FIELD_AT(RSPVertexTestZCB, indexCount, 20);
static_assert(sizeof(RSPSmoothNormalCB) == 8);

#undef PRISM_FIELD_AT

} // namespace Prism
