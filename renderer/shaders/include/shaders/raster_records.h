#pragma once
// Host side of the records only the raster programs read (the others are in
// prism/frame/draw_records.h). The GLSL blocks in glsl/raster/raster_records.glsl
// declare the same fields at the same offsets.
#include <cstddef>
#include <cstdint>

namespace Prism {

// Constant buffer `FrParams`, set 0 binding 1.
struct FrameParams {
    uint32_t frameCount = 0;
    uint32_t viewUbershaders = 0;
    float ditherNoiseStrength = 1.0f;
};

// Constant buffer `FbParams`, set 3 binding 0.
struct FramebufferParams {
    float resolution[2] = {};      // target size in console pixels
    float resolutionScale[2] = {}; // target pixels per console pixel
    float horizontalMisalignment = 0.0f;
};

// Structured buffer `instanceRenderIndices`, set 0 binding 5, one per draw.
struct RenderIndices {
    uint32_t instanceIndex = 0;
    uint32_t faceIndicesStart = 0;
    uint32_t rdpTileIndex = 0;
    uint32_t rdpTileCount = 0;
    uint32_t highlightColor = 0; // RGBA8, red in the low byte; 0 draws normally
};

// Push constants `gConstants` of every raster pipeline.
struct RasterParams {
    uint32_t renderIndex = 0;
    uint32_t padding[3] = {};
    float screenScale[2] = {1.0f, 1.0f};
    float screenOffset[2] = {};
};

static_assert(sizeof(FrameParams) == 12);
static_assert(sizeof(FramebufferParams) == 20);
static_assert(offsetof(FramebufferParams, horizontalMisalignment) == 16);
static_assert(sizeof(RenderIndices) == 20);
static_assert(offsetof(RenderIndices, highlightColor) == 16);
static_assert(sizeof(RasterParams) == 32);
static_assert(offsetof(RasterParams, screenScale) == 16);
static_assert(offsetof(RasterParams, screenOffset) == 24);

} // namespace Prism
