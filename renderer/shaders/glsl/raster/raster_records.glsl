// Records and resources every raster program reads: the raster pipeline
// layout's four sets and its push constants. The host records are in
// shaders/raster_records.h.
#ifndef PRISM_RASTER_RECORDS_GLSL
#define PRISM_RASTER_RECORDS_GLSL
#extension GL_EXT_samplerless_texture_functions : require
#include "records/draw_records.glsl"

struct RenderIndices {
    uint instanceIndex;
    uint faceIndicesStart;
    uint rdpTileIndex;
    uint rdpTileCount;
    uint highlightColor;
};

layout(set = 0, binding = 1, scalar) uniform FrameParamsBlock {
    uint frameCount;
    uint viewUbershaders;
    float ditherNoiseStrength;
} FrParams;
layout(set = 0, binding = 2, scalar) readonly buffer InstanceRDPParamsBlock { RDPParams instanceRDPParams[]; };
layout(set = 0, binding = 3, scalar) readonly buffer RDPTilesBlock { RDPTile RDPTiles[]; };
layout(set = 0, binding = 4, scalar) readonly buffer GPUTilesBlock { GPUTile GPUTiles[]; };
layout(set = 0, binding = 5, scalar) readonly buffer RenderIndicesBlock { RenderIndices instanceRenderIndices[]; };
layout(set = 0, binding = 6, scalar) readonly buffer DynamicRenderParamsBlock { RenderParams DynamicRenderParams[]; };

// The texture array's size is fixed per pipeline from the device's limit.
layout(constant_id = 5) const uint textureArraySize = 1u;
layout(set = 1, binding = 0) uniform texture2D gTextures[textureArraySize];
layout(set = 2, binding = 0) uniform texture2D gTMEM[textureArraySize];

layout(set = 3, binding = 0, scalar) uniform FramebufferParamsBlock {
    vec2 resolution;
    vec2 resolutionScale;
    float horizontalMisalignment;
} FbParams;

layout(push_constant, scalar) uniform RasterParamsBlock {
    uint renderIndex;
    uint padding[3];
    vec2 screenScale;
    vec2 screenOffset;
} gConstants;

RenderIndices currentRenderIndices() { return instanceRenderIndices[gConstants.renderIndex]; }

#endif
