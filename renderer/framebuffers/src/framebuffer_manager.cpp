/*
 * Keeps one framebuffer record per start address, notices when console memory under a record has
 * changed, and records the GPU work that follows. uploadRAM turns changed records into
 * WriteChanges operations; uploadAndPerformOperations then sets up a list of operations and
 * performs it. While performing, memory uploads go first, then tile copies, then
 * reinterpretations, so that each stage can read what the one before it wrote. nextFrame releases
 * the frame's textures and makes the remaining tile copies free for reuse.
 */
#include "prism/framebuffers/framebuffer_manager.h"

#include <algorithm>
#include <cmath>

#include "prism/fb_log.h"
#include "prism/frame/queue_worker.h"
#include "prism/framebuffers/render_target.h"
#include "shaders/shader_library.h"

namespace Prism {
namespace {

// Lists one performOperations call fills, kept per thread so that the two
// managers can record at once and repeated calls allocate nothing.
struct OperationScratch {
    TileCopyBatch batch;
    std::vector<ReinterpretDispatch> dispatches;
    // Textures that still need their first layout transition before a pass may use them.
    std::vector<rhi::RenderTexture*> newTextures;
    std::vector<rhi::RenderTextureBarrier> barriers;
};

// Each thread gets its own lists, and the next performOperations call on that thread empties them.
// Nothing may hold on to their contents after the call.
OperationScratch& operationScratch() {
    thread_local OperationScratch scratch;
    return scratch;
}

// Draws every copy of the batch in one pass, with all barriers gathered before and after it rather
// than around each draw. The colour targets come from a list without repeats, so a target read by
// several draws gets a single barrier.
void recordTileCopyPass(QueueWorker* worker, const TileCopyBatch& batch, std::vector<rhi::RenderTextureBarrier>& barriers,
                        const ShaderLibrary* library) {
    barriers.clear();
    for (const TileCopyDraw& draw : batch.draws) barriers.push_back({draw.tileTexture, rhi::RenderTextureLayout::COLOR_WRITE});
    for (RenderTarget* target : batch.colorTargets) {
        barriers.push_back({target->getResolvedTexture(), rhi::RenderTextureLayout::SHADER_READ});
    }
    recordBarriers(worker, rhi::RenderBarrierStage::GRAPHICS, barriers);

    rhi::RenderCommandList* list = worker->commandList.get();
    list->setPipeline(library->textureCopy.pipeline.get());
    list->setGraphicsPipelineLayout(library->textureCopy.pipelineLayout.get());
    const RenderTargetTextureDescriptorSet* bound = nullptr;
    for (const TileCopyDraw& draw : batch.draws) {
        list->setFramebuffer(draw.framebuffer);
        // The viewport keeps a fractional size while the scissor needs whole pixels: a width of
        // 40.5 gives a viewport of 40.5 and a scissor of 41.
        list->setViewports(rhi::RenderViewport{0.0f, 0.0f, draw.width, draw.height, 0.0f, 1.0f});
        list->setScissors(rhi::RenderRect{0, 0, int32_t(std::lround(draw.width)), int32_t(std::lround(draw.height))});
        // Consecutive draws that share a descriptor set bind it once.
        if (draw.descriptorSet != bound) {
            list->setGraphicsDescriptorSet(draw.descriptorSet->get(), 0);
            bound = draw.descriptorSet;
        }
        const TextureCopyCB constants{{draw.left, draw.top}, {draw.width, draw.height}};
        list->setGraphicsPushConstants(0, &constants);
        // Three vertices without a vertex buffer; the source rectangle reaches the shaders through
        // the push constants alone.
        list->drawInstanced(3, 1, 0, 0);
    }

    barriers.clear();
    // The copies are made readable for compute as well as graphics, because the reinterpret pass
    // may take them as its sources.
    for (const TileCopyDraw& draw : batch.draws) barriers.push_back({draw.tileTexture, rhi::RenderTextureLayout::SHADER_READ});
    recordBarriers(worker, rhi::RenderBarrierStage::GRAPHICS_AND_COMPUTE, barriers);
}

void recordReinterpretPass(QueueWorker* worker, const std::vector<ReinterpretDispatch>& dispatches,
                           std::vector<rhi::RenderTextureBarrier>& barriers, const ShaderLibrary* library) {
    barriers.clear();
    // Sources normally come from a copy pass that left them readable; a
    // copy filled in an earlier call is made readable here all the same.
    for (const ReinterpretDispatch& dispatch : dispatches) {
        barriers.push_back({dispatch.destination, rhi::RenderTextureLayout::GENERAL});
        barriers.push_back({dispatch.source, rhi::RenderTextureLayout::SHADER_READ});
    }
    recordBarriers(worker, rhi::RenderBarrierStage::COMPUTE, barriers);

    rhi::RenderCommandList* list = worker->commandList.get();
    list->setPipeline(library->reinterpret.pipeline.get());
    list->setComputePipelineLayout(library->reinterpret.pipelineLayout.get());
    for (const ReinterpretDispatch& dispatch : dispatches) {
        list->setComputeDescriptorSet(dispatch.descriptorSet->get(), 0);
        list->setComputePushConstants(0, &dispatch.constants);
        // Groups cover 8 by 8 texels and the division rounds up, so that the edges are included:
        // 33 by 20 needs 5 by 3 groups.
        list->dispatch((dispatch.constants.resolution[0] + 7) / 8, (dispatch.constants.resolution[1] + 7) / 8, 1);
    }

    // Only the destinations change layout here, as the sources are already readable.
    barriers.clear();
    for (const ReinterpretDispatch& dispatch : dispatches) {
        barriers.push_back({dispatch.destination, rhi::RenderTextureLayout::SHADER_READ});
    }
    recordBarriers(worker, rhi::RenderBarrierStage::GRAPHICS_AND_COMPUTE, barriers);
}

} // namespace

FramebufferOperation FramebufferOperation::makeWriteChanges(uint32_t address, uint64_t textureId) {
    FramebufferOperation operation{WriteChanges};
    operation.writeChanges = {address, textureId};
    return operation;
}

FramebufferOperation FramebufferOperation::makeCreateTileCopy(uint64_t id, const TileCopyKey& key) {
    FramebufferOperation operation{CreateTileCopy};
    operation.createTileCopy = {key.address, id, key};
    return operation;
}

// The shift and mask arrays are copied element by element, since as parameters they are only
// pointers. The operation can therefore outlive the caller's arrays.
FramebufferOperation FramebufferOperation::makeReinterpretTile(uint64_t srcId, uint8_t srcSiz, uint8_t srcFmt, uint64_t dstId,
                                                               uint8_t dstSiz, uint8_t dstFmt, bool ulScaleS, bool ulScaleT,
                                                               const int32_t texelShift[2], const int32_t texelMask[2],
                                                               uint64_t tlutHash, uint32_t tlut) {
    FramebufferOperation operation{ReinterpretTile};
    operation.reinterpretTile = {srcId,
                                 srcSiz,
                                 srcFmt,
                                 dstId,
                                 dstSiz,
                                 dstFmt,
                                 {ulScaleS, ulScaleT},
                                 {texelShift[0], texelShift[1]},
                                 {texelMask[0], texelMask[1]},
                                 tlutHash,
                                 tlut};
    return operation;
}

// A linear search that keeps the order of first use and leaves one entry per target, on which the
// barriers of recordTileCopyPass depend.
void TileCopyBatch::addColorTarget(RenderTarget* target) {
    for (RenderTarget* known : colorTargets) {
        if (known == target) return;
    }
    colorTargets.push_back(target);
}

FramebufferManager::FramebufferManager() = default;
FramebufferManager::~FramebufferManager() = default;

// Finds or creates the record at this address and gives it the requested shape. With width and siz
// unchanged the height can only grow within a workload: after a request for 240 rows, one for 100
// keeps 240. A change of either takes the new height as it is and sets loadedHeight to 0.
Framebuffer& FramebufferManager::get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height) {
    Framebuffer& fb = framebuffers[address];
    // Both flags compare with the previous request, so they must be set before width and siz are
    // overwritten below.
    fb.widthChanged = fb.width != width;
    fb.sizChanged = fb.siz != siz;
    uint32_t h = height;
    if (!fb.widthChanged && !fb.sizChanged) h = std::max(fb.workloadHeight, height);
    else fb.loadedHeight = 0;
    fb.workloadHeight = h;
    fb.height = h;
    fb.siz = siz;
    fb.width = width;
    fb.addressStart = address;
    fb.addressEnd = address + fb.imageRowBytes(width) * h;
    return fb;
}

// Matches the start address only; an address inside a framebuffer finds nothing.
Framebuffer* FramebufferManager::find(uint32_t address) {
    auto found = framebuffers.find(address);
    return found == framebuffers.end() ? nullptr : &found->second;
}

// An overlap with the range is enough, the record need not cover all of it. Among several the
// latest writeTimestamp wins, and on equal stamps the one met last. Returns null when none
// overlaps.
Framebuffer* FramebufferManager::findContaining(uint32_t start, uint32_t end) {
    Framebuffer* best = nullptr;
    for (auto& [address, fb] : framebuffers) {
        if (fb.overlapsAddressRange(start, end) && (best == nullptr || fb.writeTimestamp >= best->writeTimestamp)) best = &fb;
    }
    return best;
}

// Marks every other framebuffer that shares memory with the written range. The writer itself is
// left out, as its own drawing is not an outside change.
void FramebufferManager::changeRAM(const Framebuffer& writer, uint32_t start, uint32_t end) {
    for (auto& [address, fb] : framebuffers) {
        if (&fb == &writer || !fb.overlapsAddressRange(start, end)) continue;
        if (fbLogActive()) {
            fbLogPrint("[%s %llu] changeRAM: fb 0x%08X wrote 0x%08X-0x%08X, overlapping fb 0x%08X-0x%08X (w %u h %u), which is "
                       "marked rdramChanged",
                       fbLogTag(), (unsigned long long)fbLogFrameNumber(), writer.addressStart, start, end, fb.addressStart,
                       fb.addressEnd, fb.width, fb.height);
        }
        fb.rdramChanged = true;
    }
}

void FramebufferManager::resetFramebufferUsage() {
    for (auto& [address, fb] : framebuffers) {
        // A height of 0 lets the next get choose a smaller height, and makes resetTracking pass
        // over records that no one has asked for since.
        fb.workloadHeight = 0;
        fb.ditherCounters.fill(0);
    }
}

void FramebufferManager::discardFramebuffers(std::span<const uint32_t> addresses) {
    // Addresses without a record are ignored. Pointers to the erased records, such as those from
    // findDifferingFramebuffers, are no longer valid afterwards.
    for (uint32_t address : addresses) framebuffers.erase(address);
}

// Compares each record's hash of console memory with the stored one. Without update the stored
// hash stays, so the same records are reported again by the next call.
void FramebufferManager::findDifferingFramebuffers(ConsoleBytes rdram, std::vector<Framebuffer*>& differing, bool update) {
    differing.clear();
    for (auto& [address, fb] : framebuffers) {
        const uint64_t hash = fb.hashRAM(rdram);
        if (hash == fb.RAMHash) continue;
        differing.push_back(&fb);
        if (update) fb.RAMHash = hash;
    }
}

// Takes the present memory contents as the new baseline, so that findDifferingFramebuffers reports
// only later changes. Records unused in this workload keep their old hash.
void FramebufferManager::resetTracking(ConsoleBytes rdram) {
    for (auto& [address, fb] : framebuffers) {
        if (fb.workloadHeight > 0 && fb.RAMBytes > 0) fb.RAMHash = fb.hashRAM(rdram);
    }
}

void FramebufferManager::collectChanges(RdramChangeSet& changeSet, ConsoleBytes rdram, uint32_t changeIndex) {
    for (auto& [address, fb] : framebuffers) {
        // Only the words that lie inside console memory are captured.
        const uint32_t length = rdram.clippedLength(fb.addressStart, fb.RAMBytes);
        if (length == 0) continue;
        // The bytes are passed in stored order, which is what ConsoleBytes expects when
        // uploadRamChanges reads them. That method finds them again by the same index and start
        // address.
        changeSet.addChange(changeIndex, fb.addressStart, rdram.base + fb.addressStart, length);
    }
}

// Uploads each record's memory to a pool texture and queues a WriteChanges operation for it. The
// operations list is emptied first, while discarded is only added to, so the caller has to clear
// that one. Records listed as discarded still exist until discardFramebuffers is called.
void FramebufferManager::uploadRAM(QueueWorker* worker, Framebuffer* const* records, size_t count, TexturePool* pool,
                                   ConsoleBytes rdram, bool discardChanged, std::vector<FramebufferOperation>& operations,
                                   std::vector<uint32_t>& discarded, const ShaderLibrary* library) {
    operations.clear();
    for (size_t i = 0; i < count; i++) {
        Framebuffer& fb = *records[i];
        // A record with no pixels has nothing to upload, and the pool
        // cannot make a texture of no size.
        if (FramebufferStorage::imageBytes(fb.width, fb.height, fb.siz) == 0) continue;
        const uint32_t kind = fb.fmt == Framebuffer::DepthFormat ? PoolTexture::Depth : PoolTexture::Color;
        PoolTexture* entry = pool->acquire(worker, kind, fb.width, fb.height, library->usesHDR);
        const uint32_t changed = fb.copyRAMToPoolTexture(worker, entry, rdram, fb.addressStart, fb.height, fb.fmt, false, library);
        // Changed pixels are converted to bytes and added to the total of earlier calls, so many
        // small changes can reach the limit together.
        fb.cpuChangedBytes += fb.imageRowBytes(changed);
        // A quarter is the limit: with 153600 bytes in memory, the record is given up once 38400
        // have changed, and no operation is queued for it.
        if (discardChanged && fb.cpuChangedBytes >= fb.RAMBytes / 4) {
            discarded.push_back(fb.addressStart);
            continue;
        }
        operations.push_back(FramebufferOperation::makeWriteChanges(fb.addressStart, entry->id));
    }
}

// Copies an uploaded pool texture into the render target last written for this framebuffer. The
// operation holds only an address and a texture id, so both are looked up again here. If the
// record, its last write, the target's contents or the pool entry is gone, nothing is copied.
void FramebufferManager::writeChanges(QueueWorker* worker, TexturePool* pool, const FramebufferOperation& operation,
                                      RenderTargetManager& targets, const ShaderLibrary* library) {
    const uint32_t address = operation.writeChanges.address;
    Framebuffer* fb = find(address);
    if (fbLogActive()) {
        const char* outcome = fb == nullptr                                ? "no fb"
                              : fb->lastWriteType == Framebuffer::WriteNone ? "skipped, lastWriteType None"
                              : fb->lastWriteType == Framebuffer::WriteDepth ? "into the DEPTH target"
                                                                             : "into the color target";
        fbLogPrint("[%s %llu] writeChanges (RDRAM upload) to fb 0x%08X: %s", fbLogTag(),
                   (unsigned long long)fbLogFrameNumber(), address, outcome);
    }
    if (fb == nullptr || fb->lastWriteType == Framebuffer::WriteNone) return;
    // The last write type is part of the target's key, which sends the pixels to the depth target
    // if depth was written last and to the colour target otherwise.
    RenderTarget& target = targets.get({fb->addressStart, fb->width, fb->siz, uint32_t(fb->lastWriteType)}, true);
    if (target.isEmpty()) return;
    auto entry = pool->entries.find(operation.writeChanges.textureId);
    if (entry == pool->entries.end()) return;
    target.copyFromRAM(worker, &entry->second, fb->width, fb->height, 0, library);
}

// Prepares the tile copies and reinterpretations, in list order, before performOperations records
// any of them. WriteChanges operations need no preparation and are passed over.
void FramebufferManager::setupOperations(QueueWorker* worker, std::span<const FramebufferOperation> operations,
                                         float2 resolutionScale, RenderTargetManager& targets,
                                         RenderTargetSet* resizedTargets) {
    for (const FramebufferOperation& operation : operations) {
        if (operation.type == FramebufferOperation::CreateTileCopy) {
            setupTileCopy(worker, operation, resolutionScale, targets, resizedTargets);
        } else if (operation.type == FramebufferOperation::ReinterpretTile) {
            setupReinterpretTile(worker, operation, targets.highPrecision);
        }
    }
}

// Uploads from memory are recorded inside the loop, whereas the copy and reinterpret passes wait
// until after it. An upload therefore comes before every copy pass draw, even when it stands later
// in the list. Expects setupOperations to have run on the same operations.
void FramebufferManager::performOperations(QueueWorker* worker, TexturePool* pool, const RdramChangeSet* changeSet,
                                           const ShaderLibrary* library, TextureCacheLookup* textureCache,
                                           std::span<const FramebufferOperation> operations, RenderTargetManager& targets,
                                           uint32_t changeIndex, uint64_t textureUseStamp) {
    OperationScratch& scratch = operationScratch();
    scratch.batch.clear();
    scratch.dispatches.clear();
    scratch.newTextures.clear();
    for (const FramebufferOperation& operation : operations) {
        switch (operation.type) {
        case FramebufferOperation::WriteChanges:
            writeChanges(worker, pool, operation, targets, library);
            break;
        case FramebufferOperation::CreateTileCopy:
            recordTileCopy(worker, operation, changeSet, targets, changeIndex, scratch.batch, scratch.newTextures, library);
            break;
        case FramebufferOperation::ReinterpretTile:
            recordReinterpretTile(worker, operation, textureCache, textureUseStamp, library->usesHDR, scratch.dispatches,
                                  scratch.newTextures);
            break;
        default:
            break;
        }
    }
    if (!scratch.newTextures.empty()) {
        // Their first transition also discards whatever they held.
        scratch.barriers.clear();
        for (rhi::RenderTexture* texture : scratch.newTextures) {
            scratch.barriers.push_back({texture, rhi::RenderTextureLayout::COLOR_WRITE});
        }
        recordBarriers(worker, rhi::RenderBarrierStage::GRAPHICS, scratch.barriers);
    }
    if (!scratch.batch.draws.empty()) recordTileCopyPass(worker, scratch.batch, scratch.barriers, library);
    // Comes after the copy pass, as a reinterpretation can read a tile copied in this same call.
    if (!scratch.dispatches.empty()) recordReinterpretPass(worker, scratch.dispatches, scratch.barriers, library);
}

void FramebufferManager::uploadAndPerformOperations(QueueWorker* worker, TexturePool* pool, const RdramChangeSet* changeSet,
                                                    const ShaderLibrary* library, TextureCacheLookup* textureCache,
                                                    std::span<const FramebufferOperation> operations,
                                                    RenderTargetManager& targets, float2 resolutionScale,
                                                    uint32_t changeIndex, uint64_t textureUseStamp,
                                                    RenderTargetSet* resizedTargets) {
    resetOperationCount();
    setupOperations(worker, operations, resolutionScale, targets, resizedTargets);
    performOperations(worker, pool, changeSet, library, textureCache, operations, targets, changeIndex, textureUseStamp);
}

// Must run between frames: it releases all pool textures and empties the reinterpret cache, so
// operations that still hold ids from before can't count on finding their textures.
void FramebufferManager::nextFrame() {
    texturePool.releaseAll();
    reinterpretCache.clear();
    frameIndex++;
    // Copies nothing asked for in a while are dropped, unless texture memory
    // still names them, so that ids are reused and the map stays bounded.
    std::erase_if(tileCopies, [this](const auto& item) {
        // The frame index has already moved on. With a retention of 4, a copy last used in frame
        // 10 is kept in frame 14 and may go in frame 15.
        if (item.second.usedFrame + tileCopyRetentionFrames >= frameIndex) return false;
        for (const TMEMRange& range : tmemRanges) {
            if (range.tileCopyId == item.first) return false;
        }
        return true;
    });
    // Every copy left is free again, taken in the order the map holds them;
    // the ids of those dropped may be handed out again.
    freeTileCopies.clear();
    largestTileCopyId = 0;
    std::vector<uint64_t> order;
    for (const auto& [id, copy] : tileCopies) {
        largestTileCopyId = std::max(largestTileCopyId, id);
        order.push_back(id);
    }
    // Ids are pushed in reverse, which leaves the one the map holds first at the back of its list.
    for (auto id = order.rbegin(); id != order.rend(); ++id) {
        const TileCopy& copy = tileCopies.at(*id);
        // Width fills the upper 32 bits of the key and height the lower ones: 64 by 32 gives
        // 0x4000000020. Copies of equal native size thus share a list.
        freeTileCopies[uint64_t(copy.nativeWidth) << 32 | copy.nativeHeight].push_back(*id);
    }
}

// The three members describe the same set of copies and are emptied together; a free id left
// behind would name a copy that no longer exists.
void FramebufferManager::clearTileCopies() {
    tileCopies.clear();
    freeTileCopies.clear();
    largestTileCopyId = 0;
}

} // namespace Prism
