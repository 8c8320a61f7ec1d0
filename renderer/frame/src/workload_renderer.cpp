/*
 * Renders one frame of a game frame: for each of its workloads it records a GPU command list, runs
 * it and waits for it to finish. Redirections of render targets are set up before the first
 * workload and taken away after the last. A workload's framebuffer pairs are gone through twice:
 * first to prepare a renderer entry for every pair that can be drawn, then to bring the targets up
 * to date and record those entries in the same order. Between the two, tile data is uploaded and
 * the list is opened. The frame must carry parameters, as renderOne dereferences them.
 */
#include "prism/frame/workload_renderer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "prism/fb_log.h"
#include "prism/frame/buffer_uploader.h"
#include "prism/frame/queue_worker.h"
#include "prism/framebuffers/framebuffer_renderer.h"
#include "prism/framebuffers/render_texture_cache.h"
#include "prism/framebuffers/rsp_processors.h"
#include "prism/framebuffers/target_formats.h"

namespace Prism {

namespace Stage = rhi::RenderBarrierStage;
using Layout = rhi::RenderTextureLayout;

// What one call shares between the workloads of its game frame.
struct WorkloadRenderer::Pass {
    WorkloadQueue& queue;
    const WorkloadFrame& frame;
    FramebufferManager& framebuffers;
    RenderTargetManager& targets;
    RenderTextureCache& textures;
    uint32_t sampleCount;
    // Cleared by the first workload that waits for uploaderB, so the rest of the frame does not
    // wait for it again.
    bool uploadsPending;
    std::array<BufferUploader*, size_t(RenderProcessorKind::Count)> processorUploaders{};
    RenderTarget* copySource = nullptr; // the hinted target whose scratch copy this frame draws into
    // Set once the copy has been recorded; copying again for a later workload would wipe what
    // earlier ones drew into it.
    bool copied = false;
    bool logActive = false;
};

// The answers stand in the order of RenderProcessorKind, as the caller uses the position as the
// kind. The first processor runs for an aspect scale away from 1, a matched previous frame or a
// flagged workload. A scale of 1.3333 is enough by itself, while 1.0000001 falls within the 1e-6
// tolerance.
std::array<bool, size_t(RenderProcessorKind::Count)> renderProcessorsToRun(const WorkloadFrame& frame, bool anyFlagged) {
    const bool previousMatched = frame.flags.previousMatched;
    const bool aspect = frame.params != nullptr && std::abs(frame.params->aspectScale - 1.0f) > 1e-6f;
    return {aspect || previousMatched || anyFlagged, previousMatched, frame.flags.interpolateTiles,
            frame.flags.processInterpolated};
}

WorkloadRenderer::WorkloadRenderer(QueueWorker* worker, const ShaderLibrary* library)
    : worker(worker),
      library(library),
      framebufferRenderer(std::make_unique<FramebufferRenderer>(worker, library)),
      rspProcessor(std::make_unique<RSPProcessor>(worker)),
      rspWorldProcessor(std::make_unique<RSPWorldProcessor>(worker)),
      timestampQueryPool(worker->device->createQueryPool(2)) {}

WorkloadRenderer::~WorkloadRenderer() = default;

void WorkloadRenderer::releaseTargetResources() { framebufferRenderer->releaseDummyTextures(); }

// Runs the needed processors first, as the first workload waits for their uploads, then draws the
// workloads in list order. The overrides send lookups of keyA or keyB to another target, so they
// have to be taken off before returning, or later frames would go on drawing into this one's
// targets.
void WorkloadRenderer::renderWorkload(WorkloadQueue& queue, const WorkloadFrame& frame) {
    QueueSharedState& shared = *queue.ext.sharedState;
    Pass pass{queue,
              frame,
              shared.framebufferManager,
              shared.renderTargetManager,
              *queue.ext.textureCache,
              shared.renderTargetManager.multisampling.sampleCount,
              frame.flags.uploadsPending};

    if (RenderProcessing* processing = queue.ext.renderProcessing) {
        const auto run =
            renderProcessorsToRun(frame, processing->anyWorkloadFlagged(queue, frame.currentGameFrame));
        const RenderProcessorInputs inputs{worker, &queue, &frame};
        for (size_t k = 0; k < run.size(); k++) {
            if (run[k]) pass.processorUploaders[k] = processing->process(RenderProcessorKind(k), inputs);
        }
    }

    // A multisampled frame resolves into its own target after drawing.
    const bool redirectKeyA = frame.target != nullptr && pass.sampleCount < 2 && !frame.keyA.isNull();
    if (redirectKeyA) pass.targets.setOverride(frame.keyA, frame.target);
    if (frame.keyBDiffers) pass.copySource = prepareScratchCopy(queue, frame.keyB);

    for (uint32_t index : queue.gameFrames[frame.currentGameFrame]) {
        renderOne(pass, queue.workloads[index]);
    }

    if (redirectKeyA) pass.targets.removeOverride(frame.keyA);
    if (pass.copySource != nullptr) pass.targets.removeOverride(frame.keyB);
    framebufferRenderer->nextPass();
}

// Gets the scratch target ready and redirects keyB to it; the pixels are copied later, in the
// first workload's command list. Null means that no override was set, because the source is empty
// or its format is not the colour format for its precision, and the frame then draws into the real
// target.
RenderTarget* WorkloadRenderer::prepareScratchCopy(WorkloadQueue& queue, const RenderTargetKey& keyB) {
    RenderTargetManager& targets = queue.ext.sharedState->renderTargetManager;
    RenderTarget& source = targets.get(keyB, true);
    if (source.isEmpty() || source.format != colorTargetFormat(source.highPrecision)) return nullptr;
    std::unique_ptr<RenderTarget>& copy = queue.overrideCopyTarget;
    // A plain texture copy needs equal sample counts and matching formats, so a mismatch makes a
    // new target. Cached framebuffers that still refer to the old one are removed before it is
    // destroyed.
    if (!copy || copy->multisampling.sampleCount != source.multisampling.sampleCount ||
        copy->highPrecision != source.highPrecision) {
        if (copy) queue.framebufferCache->removeTarget(copy.get());
        copy = std::make_unique<RenderTarget>(keyB.address, RenderTarget::Color, source.multisampling,
                                              source.highPrecision);
    }
    if (copy->resize(worker, source.width, source.height)) queue.framebufferCache->removeTarget(copy.get());
    targets.setOverride(keyB, copy.get());
    return &source;
}

void WorkloadRenderer::renderOne(Pass& pass, Workload& workload) {
    WorkloadQueue& queue = pass.queue;
    const WorkloadFrame& frame = pass.frame;
    const WorkloadParameters& params = *frame.params;
    const bool previousMatched = frame.flags.previousMatched;

    workload.resetVertexOutputs();
    rspProcessor->bindDrawBuffers({&workload.drawData, &workload.drawBuffers, &workload.outputBuffers,
                                   frame.previousWeight, frame.currentWeight});
    if (previousMatched) {
        workload.resetWorldOutputs();
        rspWorldProcessor->bindInterpolationBuffers({&workload.drawData, &workload.drawBuffers, &workload.outputBuffers,
                                                     frame.currentWeight, frame.previousWeight});
    }
    uploaderWaitList.clear();

    const uint32_t pairCount = renderedPairCount(workload.debugLimits, workload.fbPairCount);
    fbLogSetFrame(workload.id, "hires");
    pass.logActive = fbLogActive();
    if (pass.logActive) {
        fbLogPrint("[hires %llu] frame: %u pairs, resolutionScale %.4f x %.4f, aspectRatioSource %.4f target %.4f "
                   "scale %.4f (rects are 10.2 fixed point: 4 = one pixel)",
                   (unsigned long long)workload.id, pairCount, params.resolutionScale[0], params.resolutionScale[1],
                   params.sourceAspect, params.targetAspect, params.aspectScale);
    }
    const PairTargetContext context{&workload,        &params,          &pass.framebuffers,
                                    &pass.targets,    frame.target,     frame.targetIndex,
                                    queue.overrideCopyTarget.get()};
    // Sizes the targets before any entry is prepared, so pairs sharing a target see its final size
    // and no framebuffer is built on a texture that a later pair replaces.
    sizePairTargets(worker, context, pairCount, queue.dummyDepthTarget, queue.framebufferCache.get(), sizing);

    uint32_t totalDrawCalls = 0;
    for (uint32_t n = 0; n < workload.fbPairCount; n++) totalDrawCalls += workload.fbPairs[n].drawCallCount;
    const uint32_t drawCallLimit = frameDrawCallLimit(workload.debugLimits, totalDrawCalls);

    // Matched by the decrement at the end, after the GPU wait, so an early return in between would
    // leave the counter raised.
    pass.textures.incrementLockCounter();
    framebufferRenderer->waitForTextureCache(pass.textures);
    for (uint32_t n = 0; n < pairCount; n++) pass.framebuffers.discardFramebuffers(workload.fbPairs[n].fbDiscards);
    // Each earlier workload ended with a wait on the worker, so the GPU has finished its draws
    // from the pool's textures when they are handed back.
    workload.texturePool.releaseAll();
    pass.framebuffers.resetOperationCount();
    framebufferRenderer->resetFramebuffers(worker, queue.ubershadersVisible.load(), workload.ditherNoiseStrength,
                                           pass.targets.multisampling);

    queue.shaderAdoption.beginWorkload(
        queue.ext.device != nullptr ? ShaderAdoption::allowedPerWorkload(queue.ext.device->getCapabilities()) : UINT32_MAX);
    // Preparation: every pair with something to draw gets an entry.
    uint32_t drawn = 0;
    for (uint32_t n = 0; n < pairCount; n++) {
        const FramebufferPair& pair = workload.fbPairs[n];
        PairTargets t;
        // A pair that fails here gets no entry. recordPair makes the same call again and moves to
        // the next entry only when it succeeds, so both must agree, or a pair would be recorded
        // with another pair's entry.
        if (setupPairTargets(context, n, t)) {
            // The framebuffer is built with a depth target in every case, so a pair without one
            // borrows the dummy.
            RenderTarget* depth = t.depthTarget != nullptr ? t.depthTarget : queue.dummyDepthTarget.get();
            const RenderFramebufferEntry& entry = queue.framebufferCache->get(t.framebufferKey, t.colorTarget, depth);
            const RenderTarget* drawnTarget = t.colorTarget != nullptr ? t.colorTarget : t.depthTarget;
            PairLayoutParams layout;
            layout.resolutionScale = t.pairScale;
            layout.framebufferWidth = t.fbWidth;
            layout.framebufferHeight = t.fbHeight;
            layout.targetWidth = t.targetWidth;
            layout.targetHeight = t.targetHeight;
            layout.sourceAspectRatio = params.sourceAspect;
            layout.targetAspectRatio = params.targetAspect;
            layout.extendedAspectPercentage = params.extAspectPercentage;
            layout.horizontalMisalignment = drawnTarget != nullptr ? float(drawnTarget->horizontalMisalignment) : 0.0f;
            layout.ubershadersOnly = queue.ubershadersOnly.load();
            layout.adoption = &queue.shaderAdoption;
            layout.postBlendNoise = params.postBlendNoise;
            layout.postBlendNoiseNegativeOnly = params.postBlendNoiseNegative;
            layout.drawCallLimit = pairDrawCallLimit(pair.drawCallCount, drawCallLimit, drawn);
            layout.forcedAspectRatioScale = 1.0f;
            framebufferRenderer->renderFramebufferPair({worker, &entry, &workload, n, queue.ext.shaderCache, layout});
        }
        // Pairs without an entry are counted too, which keeps the running figure in step with the
        // workload's draw order: pairs of 10, 5 and 8 calls start at 0, 10 and 15.
        drawn += pair.drawCallCount;
    }

    DrawData& data = workload.drawData;
    if (!data.gpuTiles.empty()) {
        // The shorter list sets the count, so neither is used past its end. Rectangles are linked
        // after the tiles are updated and before the upload, so that whatever the linking changes
        // in the tiles is sent as well.
        const uint32_t tileCount = uint32_t(std::min(data.drawTiles.size(), data.gpuTiles.size()));
        framebufferRenderer->updateGPUTiles(data.drawTiles.data(), tileCount, data.gpuTiles.data(), pass.framebuffers,
                                            pass.textures, workload.id);
        workload.linkAdjacentRectangles(0, tileCount);
        BufferUpload tiles;
        tiles.source = data.gpuTiles.data();
        tiles.range = {0, data.gpuTiles.size()};
        tiles.stride = sizeof(GPUTile);
        tiles.bufferFlags = rhi::RenderBufferFlag::STORAGE;
        tiles.destination = &workload.drawBuffers[DrawBufferSlot::GPUTiles];
        queue.ext.uploaderC->submit(worker, {&tiles, 1});
        uploaderWaitList.push_back(queue.ext.uploaderC);
    }
    if (pass.uploadsPending && queue.ext.uploaderB != nullptr) {
        uploaderWaitList.push_back(queue.ext.uploaderB);
        pass.uploadsPending = false;
    }
    // Only the first workload of the frame waits for the processors.
    for (BufferUploader*& uploader : pass.processorUploaders) {
        if (uploader != nullptr) uploaderWaitList.push_back(uploader);
        uploader = nullptr;
    }

    // The idle thread records into the same command list, so it is shut out from here until the
    // GPU has finished with the list.
    std::unique_lock work(queue.idleWorkMutex);
    rhi::RenderCommandList* list = worker->commandList.get();
    list->begin();
    // Read once, so the closing stamp is written exactly when the opening one was, even if the
    // setting changes while recording.
    const bool timed = queue.measureGpuTime.load(std::memory_order_relaxed);
    if (timed) {
        list->resetQueryPool(timestampQueryPool.get(), 0, 2);
        list->writeTimestamp(timestampQueryPool.get(), 0);
    }

    // Recorded only in the first workload's list and ahead of its pairs, because the pairs draw on
    // top of the copied image.
    if (pass.copySource != nullptr && !pass.copied) {
        RenderTarget* source = pass.copySource;
        RenderTarget* copy = queue.overrideCopyTarget.get();
        const rhi::RenderTextureBarrier toCopy[] = {{source->texture.get(), Layout::COPY_SOURCE},
                                                   {copy->texture.get(), Layout::COPY_DEST}};
        list->barriers(Stage::COPY, nullptr, 0, toCopy, 2);
        list->copyTexture(copy->texture.get(), source->texture.get());
        copy->forgetFill();
        const rhi::RenderTextureBarrier toRead[] = {{source->texture.get(), Layout::SHADER_READ},
                                                   {copy->texture.get(), Layout::SHADER_READ}};
        list->barriers(Stage::GRAPHICS, nullptr, 0, toRead, 2);
        copy->resolutionScale = source->resolutionScale;
        copy->downsampleMultiplier = source->downsampleMultiplier;
        copy->horizontalMisalignment = source->horizontalMisalignment;
        copy->misalignmentComplement = source->misalignmentComplement;
        copy->markDirty();
        pass.copied = true;
    }

    framebufferRenderer->updateShaderParams(worker, workload.drawBuffers, workload.outputBuffers);
    // The world processor is passed only when its buffers were bound above; otherwise it could
    // still hold those of an earlier workload.
    framebufferRenderer->uploadBuffers(worker, uploaderWaitList, rspProcessor.get(),
                                       previousMatched ? rspWorldProcessor.get() : nullptr, workload.outputBuffers);

    uint32_t entry = 0;
    for (uint32_t n = 0; n < pairCount; n++) recordPair(pass, workload, n, entry);

    if (timed) list->writeTimestamp(timestampQueryPool.get(), 1);
    list->end();
    // Uploads may still be running while the list is recorded. The list reads their buffers, so it
    // is executed only after this wait.
    framebufferRenderer->waitForUploaders();
    worker->execute();
    worker->wait();
    work.unlock();
    if (timed) {
        timestampQueryPool->queryResults();
        const uint64_t* stamps = timestampQueryPool->getResults();
        // If the second stamp is not later than the first the result is 0, since the unsigned
        // difference would wrap to a huge time. A difference of 4500000 gives 4.5.
        queue.gpuTimer.total = double(stamps[1] > stamps[0] ? stamps[1] - stamps[0] : 0) / 1e6;
        queue.gpuTimer.addToHistory();
        queue.gpuTimer.reset();
    }
    pass.textures.decrementLockCounter();
}

// Brings the pair's targets up to date, records its draws and notes what they wrote. While the
// format is unchanged, each target first gets the loaded rows it lacks, then pixels drawn by
// another target type, then rows not loaded yet. The framebuffer operations at both ends run even
// when the pair has no valid targets.
void WorkloadRenderer::recordPair(Pass& pass, Workload& workload, uint32_t n, uint32_t& entry) {
    WorkloadQueue& queue = pass.queue;
    const FramebufferPair& pair = workload.fbPairs[n];
    const unsigned long long id = workload.id;
    const PairTargetContext context{&workload,     pass.frame.params, &pass.framebuffers,
                                    &pass.targets, pass.frame.target, pass.frame.targetIndex,
                                    queue.overrideCopyTarget.get()};
    PairTargets t;
    const bool valid = setupPairTargets(context, n, t);
    Framebuffer* const colorFb = valid ? t.colorFb : nullptr;
    Framebuffer* const depthFb = valid ? t.depthFb : nullptr;
    if (pass.logActive) {
        fbLogPrint("[hires %llu] pair %u record: validTargets %d startOps %zu endOps %zu formatChanged color %d depth %d, "
                   "depthFb lastWriteType %d readHeight %u height %u",
                   id, n, int(valid), pair.startFbOperations.size(), pair.endFbOperations.size(),
                   int(pair.colorFormatChanged), int(pair.depthFormatChanged),
                   depthFb != nullptr ? depthFb->lastWriteType : -1, depthFb != nullptr ? depthFb->loadedHeight : 0,
                   depthFb != nullptr ? depthFb->height : 0);
    }
    const auto performOperations = [&](const std::vector<FramebufferOperation>& operations) {
        pass.framebuffers.performOperations(worker, &workload.texturePool, &workload.rdramChangeSet, library,
                                            &pass.textures, operations, pass.targets, n, workload.id);
    };
    // Rows [first, end) of the framebuffer, as console memory held them at the pair.
    const auto loadRows = [&](Framebuffer& fb, RenderTarget& target, uint32_t type, uint32_t fmt, uint32_t first,
                              uint32_t end) {
        const uint32_t rows = end - first;
        PoolTexture* rowsTexture = fb.uploadRamChanges(worker, &workload.rdramChangeSet, &workload.texturePool, type,
                                                       fmt, n, first, rows, library);
        if (rowsTexture != nullptr) target.copyFromRAM(worker, rowsTexture, fb.width, rows, first, library);
        return rowsTexture != nullptr;
    };
    // The rows the framebuffer counts as loaded that this target lacks (one
    // record serves an address's colour and depth images), before anything
    // copies into it.
    const auto catchUp = [&](Framebuffer& fb, RenderTarget& target, uint32_t type, uint32_t fmt) {
        const uint32_t rows = std::min(fb.loadedHeight, fb.height);
        uint32_t first = 0;
        // With 240 rows counted as loaded and a target that has only the first 200, first becomes
        // 200 and rows 200 to 240 are read. A target that lacks nothing is left alone.
        if (!target.lacksRows(worker, rows, first)) return false;
        target.loadedRows = rows;
        return loadRows(fb, target, type, fmt, first, rows);
    };
    // Rows [loadedHeight, height) of the framebuffer.
    const auto reloadRows = [&](Framebuffer& fb, RenderTarget& target, uint32_t type, uint32_t fmt) {
        const bool loaded = loadRows(fb, target, type, fmt, fb.loadedHeight, fb.height);
        // Moves on even when no texture came back, so the same rows are not asked for again by the
        // next pair.
        fb.loadedHeight = fb.height;
        return loaded;
    };
    // What another type of target last drew into the framebuffer; a source
    // never drawn keeps the last write recorded.
    const auto copyLastWrite = [&](Framebuffer& fb, RenderTarget& target) {
        RenderTarget& source = pass.targets.get({fb.addressStart, fb.width, fb.siz, uint32_t(fb.lastWriteType)});
        if (!source.isEmpty()) {
            target.copyWrittenRect(worker, &source, fb.lastWriteRect, library);
            fb.clearLastWrite();
        }
    };
    performOperations(pair.startFbOperations);

    if (colorFb != nullptr) {
        RenderTarget& target = *t.colorTarget;
        const bool changed = pair.colorFormatChanged;
        // Runs before the copy below because these rows come from console memory; loaded
        // afterwards they would cover the pixels drawn on the GPU. After a format change there is
        // no point in it, as the target is cleared.
        if (!changed) catchUp(*colorFb, target, RenderTarget::Color, pair.colorFmt);
        if (!changed && colorFb->isLastWriteDifferent(Framebuffer::WriteColor)) {
            // As copyLastWrite, left out when the pair's first draw fills
            // over it; only the depth copy below (a depth image last drawn as
            // colour) could read the colour target before that.
            RenderTarget& source =
                pass.targets.get({colorFb->addressStart, colorFb->width, colorFb->siz, uint32_t(colorFb->lastWriteType)});
            if (!source.isEmpty()) {
                const bool readBeforeDraws = depthFb != nullptr && depthFb->lastWriteType == Framebuffer::WriteColor;
                framebufferRenderer->copyUnlessFilledOver(worker, entry, target, source, colorFb->lastWriteRect,
                                                          readBeforeDraws, library);
                colorFb->clearLastWrite();
            }
        } else if (changed) {
            colorFb->clearLastWrite();
            target.clearColorTarget(worker);
            // Zero makes the check below load every row again, so a framebuffer of 240 rows is
            // read from 0 to 240 in the new format.
            colorFb->loadedHeight = target.loadedRows = 0;
        }
        if (colorFb->loadedHeight < colorFb->height) {
            if (pass.logActive) {
                fbLogPrint("[hires %llu] pair %u   color target 0x%08X rows %u-%u reloaded from RDRAM%s", id, n,
                           colorFb->addressStart, colorFb->loadedHeight, colorFb->height,
                           changed ? " (formatChanged: cleared first)" : "");
            }
            reloadRows(*colorFb, target, RenderTarget::Color, pair.colorFmt);
        }
        target.loadedRows = std::max(target.loadedRows, colorFb->height);
    }

    bool depthLoadedFromRam = false;
    bool depthWasColor = false;
    if (depthFb != nullptr) {
        RenderTarget& target = *t.depthTarget;
        // Noted before copyLastWrite or clearLastWrite can change the last write, as the stamping
        // at the end still needs it.
        depthWasColor = depthFb->lastWriteType == Framebuffer::WriteColor;
        // Without a colour framebuffer the pair's colour image is the depth buffer itself, so its
        // colour fields apply, as with drawColorRect further down.
        const bool changed = colorFb != nullptr ? pair.depthFormatChanged : pair.colorFormatChanged;
        if (!changed) depthLoadedFromRam = catchUp(*depthFb, target, RenderTarget::Depth, Framebuffer::DepthFormat);
        if (!changed && depthFb->isLastWriteDifferent(Framebuffer::WriteDepth)) {
            const FixedRect& r = depthFb->lastWriteRect;
            if (pass.logActive) {
                fbLogPrint("[hires %llu] pair %u   DEPTH target overwritten from its color-type target (lastWriteType "
                           "%d) rect (%d,%d)-(%d,%d)",
                           id, n, depthFb->lastWriteType, r.ulx, r.uly, r.lrx, r.lry);
            }
            copyLastWrite(*depthFb, target);
        } else if (changed) {
            if (pass.logActive) {
                fbLogPrint("[hires %llu] pair %u   DEPTH target CLEARED and reloaded from RDRAM (formatChanged)", id, n);
            }
            depthFb->clearLastWrite();
            target.clearDepthTarget(worker);
            depthFb->loadedHeight = target.loadedRows = 0;
        }
        if (depthFb->loadedHeight < depthFb->height) {
            if (pass.logActive) {
                fbLogPrint("[hires %llu] pair %u   DEPTH target rows %u-%u reloaded from RDRAM (native %u wide)", id, n,
                           depthFb->loadedHeight, depthFb->height, depthFb->width);
            }
            // reloadRows stands first so that it always runs; the other way round, a true result
            // from catchUp would short-circuit the test and leave the rows unloaded.
            depthLoadedFromRam = reloadRows(*depthFb, target, RenderTarget::Depth, Framebuffer::DepthFormat) ||
                                 depthLoadedFromRam;
        }
        target.loadedRows = std::max(target.loadedRows, depthFb->height);
    }

    if (valid) {
        framebufferRenderer->recordPair(worker, entry++);
        std::vector<rhi::RenderTextureBarrier> toRead;
        for (RenderTarget* target : {t.colorTarget, t.depthTarget}) {
            if (target != nullptr && !target->isEmpty()) toRead.push_back({target->texture.get(), Layout::SHADER_READ});
        }
        // Later pairs or the closing operations may sample these targets, so they leave the pair
        // in a readable layout.
        worker->commandList->barriers(Stage::GRAPHICS, nullptr, 0, toRead.data(), uint32_t(toRead.size()));
        // The colour target is resolved right after the pair that drew the shown image, before a
        // later pair can draw over it. A keyAPair of -1 matches no pair, so nothing is resolved
        // then.
        if (pass.sampleCount >= 2 && pass.frame.target != nullptr && t.colorTarget != nullptr &&
            int32_t(n) == pass.frame.keyAPair) {
            pass.frame.target->resize(worker, t.colorTarget->width, t.colorTarget->height);
            pass.frame.target->copyTargetTexture(worker, t.colorTarget, library);
        }

        // Stamp what the pair wrote, in target pixels.
        const uint64_t stamp = pass.framebuffers.nextWriteTimestamp();
        FixedRect depthRect = pair.drawColorRect;
        bool stampDepth = true;
        if (colorFb != nullptr) {
            // The rects add up until clearLastWrite. At a scale of 2, a span from 0 to 320 is
            // merged as 0 to 640.
            colorFb->lastWriteRect.merge(pair.drawColorRect.scaled(t.pairScale.x, t.pairScale.y));
            colorFb->lastWriteType = Framebuffer::WriteColor;
            colorFb->fmt = pair.colorFmt;
            colorFb->writeTimestamp = stamp;
            depthRect = pair.drawDepthRect;
            // Beside a colour target, depth counts as written only if its content may have
            // changed: rows came from RAM, it was last drawn as colour, or the pair writes depth.
            // A pair that merely tests against depth leaves the old stamp and rect in place.
            stampDepth = depthLoadedFromRam || depthWasColor || pair.depthWrite;
        }
        if (depthFb != nullptr && stampDepth && !depthRect.isNull()) {
            depthFb->lastWriteRect.merge(depthRect.scaled(t.pairScale.x, t.pairScale.y));
            depthFb->lastWriteType = Framebuffer::WriteDepth;
            depthFb->fmt = Framebuffer::DepthFormat;
            depthFb->writeTimestamp = stamp;
        }
    }
    // Runs after the stamping, so the operations find this pair's writes on record.
    performOperations(pair.endFbOperations);
}

} // namespace Prism
