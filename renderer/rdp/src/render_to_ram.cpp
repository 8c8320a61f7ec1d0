// Render to RAM: each batch of pairs is drawn into the State's own render
// targets, executed and waited for, and the drawn rectangles are copied into
// console memory before the game goes on.
#include "prism/rdp/render_to_ram.h"

#include <algorithm>
#include <unordered_map>

#include "prism/frame/buffer_uploader.h"
#include "prism/frame/queue_worker.h"
#include "prism/framebuffers/framebuffer_renderer.h"
#include "prism/framebuffers/render_texture_cache.h"
#include "prism/framebuffers/rsp_processors.h"
#include "prism/rdp/state.h"

namespace Prism {
namespace {

using Layout = rhi::RenderTextureLayout;

// Framebuffer operations are set up at the console's own resolution, with no enlargement.
constexpr float2 UnitScale{1.0f, 1.0f};

// Turns quarter pixels into whole ones: 1277 gives 320 here and 319 in floorPixels. Negative edges
// become 0 in both, as the results are unsigned.
uint32_t ceilPixels(int32_t quarter) { return uint32_t(std::max(0, (quarter + 3) >> 2)); }
uint32_t floorPixels(int32_t quarter) { return uint32_t(std::max(0, quarter >> 2)); }

} // namespace

// Removes from each download the rows that a later one in the list writes again, and returns how
// many came off. Entries are handled first to last, so a later entry still has its full range when
// it serves as a cover; rows it loses afterwards are themselves covered by a still later one.
uint32_t trimOverwrittenRows(std::vector<RamDownload>& downloads) {
    uint32_t trimmed = 0;
    for (size_t i = 0; i < downloads.size(); i++) {
        RamDownload& d = downloads[i];
        if (d.framebuffer == nullptr || d.top >= d.end) continue;
        // Kept from before the trimming, so that the count below is the difference from the
        // planned range.
        const uint32_t rows = d.end - d.top;
        // A later cover can meet the rows left by another's trim: go round
        // until nothing more comes off.
        for (bool changed = true; changed && d.top < d.end;) {
            changed = false;
            for (size_t j = i + 1; j < downloads.size() && d.top < d.end; j++) {
                const RamDownload& later = downloads[j];
                // Another width or pixel size lays rows out at other addresses, so equal row
                // numbers would not mean equal bytes.
                if (later.framebuffer != d.framebuffer || later.width != d.width || later.siz != d.siz) continue;
                // A cover has to span the full columns of the download; one that is narrower would
                // leave old pixels at the sides.
                if (later.top >= later.end || later.left > d.left || later.right < d.right) continue;
                // Covers are used at either end of the range. One strictly inside takes nothing
                // off, since a download is a single run of rows and cannot have a hole.
                if (later.top <= d.top && d.top < later.end) {
                    d.top = std::min(later.end, d.end);
                    changed = true;
                }
                if (d.top < d.end && later.top < d.end && d.end <= later.end) {
                    d.end = std::max(later.top, d.top);
                    changed = true;
                }
            }
        }
        // A fully covered download becomes an empty range, with the top equal to the end, and
        // stays in the list so that positions still match.
        if (d.top >= d.end) d.end = d.top;
        trimmed += rows - (d.end - d.top);
    }
    return trimmed;
}

// Works out which rows each pair of the batch must copy to console memory. It calls preparePair in
// its loop, so the current-pair members hold other values afterwards and callers have to prepare
// their pair again.
void RenderToRamPass::planDownloads(uint32_t firstPair, uint32_t endPair) {
    downloads.assign(endPair - firstPair, {});
    // A framebuffer asked for at two widths or pixel sizes in the batch has
    // its height set again by each ask: its downloads are left whole.
    struct Shape {
        uint32_t width, siz;
        bool mixed;
    };
    std::unordered_map<const Framebuffer*, Shape> shapes;
    auto note = [&](const Framebuffer* fb) {
        // The first sighting stores the shape and later ones are compared with it, so one
        // differing pair is enough to mark the framebuffer as mixed for the whole batch.
        auto [it, fresh] = shapes.try_emplace(fb, Shape{fb->width, fb->siz, false});
        if (!fresh && (it->second.width != fb->width || it->second.siz != fb->siz)) it->second.mixed = true;
    };
    std::vector<RamDownload> order;
    for (uint32_t i = firstPair; i < endPair; i++) {
        // A pair that draws nothing keeps its default entry, whose null framebuffer makes the
        // second loop below skip it.
        if (!preparePair(i)) continue;
        PairDownloads& d = downloads[i - firstPair];
        note(colorFramebuffer);
        d.color = {colorFramebuffer, colorWidth, colorFramebuffer->siz, colorTop,
                   std::min(colorFramebuffer->height, colorBottom), colorLeft, colorRight};
        order.push_back(d.color);
        // Depth is noted even when it has no rows to download, because asking for the framebuffer
        // has already set its shape.
        if (depthFramebuffer != nullptr) note(depthFramebuffer);
        if (depthWidth != 0) {
            d.hasDepth = true;
            d.depth = {depthFramebuffer, depthWidth, depthFramebuffer->siz, depthTop,
                       std::min(depthFramebuffer->height, depthBottom), depthLeft, depthRight};
            order.push_back(d.depth);
        }
    }
    // This needs its own pass, since a later pair can turn a framebuffer mixed after an earlier
    // download was listed. Just the copies in the list lose their pointer; the entries in
    // downloads keep theirs.
    for (RamDownload& d : order) {
        if (shapes[d.framebuffer].mixed) d.framebuffer = nullptr; // neither trimmed nor covering
    }
    state.ramRowsTrimmed += trimOverwrittenRows(order);
    // k walks the list in the order it was filled, colour and then depth for each pair. An entry
    // must be consumed for each one pushed, or the rows would go to the wrong pair.
    size_t k = 0;
    for (PairDownloads& d : downloads) {
        if (d.color.framebuffer == nullptr) continue;
        auto apply = [&](RamDownload& own, bool& trimmed) {
            const RamDownload& planned = order[k++];
            // The flag is set only if rows really moved. Without it, recordPair and renderPairs go
            // on with the rows preparePair gives them.
            trimmed = planned.framebuffer != nullptr && (planned.top != own.top || planned.end != own.end);
            if (trimmed) own.top = planned.top, own.end = planned.end;
        };
        apply(d.color, d.colorTrimmed);
        if (d.hasDepth) apply(d.depth, d.depthTrimmed);
    }
    // downloads is indexed from the start of the batch, and recordPair subtracts this to find its
    // entry.
    downloadsFirstPair = firstPair;
}

// Both ends of the pending tile range start at the same tile, so nothing waits for upload until
// the end moves up. With no device there is no limit on shader adoption.
RenderToRamPass::RenderToRamPass(State& s, Workload& w, uint32_t firstTile, float factor)
    : state(s), workload(w), widePauseFactor(factor), firstPendingTile(firstTile), endPendingTile(firstTile) {
    state.shaderAdoption.beginWorkload(
        s.ext.device != nullptr ? ShaderAdoption::allowedPerWorkload(s.ext.device->getCapabilities()) : UINT32_MAX);
}

// Loads the members that describe one pair: its framebuffers, size and drawn edges. They hold one
// pair at a time, so each loop prepares its pair again before using them. On false they still
// describe an earlier pair and must not be used.
bool RenderToRamPass::preparePair(uint32_t pairIndex) {
    const FramebufferPair& pair = workload.fbPairs[pairIndex];
    const FixedRect& colorRect = pair.drawColorRect;
    if (colorRect.isEmpty()) return false;
    // Counted from row 0 down to the lowest drawn row, not from the top of the drawn area.
    height = ceilPixels(colorRect.lry);
    colorWidth = pair.colorWidth;
    // A draw within the first row may use a width that says little about the image, so the width
    // is cut to the drawn right edge: 256 quarter pixels give 64 pixels. The framebuffer itself is
    // still looked up with the full width.
    if (height < 2) colorWidth = std::min(colorWidth, ceilPixels(colorRect.lrx));
    depthWidth = 0;
    colorFramebuffer = &state.framebufferManager.get(pair.colorAddress, pair.colorSiz, pair.colorWidth, height);
    depthFramebuffer = nullptr;
    // A pair that uses depth but has an empty depth area gets a depth framebuffer with depthWidth
    // 0. It can then be bound for drawing, while the tests on depthWidth keep it out of the
    // downloads.
    if (pair.depthRead || pair.depthWrite) {
        const FixedRect& depthRect = pair.drawDepthRect;
        if (!depthRect.isEmpty()) {
            depthWidth = pair.colorWidth;
            if (ceilPixels(depthRect.lry) <= 1) depthWidth = std::min(depthWidth, ceilPixels(depthRect.lrx));
        }
        // Depth is 16 bits per pixel, size code 2, and takes the width and height of the colour
        // image so that both cover the same pixels.
        depthFramebuffer = &state.framebufferManager.get(pair.depthAddress, 2, pair.colorWidth, height);
        depthFramebuffer->everUsedAsDepth = true;
    }
    colorTop = floorPixels(colorRect.uly);
    colorBottom = ceilPixels(colorRect.lry);
    // Both edges are held to the width, so a drawn area beyond the image becomes an empty column
    // range.
    colorLeft = std::min(floorPixels(colorRect.ulx), colorWidth);
    colorRight = std::min(ceilPixels(colorRect.lrx), colorWidth);
    depthTop = depthBottom = depthLeft = depthRight = 0;
    if (depthWidth != 0) {
        const FixedRect& depthRect = pair.drawDepthRect;
        depthTop = floorPixels(depthRect.uly);
        depthBottom = ceilPixels(depthRect.lry);
        depthLeft = std::min(floorPixels(depthRect.ulx), depthWidth);
        depthRight = std::min(ceilPixels(depthRect.lrx), depthWidth);
    }
    return true;
}

// Describes the pair last prepared, so preparePair must have returned true for it.
PairLayoutParams RenderToRamPass::pairLayout() const {
    PairLayoutParams layout;
    layout.framebufferWidth = layout.targetWidth = colorWidth;
    layout.framebufferHeight = layout.targetHeight = height;
    // The target is the console's image itself: nothing to fit to another
    // aspect (the framebuffer log tells the pair's ratio against 1).
    layout.sourceAspectRatio = layout.targetAspectRatio = 1.0f;
    layout.extendedAspectPercentage = 0.0f;
    layout.horizontalMisalignment = 0.0f;
    if (state.ext.emulatorConfig != nullptr) {
        layout.postBlendNoise = state.ext.emulatorConfig->ditherPostBlendNoise;
        layout.postBlendNoiseNegativeOnly = state.ext.emulatorConfig->ditherPostBlendNoiseNegative;
    }
    // A factor of 1 or less leaves the scale at 1.
    layout.forcedAspectRatioScale = widePauseFactor > 1.0f ? widePauseFactor : 1.0f;
    layout.adoption = &state.shaderAdoption;
    return layout;
}

// Finds the targets of the prepared pair. The type is part of the key, so an address used for both
// colour and depth has two separate targets. The depth pointer is null when the pair uses no
// depth.
RenderToRamPass::Targets RenderToRamPass::lookUpTargets() {
    Targets t;
    const Framebuffer& c = *colorFramebuffer;
    t.key.color = {c.addressStart, c.width, c.siz, RenderTarget::Color};
    t.color = &state.renderTargetManager.get(t.key.color);
    if (depthFramebuffer != nullptr) {
        const Framebuffer& d = *depthFramebuffer;
        t.key.depth = {d.addressStart, d.width, d.siz, RenderTarget::Depth};
        t.depth = &state.renderTargetManager.get(t.key.depth);
    }
    return t;
}

// Makes the targets large enough for all the workload's pairs, not just one batch, so that drawing
// a later pair has less cause to recreate a target that holds earlier results.
void RenderToRamPass::prepareTargets() {
    QueueWorker* worker = state.ext.framebufferGraphicsWorker;
    recreated.clear();
    targetPairs.clear();
    for (uint32_t i = 0; i < workload.fbPairCount; i++) {
        if (!preparePair(i)) continue;
        const Targets t = lookUpTargets();
        // Starting from the present size means a target grows but never shrinks here, and colour
        // and depth are asked for at one common size.
        uint32_t width = std::max(t.color->width, colorFramebuffer->width);
        uint32_t wantedHeight = std::max(t.color->height, height);
        if (t.depth != nullptr) {
            width = std::max(width, t.depth->width);
            wantedHeight = std::max(wantedHeight, t.depth->height);
        }
        auto grow = [&](RenderTarget* target, Framebuffer* fb, bool depth) {
            // Read before the setup, which would make the target look as if it had been there all
            // along.
            const bool fresh = target->isEmpty();
            if (fresh) {
                if (depth) target->setupDepth(worker, width, wantedHeight);
                else target->setupColor(worker, width, wantedHeight);
            }
            if (fresh || target->resize(worker, width, wantedHeight)) {
                recreated.insert(target);
                // A loaded height of 0 makes recordPair fetch the rows from console memory again.
                fb->loadedHeight = 0; // the target's contents are gone
            }
        };
        grow(t.color, colorFramebuffer, false);
        RenderTarget* depth = t.depth;
        if (depth != nullptr) {
            grow(depth, depthFramebuffer, true);
        } else {
            std::unique_ptr<RenderTarget>& dummy = state.dummyDepthTarget;
            if (!dummy) {
                const RenderTargetManager& m = state.renderTargetManager;
                dummy = std::make_unique<RenderTarget>(0, RenderTarget::Depth, m.multisampling, m.highPrecision);
            }
            if (dummy->isEmpty()) {
                dummy->setupDepth(worker, width, wantedHeight);
                recreated.insert(dummy.get());
            } else if (dummy->resize(worker, width, wantedHeight)) {
                recreated.insert(dummy.get());
            }
            depth = dummy.get();
        }
        targetPairs.emplace_back(t.color, depth);
    }
    // A later pair may have enlarged a colour target after its depth partner was sized, so the
    // partners are matched once more when all sizes are known.
    syncDepthTargets(true);
}

// Brings depth targets to the size of their colour partners, then drops cached framebuffers built
// on recreated targets. The resize comes first because it can add to the recreated set.
void RenderToRamPass::syncDepthTargets(bool resizeDepth) {
    if (resizeDepth) {
        for (auto& [color, depth] : targetPairs) {
            if (depth->resize(state.ext.framebufferGraphicsWorker, color->width, color->height)) recreated.insert(depth);
        }
    }
    // A cached framebuffer would still refer to the texture the target had before, so it has to go
    // before the cache is asked again.
    for (RenderTarget* target : recreated) state.renderFramebufferCache->removeTarget(target);
    recreated.clear();
}

// Opens the command list that renderPairs closes and runs, so a batch needs this call first. The
// pooled textures can be released because the previous batch was waited for on the queue.
void RenderToRamPass::beginBatch() {
    QueueWorker* worker = state.ext.framebufferGraphicsWorker;
    state.texturePool.releaseAll();
    worker->commandList->begin();
    passIndex = 0; // the renderer's pair entries start again with the list
    state.framebufferManager.resetOperationCount();
    state.framebufferRenderer->resetFramebuffers(worker, false, state.extendedTextureScale,
                                                 state.renderTargetManager.multisampling);
}

// Builds and uploads the tiles in [firstPendingTile, endPendingTile), and adds its uploader to the
// list the renderer is given. An empty range does nothing.
void RenderToRamPass::uploadPendingTiles(std::vector<BufferUploader*>& uploaders) {
    if (firstPendingTile >= endPendingTile) return;
    DrawData& data = workload.drawData;
    const uint32_t count = endPendingTile - firstPendingTile;
    state.framebufferRenderer->updateGPUTiles(&data.drawTiles[firstPendingTile], count, &data.gpuTiles[firstPendingTile],
                                              state.framebufferManager, *state.ext.renderTextureCache, workload.id,
                                              firstPendingTile);
    // Linking comes after the tile records are built and before they are submitted for upload.
    workload.linkAdjacentRectangles(firstPendingTile, endPendingTile);
    BufferUploader* uploader = state.ext.bufferUploaders[2];
    if (uploader != nullptr) {
        BufferUpload tiles;
        tiles.source = data.gpuTiles.data();
        // The range counts elements from the start of the array, so the source is the whole array
        // and not the first pending tile.
        tiles.range = {firstPendingTile, endPendingTile};
        tiles.stride = sizeof(GPUTile);
        tiles.bufferFlags = rhi::RenderBufferFlag::STORAGE;
        tiles.destination = &workload.drawBuffers[DrawBufferSlot::GPUTiles];
        uploader->submit(state.ext.framebufferGraphicsWorker, {&tiles, 1});
        uploaders.push_back(uploader);
    }
    // Moving the start up to the end means the next batch sends just the tiles added since.
    firstPendingTile = endPendingTile;
}

// Draws pairs from renderedPairCount up to endPair and returns when their pixels are in console
// memory. Pairs are first handed to the renderer, then recorded with their downloads, and the list
// is run and waited for before anything is read back.
void RenderToRamPass::renderPairs(uint32_t endPair) {
    QueueWorker* worker = state.ext.framebufferGraphicsWorker;
    FramebufferRenderer& renderer = *state.framebufferRenderer;
    const uint32_t first = renderedPairCount;
    // The operations of the whole batch are set up before any pair is recorded, as they may
    // recreate targets that other pairs use.
    for (uint32_t i = first; i < endPair; i++) {
        const FramebufferPair& pair = workload.fbPairs[i];
        state.framebufferManager.setupOperations(worker, pair.startFbOperations, UnitScale, state.renderTargetManager,
                                                 &recreated);
        state.framebufferManager.setupOperations(worker, pair.endFbOperations, UnitScale, state.renderTargetManager,
                                                 &recreated);
    }
    syncDepthTargets(!recreated.empty());

    // The renderer receives pairs in the order recordPair later counts with passIndex. Both loops
    // skip the pairs preparePair refuses, which keeps the two counts in step.
    for (uint32_t i = first; i < endPair; i++) {
        if (!preparePair(i)) continue;
        const Targets t = lookUpTargets();
        RenderTarget* depth = t.depth != nullptr ? t.depth : state.dummyDepthTarget.get();
        const RenderFramebufferEntry& entry = state.renderFramebufferCache->get(t.key, t.color, depth);
        renderer.renderFramebufferPair({worker, &entry, &workload, i, state.ext.rasterShaderCache, pairLayout()});
    }

    std::vector<BufferUploader*> uploaders;
    // Texture uploads are waited for before the tile records are built, as those are made from the
    // texture cache.
    state.ext.renderTextureCache->waitForUploads();
    renderer.waitForTextureCache(*state.ext.renderTextureCache);
    uploadPendingTiles(uploaders);
    RSPProcessor* processor = nullptr;
    // The first two uploaders and the RSP processor serve the whole workload, so they are handed
    // over with the first batch and not again.
    if (!sharedUploadsQueued) {
        for (uint32_t k = 0; k < 2; k++) {
            if (state.ext.bufferUploaders[k] != nullptr) uploaders.push_back(state.ext.bufferUploaders[k]);
        }
        processor = state.rspProcessor.get();
        sharedUploadsQueued = true;
    }
    renderer.updateShaderParams(worker, workload.drawBuffers, workload.outputBuffers);
    renderer.uploadBuffers(worker, uploaders, processor, nullptr, workload.outputBuffers);

    // The plan has to exist before recording, because recordPair takes its download rows from it.
    planDownloads(first, endPair);
    for (uint32_t i = first; i < endPair; i++) recordPair(i);

    worker->commandList->end();
    renderer.waitForUploaders();
    worker->execute();
    // The processor may read the downloaded rows only after the queue has finished with them.
    worker->wait();

    const ConsoleMemory memory{state.rdram, state.rdramSize};
    for (uint32_t i = first; i < endPair; i++) {
        if (!preparePair(i)) continue;
        const PairDownloads& planned = downloads[i - first];
        // These must be the same rows recordPair copied, so the plan is applied here in the same
        // way.
        if (planned.colorTrimmed) colorTop = planned.color.top, colorBottom = planned.color.end;
        colorFramebuffer->readRamRows(memory, colorWidth, colorTop, std::min(colorFramebuffer->height, colorBottom),
                                      colorLeft, colorRight);
        if (depthWidth != 0) {
            if (planned.depthTrimmed) depthTop = planned.depth.top, depthBottom = planned.depth.end;
            depthFramebuffer->readRamRows(memory, depthWidth, depthTop, std::min(depthFramebuffer->height, depthBottom),
                                          depthLeft, depthRight);
        }
    }
    // Every download of the batch is read: its readback slots serve the next
    // batch, and the newest RAM slot becomes the first again. Without this a
    // framebuffer gained a readback buffer at every download, for ever. Only
    // after all reads, as two pairs may share a framebuffer.
    for (uint32_t i = first; i < endPair; i++) {
        if (!preparePair(i)) continue;
        colorFramebuffer->storage.resetSlots();
        if (depthFramebuffer != nullptr) depthFramebuffer->storage.resetSlots();
    }
    // The next batch begins where this one ended.
    renderedPairCount = endPair;
    batchCount++;
}

// Brings in what a target of another type last drew at this address, through the renderer, which
// can leave the copy out when a fill covers it. Returns false when that target is empty, and the
// last write then stays on record.
bool RenderToRamPass::copyColorLastWrite(Framebuffer& color, RenderTarget& target) {
    RenderTarget& source =
        state.renderTargetManager.get({color.addressStart, color.width, color.siz, uint32_t(color.lastWriteType)});
    if (source.isEmpty()) return false;
    // Only the depth copy that follows can read the colour target before the
    // pair draws: a depth image last drawn as colour copies from a colour target.
    const bool readBeforeDraws =
        depthFramebuffer != nullptr && depthFramebuffer->lastWriteType == Framebuffer::WriteColor;
    state.framebufferRenderer->copyUnlessFilledOver(state.ext.framebufferGraphicsWorker, uint32_t(passIndex), target,
                                                    source, color.lastWriteRect, readBeforeDraws,
                                                    state.ext.shaderLibrary);
    color.clearLastWrite();
    return true;
}

// Records one pair in a fixed order: start operations, target contents, the drawing, end
// operations, then the copies to console memory. Later steps rely on the contents and write
// records left by the earlier ones.
void RenderToRamPass::recordPair(uint32_t i) {
    QueueWorker* worker = state.ext.framebufferGraphicsWorker;
    const ShaderLibrary* library = state.ext.shaderLibrary;
    const FramebufferPair& pair = workload.fbPairs[i];
    auto performOperations = [&](const std::vector<FramebufferOperation>& operations) {
        state.framebufferManager.performOperations(worker, &workload.texturePool, &workload.rdramChangeSet, library,
                                                   state.ext.renderTextureCache, operations, state.renderTargetManager,
                                                   i, workload.id);
    };
    performOperations(pair.startFbOperations);
    // A pair that draws nothing still runs both sets of operations, but takes no renderer entry
    // and no download.
    if (!preparePair(i)) {
        performOperations(pair.endFbOperations);
        return;
    }
    const Targets t = lookUpTargets();
    // Rows [firstRow, endRow) of the framebuffer, as console memory holds them now.
    auto loadRows = [&](Framebuffer& fb, RenderTarget& target, uint32_t type, uint32_t fmt, uint32_t firstRow,
                        uint32_t endRow) {
        const uint32_t rows = endRow - firstRow;
        const uint64_t rowBytes = fb.imageRowBytes(pair.colorWidth);
        const uint64_t start = fb.addressStart + firstRow * rowBytes;
        // Rows beyond the end of console memory are not read: a start past it adds no change, and
        // a range that crosses it is cut short.
        if (start < state.rdramSize) {
            const uint64_t length = std::min<uint64_t>(rows * rowBytes, state.rdramSize - start);
            workload.rdramChangeSet.addChange(i, uint32_t(start), state.rdram + start, uint32_t(length));
        }
        PoolTexture* texture = fb.uploadRamChanges(worker, &workload.rdramChangeSet, &state.texturePool, type, fmt, i,
                                                   firstRow, rows, library);
        // Without a texture there is nothing to copy, and the result tells the caller that the
        // target was left as it was.
        if (texture != nullptr) target.copyFromRAM(worker, texture, fb.width, rows, firstRow, library);
        return texture != nullptr;
    };
    // The rows the framebuffer counts as loaded that this target lacks (one
    // record serves an address's colour and depth images), before anything
    // copies into it: whatever the pair leaves of them is written back.
    auto catchUp = [&](Framebuffer& fb, RenderTarget& target, uint32_t type, uint32_t fmt) {
        // The loaded height can exceed the present height when the framebuffer was last asked for
        // with more rows, so the smaller of the two is used.
        const uint32_t rows = std::min(fb.loadedHeight, fb.height);
        uint32_t first = 0;
        if (!target.lacksRows(worker, rows, first)) return false;
        target.loadedRows = rows;
        return loadRows(fb, target, type, fmt, first, rows);
    };
    // Rows the framebuffer does not hold yet come from console memory.
    auto reloadRows = [&](Framebuffer& fb, RenderTarget& target, uint32_t type, uint32_t fmt) {
        const bool loaded = loadRows(fb, target, type, fmt, fb.loadedHeight, fb.height);
        // The rows count as loaded even if no texture came back, so they are not asked for again
        // by the next pair.
        fb.loadedHeight = fb.height;
        return loaded;
    };
    // What a target of the other type last drew into the framebuffer.
    auto copyLastWrite = [&](Framebuffer& fb, RenderTarget& target) {
        RenderTarget& source =
            state.renderTargetManager.get({fb.addressStart, fb.width, fb.siz, uint32_t(fb.lastWriteType)});
        if (source.isEmpty()) return false;
        target.copyWrittenRect(worker, &source, fb.lastWriteRect, library);
        fb.clearLastWrite();
        return true;
    };

    Framebuffer& color = *colorFramebuffer;
    bool copied = false;
    // After a format change the old pixels mean nothing in the new format. The last write is
    // forgotten, the target cleared and the rows read again from console memory.
    if (pair.colorFormatChanged) {
        color.clearLastWrite();
    } else {
        catchUp(color, *t.color, RenderTarget::Color, pair.colorFmt);
        if (color.isLastWriteDifferent(Framebuffer::WriteColor)) copied = copyColorLastWrite(color, *t.color);
    }
    // A copied last write counts as contents, so the target is cleared only if nothing was loaded
    // or copied. Setting the loaded height to 0 makes the next step load all rows.
    if (pair.colorFormatChanged || (color.loadedHeight == 0 && !copied)) {
        t.color->clearColorTarget(worker);
        color.loadedHeight = t.color->loadedRows = 0;
    }
    if (color.loadedHeight < color.height) reloadRows(color, *t.color, RenderTarget::Color, pair.colorFmt);
    // The target may hold more rows than this pair needs, so the count is raised and not
    // overwritten.
    t.color->loadedRows = std::max(t.color->loadedRows, color.height);

    bool depthFromRam = false, depthWasColor = false;
    if (depthFramebuffer != nullptr) {
        Framebuffer& depth = *depthFramebuffer;
        // Taken before the steps below, which can clear or replace the record of the last write.
        depthWasColor = depth.lastWriteType == Framebuffer::WriteColor;
        bool depthCopied = false;
        if (pair.depthFormatChanged) {
            depth.clearLastWrite();
        } else {
            depthFromRam = catchUp(depth, *t.depth, RenderTarget::Depth, Framebuffer::DepthFormat);
            if (depth.isLastWriteDifferent(Framebuffer::WriteDepth)) depthCopied = copyLastWrite(depth, *t.depth);
        }
        if (pair.depthFormatChanged || (depth.loadedHeight == 0 && !depthCopied)) {
            t.depth->clearDepthTarget(worker);
            depth.loadedHeight = t.depth->loadedRows = 0;
        }
        if (depth.loadedHeight < depth.height) {
            // The reload stands first in the condition because || would skip it if depthFromRam
            // were already true.
            depthFromRam = reloadRows(depth, *t.depth, RenderTarget::Depth, Framebuffer::DepthFormat) || depthFromRam;
        }
        t.depth->loadedRows = std::max(t.depth->loadedRows, depth.height);
    }

    // The index moves on just for pairs that reach the renderer, matching the order in which
    // renderPairs submitted them.
    state.framebufferRenderer->recordPair(worker, uint32_t(passIndex++));
    std::vector<rhi::RenderTextureBarrier> toRead;
    for (RenderTarget* target : {t.color, t.depth}) {
        if (target != nullptr && !target->isEmpty()) toRead.push_back({target->texture.get(), Layout::SHADER_READ});
    }
    worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, toRead.data(), uint32_t(toRead.size()));
    state.framebufferManager.nextWriteTimestamp();

    color.lastWriteRect.merge(pair.drawColorRect);
    color.lastWriteType = Framebuffer::WriteColor;
    // A pair that merely reads depth still becomes its last writer when the depth target was
    // filled from console memory or from a colour image, since that target now holds the current
    // values.
    if (depthFramebuffer != nullptr && (depthFromRam || depthWasColor || pair.depthWrite) && depthWidth != 0) {
        depthFramebuffer->lastWriteRect.merge(pair.drawDepthRect);
        depthFramebuffer->lastWriteType = Framebuffer::WriteDepth;
    }
    performOperations(pair.endFbOperations);

    // The rows the batch's plan left (an emptied download still counts in
    // the dither sequence and takes its readback slot).
    const PairDownloads& planned = downloads[i - downloadsFirstPair];
    if (planned.colorTrimmed) colorTop = planned.color.top, colorBottom = planned.color.end;
    color.copyRenderTargetToRAM(worker, t.color, colorWidth, colorTop, colorBottom, pair.colorFmt,
                                downloadSequence++, library);
    if (depthWidth != 0) {
        if (planned.depthTrimmed) depthTop = planned.depth.top, depthBottom = planned.depth.end;
        depthFramebuffer->copyRenderTargetToRAM(worker, t.depth, depthWidth, depthTop, depthBottom,
                                                Framebuffer::DepthFormat, downloadSequence++, library);
    }
}

} // namespace Prism
