#pragma once
// One graphics task of the console as the renderer draws it: the draw data
// the display lists produced, the GPU buffers that mirror it, and the
// framebuffer pairs with their projections and draw calls. The workload
// queue keeps four and reuses them: `begin` empties a workload, every list
// keeps its storage, and pairs, projections and draw calls are reused in
// place behind live counts.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "prism/draw_status.h"
#include "prism/fixed_rect.h"
#include "prism/frame/draw_records.h"
#include "prism/frame/free_camera.h"
#include "prism/frame/tile_records.h"
#include "prism/framebuffers/framebuffer_operation.h"
#include "prism/framebuffers/scene_lights.h"
#include "prism/framebuffers/texture_pool.h"
#include "prism/material_application.h"
#include "prism/preset_material.h"
#include "prism/vectors.h"
#include "rhi/rhi.h"

namespace Prism {

struct BufferUploader;
struct QueueWorker;

// Elements [start, end) of a draw-data list are not on the GPU yet.
struct DrawRange {
    uint64_t start = 0;
    uint64_t end = 0;
};

// The GPU side of one draw-data list; the buffer uploader creates, grows and
// fills it.
struct DrawBuffer {
    std::unique_ptr<rhi::RenderBuffer> uploadBuffer;
    std::unique_ptr<rhi::RenderBuffer> buffer;
    // Views of `buffer`, one per format of the upload entry, in its order.
    std::vector<std::unique_ptr<rhi::RenderBufferFormattedView>> formattedViews;
    uint64_t allocatedBytes = 0;
};

// A buffer the vertex-processing passes write; `producedBytes` is where the
// next pass of this workload starts writing.
struct OutputBuffer {
    std::unique_ptr<rhi::RenderBuffer> buffer;
    uint64_t allocatedBytes = 0;
    uint64_t producedBytes = 0;
};

struct OutputBuffers {
    OutputBuffer screenPosBuffer;
    OutputBuffer texcoordBuffer;
    OutputBuffer colorBuffer;
    OutputBuffer worldPosBuffer;
    OutputBuffer worldNormBuffer;
    OutputBuffer worldVelBuffer;
    OutputBuffer testZIndexBuffer;
};

// The interpolation settings of a group of matrices, as the extended
// matrix-group command sets them: an id (0 none, 0xFFFFFFFF matched by
// position) and one mode byte each.
struct MatrixGroup {
    uint32_t id = 0xFFFFFFFFu;
    uint8_t decompose = 1;
    uint8_t pos = 2;
    uint8_t rot = 2;
    uint8_t sca = 2;
    uint8_t skew = 2;
    uint8_t persp = 2;
    uint8_t vert = 0;
    uint8_t tc = 0;
    uint8_t tile = 2;
    uint8_t lookat = 2;
    uint8_t order = 1;
    uint8_t aspect = 0;
    uint8_t edit = 0;
    uint8_t reserved[3] = {};
};
static_assert(sizeof(MatrixGroup) == 20);

using ClipRatios = std::array<int16_t, 4>;

// One entry of the matrix-address map: a world transform or projection
// registered from the matrix at a physical address, by its index in the
// per-world-transform or per-projection group list.
struct MatrixAddressEntry {
    uint32_t address = 0;
    uint32_t index = 0;
};

// Indices of the upload ranges of `Workload::drawRanges`, one per counted
// list of DrawData, in the order DrawData::forEachCountedList visits them.
namespace DrawRangeIndex {
enum : uint32_t {
    PositionFloats, VelocityFloats, TexcoordFloats, TexcoordVelocityFloats, NormalColorBytes, ViewProjIndices,
    WorldIndices, FogIndices, LightIndices, LightCounts, LookAtIndices, FaceIndices, ModifyPositions, RDPParams,
    DrawExtraParams, RenderParams, ViewProjTransforms, WorldTransforms, RDPTiles, GPUTiles, DrawTiles, RSPViewports,
    RSPFogs, RSPLights, RSPLookAts, LoadOperations, TriPositionFloats, TriTexcoordFloats, TriColorFloats,
    LightPositions, LightBases, LightNormals, PixelLightSets,
    Count
};
}

// GPU buffer slots of `Workload::drawBuffers`. Slot 14 is never written.
namespace DrawBufferSlot {
enum : uint32_t {
    Positions, Velocities, Texcoords, TexcoordVelocities, NormalColors, ViewProjIndices, WorldIndices, FogIndices,
    LightIndices, LightCounts, LookAtIndices, FaceIndices, ModifyPositions, RDPParams, Unused, DrawExtraParams,
    RenderParams, RDPTiles, GPUTiles, RSPViewports, RSPFogs, RSPLights, RSPLookAts, WorldTransforms,
    ViewProjTransforms, PrevWorldTransforms, InvTWorldTransforms, TriPositions, TriTexcoords, TriColors,
    LightPositions, LightBases, LightNormals, PixelLightSets,
    Count
};
}

struct DrawData {
    // Per vertex.
    std::vector<float> positionFloats;         // x, y, z
    std::vector<float> velocityFloats;         // x, y, z
    std::vector<float> texcoordFloats;         // s, t
    std::vector<float> texcoordVelocityFloats; // s, t
    std::vector<uint8_t> normalColorBytes;     // 4 per vertex
    std::vector<uint16_t> viewProjIndices;
    std::vector<uint16_t> worldIndices; // its length is the vertex count
    std::vector<uint16_t> fogIndices;
    std::vector<uint16_t> lightIndices;
    std::vector<uint8_t> lightCounts;
    std::vector<uint16_t> lookAtIndices;
    std::vector<uint32_t> faceIndices;     // 3 per triangle
    std::vector<uint32_t> modifyPositions; // 2 per vertex modification
    std::vector<float4> transformedPositions;
    std::vector<float4> screenPositions;
    // Per draw call.
    std::vector<RDPParams> rdpParams;
    std::vector<MaterialDescription> drawExtraParams;
    std::vector<RenderParams> renderParams;
    // Per transform group.
    std::vector<float4x4> viewTransforms;
    std::vector<float4x4> projTransforms;
    std::vector<float4x4> viewProjTransforms;
    std::vector<float4x4> adjustedViewTransforms;
    std::vector<float4x4> adjustedProjTransforms;
    std::vector<float4x4> adjustedViewProjTransforms;
    std::vector<float4x4> savedViewTransforms;
    std::vector<float4x4> savedProjTransforms;
    std::vector<float4x4> savedViewProjTransforms;
    // Per world index.
    std::vector<float4x4> worldTransforms;
    std::vector<float4x4> prevWorldTransforms;
    std::vector<float4x4> invTWorldTransforms;
    std::vector<float4x4> interpWorldTransforms;
    // Per draw tile.
    std::vector<RDPTile> rdpTiles;
    std::vector<RDPTile> interpRdpTiles;
    std::vector<GPUTile> gpuTiles;
    std::vector<DrawCallTile> drawTiles;
    // Per transform group.
    std::vector<RSPViewport> rspViewports;
    std::vector<ClipRatios> clipRatios;
    std::vector<uint16_t> viewportOrigins; // 2048 and above: none
    std::vector<RSPFog> rspFogs;
    std::vector<RSPLight> rspLights;
    std::vector<RSPLookAt> rspLookAts;
    std::vector<RSPLookAt> interpLookAts;
    std::vector<LoadOperation> loadOperations;
    // Screen-space triangles of rectangles and RDP triangles.
    std::vector<float> triPositionFloats; // x, y, z, w
    std::vector<float> triTexcoordFloats; // s, t
    std::vector<float> triColorFloats;    // r, g, b, a
    std::vector<float4> lightPositions;
    std::vector<float4> lightBases;
    std::vector<float4> lightNormals;
    std::vector<FLNOPixelLightSet> pixelLightSets;
    std::vector<MatrixGroup> matrixGroups;
    std::vector<uint32_t> worldMatrixGroups;
    std::vector<uint32_t> viewProjMatrixGroups;
    std::vector<uint32_t> worldSegmentedAddresses;
    std::vector<uint32_t> worldPhysicalAddresses;
    std::vector<uint32_t> worldVertexStarts;
    std::vector<MatrixAddressEntry> matrixAddresses; // in registration order
    // Period of texture coordinates in s and t: a change by more than half
    // of it between game frames is taken as a wrap.
    float2 texcoordWrap{DefaultTexcoordWrap, DefaultTexcoordWrap};
    static constexpr float DefaultTexcoordWrap = 8092.0f;

    // Calls f(list) for the 33 lists that have an upload range, in range
    // order (DrawRangeIndex).
    template <typename F>
    void forEachCountedList(F&& f) const {
        f(positionFloats), f(velocityFloats), f(texcoordFloats), f(texcoordVelocityFloats), f(normalColorBytes);
        f(viewProjIndices), f(worldIndices), f(fogIndices), f(lightIndices), f(lightCounts), f(lookAtIndices);
        f(faceIndices), f(modifyPositions), f(rdpParams), f(drawExtraParams), f(renderParams), f(viewProjTransforms);
        f(worldTransforms), f(rdpTiles), f(gpuTiles), f(drawTiles), f(rspViewports), f(rspFogs), f(rspLights);
        f(rspLookAts), f(loadOperations), f(triPositionFloats), f(triTexcoordFloats), f(triColorFloats);
        f(lightPositions), f(lightBases), f(lightNormals), f(pixelLightSets);
    }

    // Empties every list (keeping its storage) and pushes the neutral
    // entries of transform group 0 and world index 0.
    void reset();
};

// Draw calls the sprite microcode drew for one background image: where the
// first is and how many follow, under the image's texture hash.
struct S2DCommandGroup {
    uint32_t pairIndex = 0;
    uint32_t projectionIndex = 0;
    uint32_t drawCallIndex = 0;
    uint32_t drawCallCount = 0;
    uint64_t key = 0; // 0: no group open
};

// Kinds: 0 a load operation, 1 a texture tile (by `index`), 2 a draw call
// (pair `index`, then projection and call).
struct DebuggerWarning {
    int32_t kind = 0;
    std::string message;
    uint32_t index = 0; // for example the number of a texture-load operation
    uint32_t projectionIndex = 0;
    uint32_t callIndex = 0;
};

// The inspector's view limits, copied at submission.
struct DebugLimits {
    int32_t viewDepthBuffer = 0;
    int32_t viewFramebufferIndex = -1; // pair limit; negative: none
    uint32_t viewFramebufferAddress = 0;
    int32_t viewDrawCallIndex = -1; // draw-call limit; negative: none
    float interpolationWeight = 1.0f; // used while the game is paused
};

// The size of the video-interface image at submission.
struct VISize {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rest[2] = {}; // the remainder of the history value, kept as given
};

namespace ProjectionType {
enum : uint32_t { Perspective = 1, Orthographic = 2, Rectangle = 3, Triangle = 4 };
}

struct DrawCall {
    uint32_t triangleCount = 0;
    FixedRect rect; // of a rectangle draw
    // Texture-rectangle steps, s5.10.
    int16_t rectDsdx = 0;
    int16_t rectDtdy = 0;
    FixedRect scissor;
    // The texture state two rectangles must share to be sampled across their
    // seam: the combiner and other-mode words, then the RDP parameters.
    uint32_t colorCombinerL = 0;
    uint32_t colorCombinerH = 0;
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    RDPParams rdpParams;
    uint32_t tileIndex = 0;
    uint32_t tileCount = 0;
    uint32_t loadIndex = 0;
    uint32_t loadCount = 0;
    DrawStatus changedAttributes;
    uint32_t triPositionStart = 0;
    uint32_t triTexcoordStart = 0;
    uint32_t triColorStart = 0;
    uint32_t faceIndicesStart = 0;
    MaterialDescription material;
    // Built by the HLE state.
    uint32_t workloadIndex = 0;
    uint16_t index16 = 0xFFFF;   // 0xFFFF after a flush; 0 for rectangles and RDP triangles
    uint16_t transformIndex = 0; // into the workload's transform list
    uint16_t rectOrigins[2] = {2048, 2048};    // ulx and lrx origins of a rectangle's alignment
    uint16_t scissorOrigins[2] = {2048, 2048}; // those of its scissor level
    uint32_t fillColor = 0;
    uint8_t scissorAlignMode = 0;
    uint8_t scissorMode = 0;
    uint8_t textureOn = 0;
    uint8_t textureTile = 0;
    uint8_t textureLevels = 0;
    uint8_t noNearClipping = 0;
    uint8_t vertexTestMode = 0;
    uint32_t geometryMode = 0;
    uint32_t objRenderMode = 0;
    uint32_t cullBothMask = 0;
    uint32_t drawCallConstant = 0;
    uint32_t vertexTestIndex = 0;
    uint32_t extendedFlags = 0; // bit 0 force upscaling, bits 1-2 filter override, bit 3 force LOD scaling
    // Lowest and highest world index of the call's vertices.
    uint16_t minWorldMatrix = 0;
    uint16_t maxWorldMatrix = 0;
    // RGBA8 (red in the top byte) the debugger gives the call; 0 for none.
    uint32_t debugColor = 0;

    // Bits 20-21 of the other-mode high word: 0 one-cycle, 1 two-cycle,
    // 2 copy, 3 fill.
    uint32_t cycleType() const { return (otherModeH >> 20) & 3; }
    bool rectHasUnitTexelStep() const { return Prism::rectHasUnitTexelStep(rectDsdx, rectDtdy); }
    bool textureStateEquals(const DrawCall& other) const;
};

// The words the shaders read of a draw call. The combine value holds the
// command's first word in its low half (colorCombinerL), and the shaders read
// that word's selectors from ccH.
inline RenderParams shaderParamsOf(const DrawCall& call, uint32_t flags) {
    return {call.colorCombinerH, call.colorCombinerL, call.otherModeL, call.otherModeH, flags};
}

// The words a draw call was drawn with: its submitted record when the
// workload holds one, else the call's own words without flags.
inline RenderParams renderParamsOf(const DrawData& data, const DrawCall& call) {
    if (call.workloadIndex < data.renderParams.size()) return data.renderParams[call.workloadIndex];
    return shaderParamsOf(call, 0);
}

struct Projection {
    uint32_t type = 0;
    uint32_t transformGroupIndex = 0;
    std::vector<DrawCall> drawCalls; // reused; the first drawCallCount are live
    uint32_t drawCallCount = 0;
    FixedRect scissorRect; // the union of its draw calls' scissors
    SceneLights sceneLights; // the lights its draw calls were lit with
    std::vector<ProjectionLight> lights;

    // Keeps the draw-call list's entries.
    void reset();
    // Copies the call into the next slot and merges its scissor unless null.
    void addDrawCall(const DrawCall& drawCall);
    bool is3D() const { return type == ProjectionType::Perspective || type == ProjectionType::Orthographic; }
};

struct FramebufferPair {
    // Set on a fill-only 16-bit pair whose colour image is the next pair's
    // depth image: the fill is that pair's depth clear, so the pair draws
    // into that depth image alone and has no colour target.
    static constexpr uint32_t FlagDepthClear = 1;

    uint32_t colorAddress = 0;
    uint8_t colorFmt = 0; // 0 RGBA, 2 CI, 3 IA, 4 I
    uint8_t colorSiz = 0; // 0 4-bit, 1 8-bit, 2 16-bit, 3 32-bit
    uint16_t colorWidth = 0;
    uint32_t depthAddress = 0;
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    std::vector<Projection> projections; // reused; the first projectionCount are live
    uint32_t projectionCount = 0;
    uint32_t drawCallCount = 0;
    bool depthRead = false;
    bool depthWrite = false;
    bool syncRequired = false;
    bool fillRectOnly = true;
    // The framebuffer's width, pixel size or console memory changed since it
    // was last drawn: its target's contents no longer stand for it.
    bool colorFormatChanged = false;
    bool depthFormatChanged = false;
    std::vector<uint32_t> fbDiscards; // framebuffer addresses
    std::vector<FramebufferOperation> startFbOperations;
    std::vector<FramebufferOperation> endFbOperations;
    std::array<uint32_t, 4> ditherCounters{}; // draw calls by RGB-dither mode
    FixedRect scissorRect;
    FixedRect drawColorRect;
    FixedRect drawDepthRect;
    uint32_t flushReason = 0;
    uint32_t flags = 0;

    bool isDepthClear() const { return (flags & FlagDepthClear) != 0; }

    // Keeps the projection list's entries.
    void reset();
    bool isEmpty() const { return drawCallCount == 0 && startFbOperations.empty() && endFbOperations.empty(); }
    uint32_t addProjection(uint32_t transformGroupIndex, uint32_t type);
    bool isLastProjection(uint32_t transformGroupIndex, uint32_t type) const;
    // The pair must have a projection.
    void addDrawCall(const DrawCall& drawCall);
    // False only for a pair whose single draw call is a rectangle blending
    // the blend colour by memory alpha: such a pair is not the displayed image.
    bool isPresentable() const;
    // The scissor, or the union of the projections' scissors without the
    // fill rectangles when that union hugs one side of the scissor.
    FixedRect computeDrawColorRect() const;
};

// Texts the inspector shows for `FramebufferPair::flushReason`.
const char* flushReasonText(uint32_t reason);

struct Workload {
    uint64_t id = 0;
    DrawData drawData;
    std::array<DrawRange, DrawRangeIndex::Count> drawRanges{};
    std::array<DrawBuffer, DrawBufferSlot::Count> drawBuffers;
    OutputBuffers outputBuffers;
    std::vector<FramebufferPair> fbPairs; // reused; the first fbPairCount are live
    std::vector<DebuggerWarning> debuggerWarnings;
    std::vector<S2DCommandGroup> s2dGroups;
    std::vector<LightRecord> lightRecords;
    uint32_t fbPairCount = 0;
    uint32_t fbPairsSubmitted = 0;
    TexturePool texturePool;
    RdramChangeSet rdramChangeSet;
    uint32_t refreshRate = 0;
    VISize viSize;
    DebugLimits debugLimits;
    FreeCamera cameraOverride; // the inspector's, copied at submission
    uint64_t submissionIndex = 0;
    uint64_t presentId = 0;
    bool paused = false;
    uint32_t gameFrameHint = 0; // physical address, 0 for none
    uint32_t testZIndexCount = 0;
    uint32_t drawCallCounter = 0;    // draw calls flushed so far
    uint32_t loadOperationCount = 0; // load operations already given to draw calls
    float ditherNoiseStrength = 1.0f;

    Workload();

    void begin(uint64_t id);
    void reset();
    void resetDrawData() { drawData.reset(); }
    // True when a pair was appended, false when the last (empty) pair was
    // reused.
    bool addFramebufferPair(uint32_t colorAddress, uint8_t colorFmt, uint8_t colorSiz, uint16_t colorWidth,
                            uint32_t depthAddress);
    uint32_t currentFramebufferPairIndex() const { return fbPairCount > 0 ? fbPairCount - 1 : 0; }

    void updateDrawDataCounts();
    // Hands the elements appended since the last step to the uploader.
    void uploadDrawData(QueueWorker* worker, BufferUploader* uploader);
    // Makes the vertex-processing outputs large enough for this workload.
    void createDrawBuffers(QueueWorker* worker);
    void resetDrawDataRanges();
    void resetVertexOutputs();
    void resetWorldOutputs();

    // The rectangle the viewport of a transform group clips to, from its
    // scale, translation and clip ratios, in 10.2 units; false for a group
    // without a viewport.
    bool viewportClipRect(uint32_t group, FixedRect& rect) const;
    // The area a perspective projection's viewport covers, cut to its
    // scissor, in 10.2 units; false for other projections, an empty area or
    // a group with a horizontal viewport origin.
    bool projectionViewportRect(const Projection& projection, FixedRect& rect) const;
    // Whether the projection (alone or with its neighbours of the same rows)
    // spans the pair's drawn width: a full-screen 3D view.
    bool projectionCoversWidth(const FramebufferPair& pair, const Projection& projection) const;
    bool findMatchingProjection(uint32_t colorAddress, const FixedRect& rect) const;

    // Records, in the GPU tiles of the textured rectangles whose first tile
    // lies in [firstTile, endTile), the texture slots of the rectangles that
    // continue them to the right and downwards.
    void linkAdjacentRectangles(uint32_t firstTile, uint32_t endTile);
};

// The console address of the game's frame buffer while its motion-blur pass
// runs, else 0; written by the game's thread, read by the HLE state.
void setGameFrameHint(uint32_t address);
uint32_t getGameFrameHint();

} // namespace Prism
