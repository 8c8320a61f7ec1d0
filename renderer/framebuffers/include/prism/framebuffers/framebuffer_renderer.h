#pragma once
// Turns the framebuffer pairs of a workload into GPU work. Per pair it
// prepares an entry (constant buffer, descriptor sets, viewport) and lays
// the pair's draw calls out as draw records (pair_layout.h); once the pass's
// pairs are prepared it fills the GPU tiles and texture slots, uploads its
// per-frame shader data, records the buffer copies and the vertex-processing
// passes, and records each pair's draws with redundant state skipped.
//
// One pass, in this order:
//   waitForTextureCache, resetFramebuffers, renderFramebufferPair per pair,
//   updateGPUTiles, (the workload's uploads and rectangle linking),
//   updateShaderParams, uploadBuffers, then per pair its framebuffer
//   operations and recordPair(entry index), waitForUploaders before the
//   command list runs, and nextPass once the workload is done.
// Each instance is used by one thread at a time.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "prism/frame/buffer_uploader.h"
#include "prism/frame/workload.h"
#include "prism/framebuffers/descriptor_sets.h"
#include "prism/framebuffers/pair_layout.h"
#include "prism/framebuffers/render_target.h"
#include "prism/framebuffers/texture_slots.h"
#include "rhi/rhi.h"
#include "shaders/raster_records.h"

namespace Prism {

class RSPProcessor;
class RSPWorldProcessor;
class RasterShaderCache;
struct FramebufferManager;
struct QueueWorker;
struct ShaderLibrary;

struct FramebufferRenderParams {
    QueueWorker* worker = nullptr;
    const RenderFramebufferEntry* framebuffer = nullptr; // the pair's targets
    const Workload* workload = nullptr;
    uint32_t pairIndex = 0;
    const RasterShaderCache* shaderCache = nullptr;
    PairLayoutParams layout;
};

class FramebufferRenderer {
public:
    struct PairEntry {
        std::unique_ptr<rhi::RenderBuffer> constantBuffer; // FramebufferParams, upload memory
        std::unique_ptr<RasterFramebufferDescriptorSet> depthSet;      // set A: the pair's depth target
        std::unique_ptr<RasterFramebufferDescriptorSet> dummyDepthSet; // set B: the dummy depth texture
        const RenderFramebufferEntry* framebuffer = nullptr;
        std::vector<std::vector<uint32_t>> drawGroups;
        std::vector<uint64_t> groupOrder; // low 32 bits index drawGroups
        rhi::RenderViewport viewport;
    };

    FramebufferRenderer(QueueWorker* worker, const ShaderLibrary* library);
    ~FramebufferRenderer();
    FramebufferRenderer(const FramebufferRenderer&) = delete;
    FramebufferRenderer& operator=(const FramebufferRenderer&) = delete;

    void resetFramebuffers(QueueWorker* worker, bool viewUbershaders, float ditherNoiseStrength,
                           const rhi::RenderMultisampling& multisampling);
    void renderFramebufferPair(const FramebufferRenderParams& params);
    void waitForTextureCache(TextureSlotSource& cache) { slots.waitForTextureCache(cache); }
    // `tiles` are the workload's from `firstTile` on; the draws laid out so
    // far say which tiles each draw samples.
    void updateGPUTiles(const DrawCallTile* tiles, uint32_t tileCount, GPUTile* out, const FramebufferManager& framebuffers,
                        TextureSlotSource& cache, uint64_t frameKey, uint32_t firstTile = 0);
    uint32_t allocateTextureSlot() { return slots.allocateTextureSlot(); }
    uint32_t addTextureSlot(rhi::RenderTexture* texture) { return slots.addTextureSlot(texture); }
    void updateShaderParams(QueueWorker* worker, std::array<DrawBuffer, DrawBufferSlot::Count>& drawBuffers,
                            OutputBuffers& outputBuffers);
    void uploadBuffers(QueueWorker* worker, const std::vector<BufferUploader*>& extraUploaders, RSPProcessor* rspProcessor,
                       RSPWorldProcessor* rspWorldProcessor, OutputBuffers& outputBuffers);
    void recordPair(QueueWorker* worker, uint32_t entryIndex);
    // Copies `source`'s last write (`rect`, as RenderTarget::copyWrittenRect)
    // into `target`, the colour target of entry `entryIndex`, ahead of the
    // entry's draws; left out when the entry's first draw is a fill of
    // `target` over all of those pixels and nothing reads `target` in between
    // (`readBeforeDraws` false): the fill overwrites every pixel the copy
    // would write before anything can see it.
    void copyUnlessFilledOver(QueueWorker* worker, uint32_t entryIndex, RenderTarget& target, RenderTarget& source,
                              const FixedRect& rect, bool readBeforeDraws, const ShaderLibrary* library);
    // Whether entry `entryIndex`'s first draw fills `target`, its colour
    // target, over all of `rect` (target pixels), as the draw clamps it.
    bool firstDrawFillsOver(uint32_t entryIndex, const RenderTarget& target, const rhi::RenderRect& rect) const;
    uint64_t copiesFilledOver = 0; // copies left out by copyUnlessFilledOver
    void waitForUploaders();
    void nextPass() { frameParams.frameCount++; }
    // Destroys the dummy textures, made for one sample count; the next
    // resetFramebuffers makes them again with its own.
    void releaseDummyTextures();
    // Null until a pass made them or after their release.
    const rhi::RenderTexture* dummyColor() const { return dummyColorTexture.get(); }
    const rhi::RenderTexture* dummyDepth() const { return dummyDepthTexture.get(); }

    const std::vector<DrawRecord>& records() const { return drawRecords; }
    const std::vector<PairEntry>& entries() const { return pairEntries; }
    uint32_t currentPairCount() const { return pairCount; }
    const FrameParams& frameParameters() const { return frameParams; }
    const TextureSlots& textureSlots() const { return slots; }

private:
    struct Recording;
    void recordDraws(Recording& r, const std::vector<uint32_t>& group);
    void refreshVertexViews(QueueWorker* worker, const Workload& workload);

    TextureSlots slots;
    std::vector<DrawRecord> drawRecords;
    std::vector<RenderIndices> renderIndices;
    BufferUploader uploader;
    DrawBuffer renderIndexBuffer;
    DrawBuffer frameParamsBuffer;
    std::array<rhi::RenderVertexBufferView, 6> vertexViews3D{};
    std::array<rhi::RenderVertexBufferView, 6> vertexViewsScreen{};
    rhi::RenderIndexBufferView indexView3D;
    rhi::RenderIndexBufferView vertexTestIndexView;
    rhi::RenderBuffer* vertexTestIndexBuffer = nullptr;
    std::unique_ptr<rhi::RenderBuffer> vertexPlaceholder;
    std::unique_ptr<rhi::RenderBuffer> storagePlaceholder;
    const Workload* viewsWorkload = nullptr; // the workload the views were taken from
    const rhi::RenderPipelineLayout* pipelineLayout = nullptr;
    const rhi::RenderPipeline* ditherNoiseAddPipeline = nullptr;
    const rhi::RenderPipeline* ditherNoiseSubtractPipeline = nullptr;
    const rhi::RenderPipeline* ditherNoiseDarkenPipeline = nullptr;
    std::unique_ptr<RasterCommonDescriptorSet> commonSet;
    std::unique_ptr<rhi::RenderTexture> dummyColorTexture;
    std::unique_ptr<rhi::RenderTextureView> dummyColorView;
    std::unique_ptr<rhi::RenderTexture> dummyDepthTexture;
    std::unique_ptr<rhi::RenderTextureView> dummyDepthView;
    bool dummyColorNeedsBarrier = false;
    bool dummyDepthNeedsBarrier = false;
    std::unique_ptr<RSPVertexTestZDescriptorSet> vertexTestSet;
    FrameParams frameParams;
    const ShaderLibrary* library;
    std::vector<PairEntry> pairEntries;
    std::vector<BufferUploader*> extraUploaders;
    uint32_t pairCount = 0;
    std::vector<uint32_t> groupScratch;
    std::vector<TextureSlots::DrawTiles> drawTiles;
};

} // namespace Prism
