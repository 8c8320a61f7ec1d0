#pragma once
// How one framebuffer pair of a workload is laid out on its target: the
// console's 4:3 picture on a target of another aspect ratio. Rectangles are
// compressed horizontally towards anchors so that they keep their shape, 3D
// views that span the screen are widened to the whole target, and elements
// with horizontal origins stick to the left, centre or right edge. Every
// draw call becomes one compact draw record the framebuffer renderer records.
#include <cstdint>
#include <vector>

#include "prism/fixed_rect.h"
#include "prism/frame/workload.h"
#include "prism/vectors.h"
#include "rhi/rhi.h"
#include "shaders/raster_records.h"

namespace Prism {

class ShaderAdoption;


class RasterShaderCache;

// One draw of a pair, in the order it is recorded.
struct DrawRecord {
    enum Kind : int32_t {
        Nothing = 0,
        Indexed3D = 2,       // indexed draw of a 3D projection
        ScreenTriangles = 3, // screen-triangle projection
        Rectangles = 4,      // rectangle projection
        FillClear = 5,
        VertexTest = 6,
    };
    // Bits of `flags`.
    static constexpr uint8_t FlagVertexTestIndices = 1u << 0; // draw through the vertex-test index buffer
    static constexpr uint8_t FlagNoise = 1u << 1;             // run the post-blend dither-noise passes
    static constexpr uint8_t FlagNoiseDarkenOnly = 1u << 2;

    int32_t kind = Nothing;
    RenderParams renderParams;          // kinds 2 to 4
    rhi::RenderRect clearRect;          // kind 5, target pixels
    float4 clearValue;                  // kind 5; a depth clear's depth is x
    RSPVertexTestZCB vertexTest;        // kind 6
    const rhi::RenderPipeline* pipeline = nullptr;
    float2 screenScale{1.0f, 1.0f};
    float2 screenOffset;
    rhi::RenderRect scissor;            // target pixels
    uint32_t start = 0;                 // first index (kind 2) or vertex (kinds 3, 4)
    uint32_t triangleCount = 0;
    uint8_t flags = 0;
};

// What the layout decisions read of the renderer's parameters.
struct PairLayoutParams {
    float2 resolutionScale{1.0f, 1.0f};
    uint32_t framebufferWidth = 0;  // native pixels
    uint32_t framebufferHeight = 0; // native pixels
    uint32_t targetWidth = 0;       // target pixels
    uint32_t targetHeight = 0;      // target pixels
    float sourceAspectRatio = 4.0f / 3.0f;
    float targetAspectRatio = 4.0f / 3.0f;
    float extendedAspectPercentage = 0.0f; // 0 to 1
    float horizontalMisalignment = 0.0f;   // target pixels
    bool ubershadersOnly = false;
    // The drawing path's take-up of new specialised shaders; none: every
    // ready one.
    ShaderAdoption* adoption = nullptr;
    bool postBlendNoise = false;
    bool postBlendNoiseNegativeOnly = false;
    uint32_t drawCallLimit = UINT32_MAX; // over the pair's draw calls
    float forcedAspectRatioScale = 1.0f;
};

// Origin values at or above this anchor nothing.
constexpr uint16_t NoOrigin = 2048;

// The anchor x of an origin, in native pixels, for framebuffer width W and
// extended-aspect percentage e.
float originAnchor(uint32_t origin, uint32_t W, float e);
rhi::RenderRect scaleRectToScissor(const FixedRect& rect, float2 scale, uint32_t W, float stretch, float e,
                                   int32_t misalignment, uint32_t leftOrigin, uint32_t rightOrigin);
rhi::RenderViewport scaleRectToViewport(const FixedRect& rect, float2 scale, uint32_t W, float stretch, float e,
                                        float misalignment, uint32_t leftOrigin, uint32_t rightOrigin);
rhi::RenderRect clampScissorToViewport(const rhi::RenderViewport& viewport, const rhi::RenderRect& scissor);

// The aspect decision of a pair whose scissor is `scissor`.
struct AspectDecision {
    float ratio = 0.0f;
    bool sourceMatch = false;
    bool forced = false;
    float aspectRatioScale = 1.0f;
};
AspectDecision decideAspect(const FixedRect& scissor, const PairLayoutParams& params);

// The viewport area of a transform group in 10.2 units (not cut to any
// scissor): its viewport record moved by the group's four clip ratios.
FixedRect transformViewportRect(const DrawData& data, uint32_t transformIndex);

// Appends one render-index record and one draw record per draw call of the
// pair (up to the draw-call limit) and the records' indices, in draw order,
// to `group`. Pipelines come from `shaderCache` (none without one).
struct PairLayoutOutput {
    std::vector<DrawRecord>& records;
    std::vector<RenderIndices>& renderIndices;
    std::vector<uint32_t>& group;
};
void layoutFramebufferPair(const Workload& workload, uint32_t pairIndex, bool hasColorTarget,
                           const PairLayoutParams& params, const RasterShaderCache* shaderCache,
                           const PairLayoutOutput& output);

} // namespace Prism
