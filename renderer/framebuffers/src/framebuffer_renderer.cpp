/*
 * Turns a workload's framebuffer pairs into GPU commands, in two phases: laying out draws on the
 * CPU, then recording them into the worker's command list. After resetFramebuffers, each
 * renderFramebufferPair call lays out one pair into the shared draw records and render indices and
 * keeps its group of record indices in a reusable entry. updateGPUTiles and updateShaderParams
 * then read those lists to fill texture arrays, buffers and descriptor sets, so they must follow
 * the layout. uploadBuffers records the copies and barriers, and recordPair replays an entry's
 * groups while caching bound state. A record index addresses both shared lists, so the two must
 * stay parallel.
 */
#include "prism/framebuffers/framebuffer_renderer.h"

#include <algorithm>
#include <cstring>

#include "prism/frame/queue_worker.h"
#include "prism/framebuffers/rsp_processors.h"
#include "prism/framebuffers/target_formats.h"
#include "shaders/raster_shader_cache.h"
#include "shaders/shader_library.h"

namespace Prism {

namespace {

uint32_t textureArraySizeOf(rhi::RenderDevice* device) {
    // At least one entry is kept even when the capacity limit comes out as zero.
    return std::max(1u, textureArrayCapacityLimit(device->getCapabilities()));
}

// The view takes the texture's own format. It refers to the texture, so the texture must outlive
// it.
void createDummy(rhi::RenderDevice* device, const rhi::RenderTextureDesc& desc, const char* name,
                 std::unique_ptr<rhi::RenderTexture>& texture, std::unique_ptr<rhi::RenderTextureView>& view) {
    texture = device->createTexture(desc);
    texture->setName(name);
    rhi::RenderTextureViewDesc viewDesc;
    viewDesc.format = desc.format;
    view = texture->createTextureView(viewDesc);
}


// Inverted rectangles count as empty too, so callers need not order the edges first.
bool emptyRect(const rhi::RenderRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// The pixels a fill record clears in `target`: its rectangle cut to the target.
rhi::RenderRect fillRectIn(const DrawRecord& record, const RenderTarget& target) {
    // Each edge is clamped on its own, so a rectangle outside the target collapses to an empty one
    // instead of going negative. With a width of 320, left 400 and right 500 both become 320,
    // which emptyRect then rejects.
    return {std::clamp<int32_t>(record.clearRect.left, 0, int32_t(target.width)),
            std::clamp<int32_t>(record.clearRect.top, 0, int32_t(target.height)),
            std::clamp<int32_t>(record.clearRect.right, 0, int32_t(target.width)),
            std::clamp<int32_t>(record.clearRect.bottom, 0, int32_t(target.height))};
}

bool sameRect(const rhi::RenderRect& a, const rhi::RenderRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// The library pointer is kept and read again during later resets and recording, so the library
// must outlive the renderer.
FramebufferRenderer::FramebufferRenderer(QueueWorker* worker, const ShaderLibrary* library)
    : slots(worker->device, textureArraySizeOf(worker->device)), uploader(worker->device), library(library) {
    commonSet = std::make_unique<RasterCommonDescriptorSet>(library->rasterSamplers(),
                                                            worker->device->getCapabilities().raytracing, worker->device);
}

FramebufferRenderer::~FramebufferRenderer() = default;

// Starts a new batch of pairs. The dummy textures are made only when absent, so a different
// multisampling setting reaches them only if releaseDummyTextures ran beforehand.
void FramebufferRenderer::resetFramebuffers(QueueWorker* worker, bool viewUbershaders, float ditherNoiseStrength,
                                            const rhi::RenderMultisampling& multisampling) {
    drawRecords.clear();
    renderIndices.clear();
    frameParams.viewUbershaders = viewUbershaders ? 1 : 0;
    frameParams.ditherNoiseStrength = ditherNoiseStrength;
    // Only the count goes back to zero. The entries themselves stay in pairEntries, so their
    // constant buffers and descriptor sets are reused by the next batch.
    pairCount = 0;
    if (!dummyColorTexture) {
        createDummy(worker->device,
                    rhi::RenderTextureDesc::ColorTarget(4, 4, colorTargetFormat(library->usesHDR), multisampling),
                    "Framebuffer Renderer Color Dummy", dummyColorTexture, dummyColorView);
        // A new texture is not yet in the layout the descriptor sets name. The flag makes
        // uploadBuffers record that transition once.
        dummyColorNeedsBarrier = true;
    }
    if (!dummyDepthTexture) {
        createDummy(worker->device, rhi::RenderTextureDesc::DepthTarget(4, 4, depthTargetFormat(), multisampling),
                    "Framebuffer Renderer Depth Dummy", dummyDepthTexture, dummyDepthView);
        dummyDepthNeedsBarrier = true;
    }
}

// Views go before the textures they refer to. Descriptor sets written earlier still name the old
// textures until renderFramebufferPair writes them again, so a reset and a new layout must come
// before further drawing.
void FramebufferRenderer::releaseDummyTextures() {
    dummyColorView.reset();
    dummyColorTexture.reset();
    dummyDepthView.reset();
    dummyDepthTexture.reset();
}

// Rebuilds the vertex and index views from the buffers as they are now. It runs once at layout and
// again after the uploads, because a view holds a raw buffer reference that goes stale when the
// buffer is recreated.
void FramebufferRenderer::refreshVertexViews(QueueWorker* worker, const Workload& workload) {
    const auto& b = workload.drawBuffers;
    const OutputBuffers& out = workload.outputBuffers;
    const DrawData& data = workload.drawData;
    const uint64_t V = data.worldIndices.size();
    // Screen-space positions take four floats per vertex, so 36 floats give 9 vertices: 144 bytes
    // of positions and 72 bytes of texture coordinates.
    const uint64_t R = data.triPositionFloats.size() / 4;
    namespace Slot = DrawBufferSlot;
    // Streams the workload did not fill (no per-pixel lights) read zeros
    // from a placeholder as long as the longest stream.
    const uint64_t placeholderBytes = std::max<uint64_t>(std::max(V, R) * 16, 256);
    // The placeholder only ever grows. Sixteen bytes is the widest stride used below, so 100
    // vertices need 1600 bytes, while the 256-byte floor keeps the buffer non-empty when there are
    // no vertices at all.
    if (!vertexPlaceholder || vertexPlaceholder->getDesc().size < placeholderBytes) {
        vertexPlaceholder = worker->device->createBuffer(
            rhi::RenderBufferDesc::UploadBuffer(BufferUploader::allocationSize(placeholderBytes), rhi::RenderBufferFlag::VERTEX));
        std::memset(vertexPlaceholder->map(), 0, vertexPlaceholder->getDesc().size);
        vertexPlaceholder->unmap();
    }
    // The byte count is the same whether the real buffer or the placeholder is used, which is why
    // the placeholder must cover the longest stream.
    const auto vertexView = [this](const rhi::RenderBuffer* buffer, uint64_t bytes) {
        return rhi::RenderVertexBufferView{rhi::RenderBufferReference(buffer != nullptr ? buffer : vertexPlaceholder.get(), 0),
                                           uint32_t(bytes)};
    };
    vertexViews3D = {vertexView(out.screenPosBuffer.buffer.get(), V * 16), vertexView(out.texcoordBuffer.buffer.get(), V * 8),
                     vertexView(out.colorBuffer.buffer.get(), V * 16), vertexView(b[Slot::LightPositions].buffer.get(), V * 16),
                     vertexView(b[Slot::LightBases].buffer.get(), V * 16), vertexView(b[Slot::LightNormals].buffer.get(), V * 16)};
    // Screen-space triangles have no light streams, yet recordDraws sets six slots for them as
    // well. The position buffer fills the last three, since it has the same 16-byte stride and
    // length.
    const rhi::RenderBuffer* positions = b[Slot::TriPositions].buffer.get();
    vertexViewsScreen = {vertexView(positions, R * 16), vertexView(b[Slot::TriTexcoords].buffer.get(), R * 8),
                         vertexView(b[Slot::TriColors].buffer.get(), R * 16), vertexView(positions, R * 16),
                         vertexView(positions, R * 16), vertexView(positions, R * 16)};
    const rhi::RenderBuffer* faces = b[Slot::FaceIndices].buffer.get();
    // A missing face buffer gives a view of zero bytes, whatever the index list says.
    indexView3D = {rhi::RenderBufferReference(faces, 0), faces != nullptr ? uint32_t(data.faceIndices.size() * 4) : 0u,
                   rhi::RenderFormat::R32_UINT};
    // Kept as a raw pointer because recordDraws also needs the buffer itself, for barriers and
    // copies around each vertex test.
    vertexTestIndexBuffer = out.testZIndexBuffer.buffer.get();
    vertexTestIndexView = {rhi::RenderBufferReference(vertexTestIndexBuffer, 0),
                           vertexTestIndexBuffer != nullptr ? uint32_t(out.testZIndexBuffer.allocatedBytes) : 0u,
                           rhi::RenderFormat::R32_UINT};
}

// Prepares one pair without recording any commands. resetFramebuffers must have run first, as the
// dummy textures are used here for whatever the pair lacks.
void FramebufferRenderer::renderFramebufferPair(const FramebufferRenderParams& params) {
    const PairLayoutParams& layout = params.layout;
    rhi::RenderDevice* device = params.worker->device;
    // Dividing by the scale gives the target's size in unscaled pixels: a target 1280 wide at a
    // scale of 4 is passed on as 320.
    const FramebufferParams fbParams{{float(layout.targetWidth) / layout.resolutionScale.x,
                                      float(layout.targetHeight) / layout.resolutionScale.y},
                                     {layout.resolutionScale.x, layout.resolutionScale.y},
                                     layout.horizontalMisalignment};
    pairCount++;
    // Entries are created only when a batch has more pairs than any before it. Adding one may move
    // the others in memory, so the reference below is taken after the loop.
    while (pairEntries.size() < pairCount) {
        PairEntry& created = pairEntries.emplace_back();
        created.constantBuffer = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(256, rhi::RenderBufferFlag::CONSTANT));
        created.depthSet = std::make_unique<RasterFramebufferDescriptorSet>(device);
        created.dummyDepthSet = std::make_unique<RasterFramebufferDescriptorSet>(device);
    }
    PairEntry& entry = pairEntries[pairCount - 1];
    // A reused entry's constants are overwritten in place, so commands from an earlier batch that
    // read them must have finished by now.
    std::memcpy(entry.constantBuffer->map(), &fbParams, sizeof(fbParams));
    entry.constantBuffer->unmap();

    const RenderFramebufferEntry* fb = params.framebuffer;
    const RenderTarget* color = fb->colorTarget;
    rhi::RenderTexture* colorTexture = color != nullptr ? color->getResolvedTexture() : dummyColorTexture.get();
    const rhi::RenderTextureView* colorView = color != nullptr ? color->getResolvedTextureView() : dummyColorView.get();
    // The two sets share constants and colour and differ only in the background depth. recordDraws
    // binds the dummy one while the real depth is writable, because a texture cannot be sampled
    // while it is in the depth-write layout.
    for (RasterFramebufferDescriptorSet* set : {entry.depthSet.get(), entry.dummyDepthSet.get()}) {
        set->set->setBuffer(set->FbParams, entry.constantBuffer.get(), sizeof(FramebufferParams));
        set->set->setTexture(set->gColor, colorTexture, rhi::RenderTextureLayout::SHADER_READ, colorView);
    }
    if (fb->depthTarget != nullptr) {
        entry.depthSet->set->setTexture(entry.depthSet->gBackgroundDepth, fb->depthTarget->texture.get(),
                                        rhi::RenderTextureLayout::DEPTH_READ, fb->depthTarget->textureView.get());
    }
    entry.dummyDepthSet->set->setTexture(entry.dummyDepthSet->gBackgroundDepth, dummyDepthTexture.get(),
                                         rhi::RenderTextureLayout::DEPTH_READ, dummyDepthView.get());

    // These are borrowed pointers, so the ubershader must stay alive until the pairs are recorded.
    // Without a cache or an ubershader, the pointers from an earlier call stay in use.
    if (params.shaderCache != nullptr && params.shaderCache->getUbershader() != nullptr) {
        const RasterShaderUber* uber = params.shaderCache->getUbershader();
        pipelineLayout = uber->pipelineLayout.get();
        ditherNoiseAddPipeline = uber->ditherNoiseAddPipeline.get();
        ditherNoiseSubtractPipeline = uber->ditherNoiseSubtractPipeline.get();
        ditherNoiseDarkenPipeline = uber->ditherNoiseDarkenPipeline.get();
    }
    // The workload is remembered so that updateShaderParams can rebuild the views after its
    // uploads. It must therefore stay alive until then.
    viewsWorkload = params.workload;
    refreshVertexViews(params.worker, *params.workload);

    entry.drawGroups.clear();
    entry.groupOrder.clear();
    entry.framebuffer = fb;
    // The width comes from the framebuffer width times the scale, not from the target's width,
    // while the height is the target's own. A framebuffer 320 wide at a scale of 4 gives a
    // viewport of 1280.
    entry.viewport = {0.0f, 0.0f, layout.resolutionScale.x * float(layout.framebufferWidth), float(layout.targetHeight),
                      0.0f, 1.0f};
    // The scratch group is emptied for each pair, whereas the draw records and render indices are
    // cleared only by resetFramebuffers, so their indices run on across the pairs of a batch.
    groupScratch.clear();
    layoutFramebufferPair(*params.workload, params.pairIndex, color != nullptr, layout, params.shaderCache,
                          {drawRecords, renderIndices, groupScratch});
    // A pair with no draws keeps an empty group order. recordPair then only sets its barriers and
    // framebuffer, and firstDrawFillsOver returns false for it.
    if (!groupScratch.empty()) {
        entry.groupOrder.push_back(entry.drawGroups.size());
        entry.drawGroups.push_back(groupScratch);
    }
}

void FramebufferRenderer::updateGPUTiles(const DrawCallTile* tiles, uint32_t tileCount, GPUTile* out,
                                         const FramebufferManager& framebuffers, TextureSlotSource& cache,
                                         uint64_t frameKey, uint32_t firstTile) {
    // Only the tiles of the draws laid out are sampled: those of a pair not
    // drawn, or of draws past the limit, take no array entries.
    drawTiles.clear();
    for (const RenderIndices& draw : renderIndices) {
        // Tile indices are turned into positions within the given tiles. With firstTile 100 and 50
        // tiles, a draw at tile 120 becomes 20 and one at 150 is left out. The lower bound is
        // tested first because the unsigned subtraction would wrap below it.
        if (draw.rdpTileCount != 0 && draw.rdpTileIndex >= firstTile && draw.rdpTileIndex - firstTile < tileCount)
            drawTiles.push_back({draw.rdpTileIndex - firstTile, draw.rdpTileCount});
    }
    // Ranges are ordered by their first tile. Draws that share tiles leave repeated or overlapping
    // ranges, which are not merged here.
    std::sort(drawTiles.begin(), drawTiles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    slots.updateGPUTiles(tiles, tileCount, out, framebuffers, cache, frameKey, drawTiles, firstTile);
}

// Call it after every pair is laid out and the tiles are updated: it uploads the complete render
// index list and refreshes the texture set from the slots.
void FramebufferRenderer::updateShaderParams(QueueWorker* worker, std::array<DrawBuffer, DrawBufferSlot::Count>& drawBuffers,
                                             OutputBuffers& outputBuffers) {
    BufferUpload uploads[2];
    // The uploads hold raw pointers into renderIndices and frameParams, so neither may be changed
    // or resized while the uploader is still working. waitForUploaders waits for that work to end.
    uploads[0].source = renderIndices.data();
    uploads[0].range = {0, renderIndices.size()};
    uploads[0].stride = sizeof(RenderIndices);
    uploads[0].bufferFlags = rhi::RenderBufferFlag::STORAGE;
    uploads[0].destination = &renderIndexBuffer;
    uploads[1].source = &frameParams;
    uploads[1].range = {0, 1};
    uploads[1].stride = sizeof(FrameParams);
    uploads[1].bufferFlags = rhi::RenderBufferFlag::CONSTANT;
    uploads[1].destination = &frameParamsBuffer;
    uploader.submit(worker, uploads);

    // The pass's uploads may have recreated the buffers the views name.
    if (viewsWorkload != nullptr) refreshVertexViews(worker, *viewsWorkload);
    // This and the bindings below come after the submit, so that they see the buffers the upload
    // left in place.
    slots.updateTextureSet();
    rhi::RenderDescriptorSet* set = commonSet->get();
    // Lists a workload left empty are bound to a placeholder: every binding
    // the raster programs declare must hold a buffer.
    if (!storagePlaceholder) {
        // Both usage flags are needed because the same buffer can fill the constant binding as
        // well as the structured lists.
        storagePlaceholder = worker->device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(
            256, rhi::RenderBufferFlag::STORAGE | rhi::RenderBufferFlag::CONSTANT));
    }
    // The placeholder is bound at its full size, since the size asked for describes the real
    // buffer and not this one.
    const auto bind = [this, set](uint32_t index, const rhi::RenderBuffer* buffer, uint64_t size, uint32_t stride) {
        set->setBuffer(index, buffer != nullptr ? buffer : storagePlaceholder.get(), buffer != nullptr ? size : ~0ull, stride);
    };
    namespace Slot = DrawBufferSlot;
    // The frame parameters are a constant block with an exact size and no stride. The others are
    // lists bound whole, where the stride tells the shader the element size.
    bind(commonSet->FrParams, frameParamsBuffer.buffer.get(), sizeof(FrameParams), 0);
    bind(commonSet->instanceRenderIndices, renderIndexBuffer.buffer.get(), ~0ull, sizeof(RenderIndices));
    bind(commonSet->instanceRDPParams, drawBuffers[Slot::RDPParams].buffer.get(), ~0ull, sizeof(RDPParams));
    bind(commonSet->RDPTiles, drawBuffers[Slot::RDPTiles].buffer.get(), ~0ull, sizeof(RDPTile));
    bind(commonSet->GPUTiles, drawBuffers[Slot::GPUTiles].buffer.get(), ~0ull, sizeof(GPUTile));
    bind(commonSet->DynamicRenderParams, drawBuffers[Slot::RenderParams].buffer.get(), ~0ull, sizeof(RenderParams));
    bind(commonSet->FLNOPixelLightSets, drawBuffers[Slot::PixelLightSets].buffer.get(), ~0ull, sizeof(FLNOPixelLightSet));

    // The vertex-test set.
    if (!vertexTestSet) vertexTestSet = std::make_unique<RSPVertexTestZDescriptorSet>(worker->device);
    rhi::RenderDescriptorSet* test = vertexTestSet->get();
    const rhi::RenderBuffer* faces = drawBuffers[Slot::FaceIndices].buffer.get();
    const OutputBuffer& testIndices = outputBuffers.testZIndexBuffer;
    // The test reads screen positions of 16 bytes and 32-bit face indices and writes the indices
    // to draw. The set is written only when all three buffers exist.
    if (outputBuffers.screenPosBuffer.buffer && faces != nullptr && testIndices.buffer) {
        test->setBuffer(vertexTestSet->screenPos, outputBuffers.screenPosBuffer.buffer.get(), ~0ull, 16);
        test->setBuffer(vertexTestSet->srcFaceIndices, faces, ~0ull, 4);
        test->setBuffer(vertexTestSet->dstFaceIndices, testIndices.buffer.get(), ~0ull, 4);
    }
}

// Records everything that must precede the pairs' draws: dummy layouts, buffer copies, the RSP
// compute work and texture transitions. Either processor may be null, which skips its work.
void FramebufferRenderer::uploadBuffers(QueueWorker* worker, const std::vector<BufferUploader*>& extras,
                                        RSPProcessor* rspProcessor, RSPWorldProcessor* rspWorldProcessor,
                                        OutputBuffers& outputBuffers) {
    rhi::RenderCommandList* list = worker->commandList.get();
    namespace Stage = rhi::RenderBarrierStage;
    // The texture is checked along with the flag because releaseDummyTextures may have dropped it
    // since the flag was set.
    if (dummyColorNeedsBarrier && dummyColorTexture) {
        list->barriers(Stage::GRAPHICS_AND_COMPUTE,
                       rhi::RenderTextureBarrier::Layout(dummyColorTexture.get(), rhi::RenderTextureLayout::SHADER_READ));
    }
    if (dummyDepthNeedsBarrier && dummyDepthTexture) {
        list->barriers(Stage::GRAPHICS_AND_COMPUTE,
                       rhi::RenderTextureBarrier::Layout(dummyDepthTexture.get(), rhi::RenderTextureLayout::DEPTH_READ));
    }
    // Both flags are cleared even if a texture was gone. Recreating it in resetFramebuffers raises
    // its flag again.
    dummyColorNeedsBarrier = dummyDepthNeedsBarrier = false;

    // Work is grouped by stage across all uploaders instead of finishing one at a time. The extra
    // uploaders' post-copy barriers come before the processors, so compute work that reads their
    // buffers sees the finished copies.
    for (BufferUploader* extra : extras) extra->recordPreCopyBarriers(worker);
    uploader.recordPreCopyBarriers(worker);
    for (BufferUploader* extra : extras) extra->recordCopies(worker);
    uploader.recordCopies(worker);
    for (BufferUploader* extra : extras) extra->recordPostCopyBarriers(worker);
    if (rspProcessor != nullptr) rspProcessor->recordCommands(worker, library, outputBuffers);
    if (rspWorldProcessor != nullptr) rspWorldProcessor->recordCommands(worker, library, outputBuffers);
    uploader.recordPostCopyBarriers(worker);
    // The pointers are kept for waitForUploaders, so these uploaders must live until that wait or
    // until another call replaces the list.
    extraUploaders = extras;

    // Texture transitions gathered by the slots go out as one batch. The list is emptied
    // afterwards so the next call does not repeat them.
    std::vector<TextureSlots::TextureBarrier>& pending = slots.pendingBarriers();
    if (!pending.empty()) {
        std::vector<rhi::RenderTextureBarrier> barriers;
        for (const TextureSlots::TextureBarrier& b : pending) barriers.push_back({b.texture, b.layout});
        list->barriers(Stage::GRAPHICS_AND_COMPUTE, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
        pending.clear();
    }
}

// Covers this renderer's uploader and the extras given to the latest uploadBuffers call, not those
// of earlier calls.
void FramebufferRenderer::waitForUploaders() {
    uploader.waitForIdle();
    for (BufferUploader* extra : extraUploaders) extra->waitForIdle();
}

// The recording caches of one recordPair.
struct FramebufferRenderer::Recording {
    QueueWorker* worker;
    rhi::RenderCommandList* list;
    PairEntry& entry;
    // Starts as writable, matching the depth-write barrier and the framebuffer that recordPair
    // sets before creating this object.
    uint32_t depthMode = 0;
    int32_t kind = 0;
    uint32_t indexChoice = 0;
    const rhi::RenderPipeline* pipeline = nullptr;
    // An empty rectangle means no scissor is set yet. Draws with an empty scissor are skipped
    // before the comparison, so the first real one always differs from it.
    rhi::RenderRect scissor{0, 0, 0, 0};
    uint32_t textureArray = 0;

    RenderTarget* depthTarget() const { return entry.framebuffer->depthTarget; }

    // Switches between writable (0) and read-only (1) depth; true on a change.
    bool setDepthMode(uint32_t mode) {
        // Callers rebind the framebuffer set only when this returns true, because the depth it
        // exposes has to follow the mode.
        if (mode == depthMode) return false;
        RenderTarget* depth = depthTarget();
        if (depth != nullptr) {
            list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                           rhi::RenderTextureBarrier::Layout(depth->texture.get(), mode == 0 ? rhi::RenderTextureLayout::DEPTH_WRITE
                                                                                         : rhi::RenderTextureLayout::DEPTH_READ));
        }
        // Read-only mode falls back to the ordinary framebuffer when no read-only one was made. It
        // is set again after the barrier so the attachment matches the new depth layout.
        const rhi::RenderFramebuffer* framebuffer =
            mode == 1 && entry.framebuffer->readOnlyDepthFramebuffer ? entry.framebuffer->readOnlyDepthFramebuffer.get()
                                                                     : entry.framebuffer->framebuffer.get();
        list->setFramebuffer(framebuffer);
        depthMode = mode;
        return true;
    }
};

// Draws one laid-out pair. updateShaderParams and uploadBuffers must have run, since the draws use
// the sets and buffers they prepare.
void FramebufferRenderer::recordPair(QueueWorker* worker, uint32_t entryIndex) {
    PairEntry& entry = pairEntries[entryIndex];
    rhi::RenderCommandList* list = worker->commandList.get();
    // Kept per thread so the storage is reused between pairs. It holds at most two barriers, one
    // for each target.
    thread_local std::vector<rhi::RenderTextureBarrier> barriers;
    barriers.clear();
    if (entry.framebuffer->colorTarget != nullptr)
        barriers.push_back({entry.framebuffer->colorTarget->texture.get(), rhi::RenderTextureLayout::COLOR_WRITE});
    if (entry.framebuffer->depthTarget != nullptr)
        barriers.push_back({entry.framebuffer->depthTarget->texture.get(), rhi::RenderTextureLayout::DEPTH_WRITE});
    list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
    list->setFramebuffer(entry.framebuffer->framebuffer.get());
    Recording r{worker, list, entry};
    for (uint64_t order : entry.groupOrder) {
        // Each group starts with writable depth, even if the one before ended in read-only mode.
        // No set is bound here, as recordDraws binds the one for the current mode when it starts.
        r.setDepthMode(0);
        recordDraws(r, entry.drawGroups[uint32_t(order)]);
    }
}

// True only when the first thing recordPair would draw is a fill that covers the whole rectangle,
// so its present contents would be overwritten unseen. Any doubt gives false.
bool FramebufferRenderer::firstDrawFillsOver(uint32_t entryIndex, const RenderTarget& target,
                                             const rhi::RenderRect& rect) const {
    // The count is tested and not the vector's size, because entries beyond it are left over from
    // an earlier, larger batch.
    if (entryIndex >= pairCount || emptyRect(rect)) return false;
    const PairEntry& entry = pairEntries[entryIndex];
    // recordPair draws the groups in groupOrder, each in its own order.
    if (entry.framebuffer == nullptr || entry.framebuffer->colorTarget != &target || entry.groupOrder.empty()) return false;
    const std::vector<uint32_t>& first = entry.drawGroups[uint32_t(entry.groupOrder.front())];
    if (first.empty()) return false;
    const DrawRecord& record = drawRecords[first.front()];
    if (record.kind != DrawRecord::FillClear) return false;
    const rhi::RenderRect fill = fillRectIn(record, target);
    // Right and bottom are exclusive, so equal edges still count as covered. A fill of 0,0 to
    // 320,240 covers 0,0 to 320,200 but not 0,0 to 320,241.
    return fill.left <= rect.left && fill.top <= rect.top && rect.right <= fill.right && rect.bottom <= fill.bottom;
}

void FramebufferRenderer::copyUnlessFilledOver(QueueWorker* worker, uint32_t entryIndex, RenderTarget& target,
                                               RenderTarget& source, const FixedRect& rect, bool readBeforeDraws,
                                               const ShaderLibrary* library) {
    rhi::RenderRect pixels;
    if (!target.writtenRect(source, rect, pixels)) return; // copyWrittenRect would draw nothing
    // A caller that reads the target before the pair is drawn needs the copied pixels, so
    // readBeforeDraws rules out the shortcut.
    if (!readBeforeDraws && firstDrawFillsOver(entryIndex, target, pixels)) {
        copiesFilledOver++;
        return;
    }
    target.copyWrittenRect(worker, &source, rect, library);
}

// Replays one group's records in order, sending state only when it differs from what the recording
// cache says is bound. Code that changes bound state behind the cache must reset the matching
// field, or a later draw keeps the wrong state.
void FramebufferRenderer::recordDraws(Recording& r, const std::vector<uint32_t>& group) {
    rhi::RenderCommandList* list = r.list;
    PairEntry& entry = r.entry;
    RenderTarget* colorTarget = entry.framebuffer->colorTarget;
    RenderTarget* depthTarget = entry.framebuffer->depthTarget;
    const auto bindFramebufferSet = [&](uint32_t mode) {
        list->setGraphicsDescriptorSet(mode == 1 ? entry.depthSet->get() : entry.dummyDepthSet->get(), 3);
    };
    // A pass drawn in parts binds, for each draw, the array its tiles use.
    const auto bindTextureArray = [&](uint32_t array) {
        // Set positions 1 and 2 take the same texture set, so both must change together.
        list->setGraphicsDescriptorSet(slots.textureSet(array)->get(), 1);
        list->setGraphicsDescriptorSet(slots.textureSet(array)->get(), 2);
        r.textureArray = array;
    };
    // Clears the cached values as well as binding the shared sets, so the next draw sends its own
    // buffers, scissor and pipeline again.
    const auto bindCommonState = [&] {
        r.kind = 0;
        r.indexChoice = 0;
        r.pipeline = nullptr;
        r.scissor = {0, 0, 0, 0};
        list->setGraphicsPipelineLayout(pipelineLayout);
        list->setGraphicsDescriptorSet(commonSet->get(), 0);
        bindTextureArray(0);
        bindFramebufferSet(r.depthMode);
        list->setViewports(entry.viewport);
    };
    // A pair without a colour target (a depth image cleared as a colour
    // image, or a target the workload renderer ignores) records only its
    // fill clears, into the depth, and its vertex tests, which read the
    // depth: the raster pipelines write a colour attachment such a pair
    // does not have, so its raster records draw nothing.
    if (colorTarget != nullptr) bindCommonState();
    // Whether the group's last record is a fill of the colour target (its
    // pixels are then known to be one colour); any other record may write
    // the target, so it forgets the fill.
    const DrawRecord* lastFill = nullptr;
    rhi::RenderRect lastFillRect{0, 0, 0, 0};

    for (uint32_t recordIndex : group) {
        const DrawRecord& record = drawRecords[recordIndex];
        // Even a draw that is later skipped for an empty scissor forgets the fill, which errs on
        // the side of not knowing the colour.
        if (record.kind != DrawRecord::FillClear) lastFill = nullptr;
        switch (record.kind) {
        case DrawRecord::Indexed3D:
        case DrawRecord::ScreenTriangles:
        case DrawRecord::Rectangles: {
            if (colorTarget == nullptr) break;
            const uint32_t indexChoice = record.flags & DrawRecord::FlagVertexTestIndices;
            // Indexed draws also rebind when they switch between the original indices and those
            // written by the vertex test. Screen triangles and rectangles share the same views but
            // still rebind when one follows the other.
            if (record.kind != r.kind || (record.kind == DrawRecord::Indexed3D && indexChoice != r.indexChoice)) {
                if (record.kind == DrawRecord::Indexed3D) {
                    list->setVertexBuffers(0, vertexViews3D.data(), 6, RasterShader::inputSlots().data());
                    list->setIndexBuffer(indexChoice != 0 ? &vertexTestIndexView : &indexView3D);
                    r.indexChoice = indexChoice;
                } else {
                    list->setVertexBuffers(0, vertexViewsScreen.data(), 6, RasterShader::inputSlots().data());
                }
                r.kind = record.kind;
            }
            if (emptyRect(record.scissor)) break;
            const uint32_t omL = record.renderParams.omL;
            // Bits 10 and 11 must both be set for read-only depth; otherwise bit 5 asks for
            // writable depth. So 0xC20 goes read-only, 0x420 goes writable, and 0x400 keeps
            // whatever mode the previous draw left, avoiding a needless barrier.
            if ((omL & 0xC00) == 0xC00) {
                if (r.setDepthMode(1)) bindFramebufferSet(1);
            } else if ((omL & 0x20) != 0) {
                if (r.setDepthMode(0)) bindFramebufferSet(0);
            }
            if (!sameRect(record.scissor, r.scissor)) {
                list->setScissors(record.scissor);
                r.scissor = record.scissor;
            }
            // With a single array, the one bound by bindCommonState serves every draw. With more,
            // a draw that has no tiles keeps the bound array, since it gives no reason to switch.
            if (slots.arraysUsed() > 1) {
                const RenderIndices& draw = renderIndices[recordIndex];
                const uint32_t array = draw.rdpTileCount != 0 ? slots.arrayOfTile(draw.rdpTileIndex) : r.textureArray;
                if (array != r.textureArray) bindTextureArray(array);
            }
            if (record.pipeline != r.pipeline) {
                list->setPipeline(record.pipeline);
                r.pipeline = record.pipeline;
            }
            RasterParams constants;
            // The shader finds the draw's entry in the uploaded render indices through this
            // number, so that entry must sit at the same index as the record.
            constants.renderIndex = recordIndex;
            constants.screenScale[0] = record.screenScale.x;
            constants.screenScale[1] = record.screenScale.y;
            constants.screenOffset[0] = record.screenOffset.x;
            constants.screenOffset[1] = record.screenOffset.y;
            list->setGraphicsPushConstants(0, &constants);
            // The start is a first index for indexed draws and a first vertex for the others. Four
            // triangles give 12 of either.
            const auto draw = [&] {
                if (record.kind == DrawRecord::Indexed3D) list->drawIndexedInstanced(3 * record.triangleCount, 1, record.start, 0, 0);
                else list->drawInstanced(3 * record.triangleCount, 1, record.start, 0);
            };
            draw();
            // Noise is laid over the draw by repeating the same geometry with other pipelines,
            // using the push constants already set: one darkening pass, or an add pass followed by
            // a subtract pass.
            if ((record.flags & DrawRecord::FlagNoise) != 0) {
                if ((record.flags & DrawRecord::FlagNoiseDarkenOnly) != 0) {
                    list->setPipeline(ditherNoiseDarkenPipeline);
                    draw();
                } else {
                    list->setPipeline(ditherNoiseAddPipeline);
                    draw();
                    list->setPipeline(ditherNoiseSubtractPipeline);
                    draw();
                }
                // The noise pipeline is now bound, so the cache is emptied to make the next draw
                // set its own, even if it matches this record's.
                r.pipeline = nullptr;
            }
            break;
        }
        case DrawRecord::FillClear: {
            // Without a colour target the fill goes to the depth, using only the first component
            // of the clear value.
            RenderTarget* target = colorTarget != nullptr ? colorTarget : depthTarget;
            if (target == nullptr) break;
            const rhi::RenderRect rect = fillRectIn(record, *target);
            if (emptyRect(rect)) break;
            // A fill of the full target passes no rectangles, which clears everything. On a 320 by
            // 240 target that takes exactly 0,0 to 320,240; anything smaller passes its rectangle.
            const bool whole = rect.left == 0 && rect.top == 0 && rect.right == int32_t(target->width) &&
                               rect.bottom == int32_t(target->height);
            const rhi::RenderRect* rects = whole ? nullptr : &rect;
            const uint32_t rectCount = whole ? 0 : 1;
            const float4& v = record.clearValue;
            if (colorTarget != nullptr) {
                list->clearColor(0, {v.x, v.y, v.z, v.w}, rects, rectCount);
                // Later fills replace earlier ones. A fill that is empty after clamping never gets
                // here, so it leaves the previous one remembered.
                lastFill = &record;
                lastFillRect = rect;
            } else {
                list->clearDepth(true, v.x, rects, rectCount);
            }
            break;
        }
        case DrawRecord::VertexTest: {
            // The test samples the pair's depth, so the depth must leave its writable layout
            // before the dispatch.
            if (r.setDepthMode(1)) bindFramebufferSet(1);
            if (vertexTestIndexBuffer == nullptr || !vertexTestSet) break;
            namespace Stage = rhi::RenderBarrierStage;
            namespace Access = rhi::RenderBufferAccess;
            const RSPVertexTestZCB& test = record.vertexTest;
            if (depthTarget == nullptr) {
                // Nothing was drawn to hide the vertex: the guarded faces stay.
                list->barriers(Stage::COPY, rhi::RenderBufferBarrier::Access(vertexTestIndexBuffer, Access::WRITE));
                // Offsets and length are counted in 4-byte indices: a destination start of 30 and
                // a count of 6 copy 24 bytes to byte 120.
                list->copyBufferRegion(rhi::RenderBufferReference(vertexTestIndexBuffer, uint64_t(test.dstIndexStart) * 4),
                                       rhi::RenderBufferReference(indexView3D.buffer.ref, uint64_t(test.srcIndexStart) * 4),
                                       uint64_t(test.indexCount) * 4);
                list->barriers(Stage::GRAPHICS, rhi::RenderBufferBarrier::Access(vertexTestIndexBuffer, Access::READ));
                break;
            }
            // This barrier and the one after the dispatch bracket the write, so draws flagged to
            // use the test's indices read the finished result.
            list->barriers(Stage::COMPUTE, rhi::RenderBufferBarrier::Access(vertexTestIndexBuffer, Access::WRITE));
            // The variant follows the sample count of the depth the test reads.
            const RenderTarget* sampled = colorTarget != nullptr ? colorTarget : depthTarget;
            const bool multisampled = sampled->multisampling.sampleCount > 1;
            const LibraryPipeline& pipeline = multisampled ? library->vertexTestZMS : library->vertexTestZ;
            list->setPipeline(pipeline.pipeline.get());
            list->setComputePipelineLayout(pipeline.pipelineLayout.get());
            list->setComputePushConstants(0, &test);
            list->setComputeDescriptorSet(vertexTestSet->get(), 0);
            list->setComputeDescriptorSet(entry.depthSet->get(), 1);
            list->dispatch(1, 1, 1);
            list->barriers(Stage::GRAPHICS, rhi::RenderBufferBarrier::Access(vertexTestIndexBuffer, Access::READ));
            // The test bound a compute pipeline, so the raster state is set up afresh and the
            // caches are cleared before the next draw.
            bindCommonState();
            break;
        }
        default:
            break;
        }
    }
    // The target is marked even if every record was skipped. The fill is noted only when no other
    // kind of record followed it.
    if (colorTarget != nullptr) {
        colorTarget->markDirty();
        if (lastFill != nullptr) colorTarget->noteFill(lastFillRect, lastFill->clearValue);
    }
    // Depth is marked even when the group only read it, because writes are not tracked per record.
    if (depthTarget != nullptr) depthTarget->markDirty();
}

} // namespace Prism
