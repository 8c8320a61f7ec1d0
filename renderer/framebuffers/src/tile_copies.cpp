// The GPU side of tile copies: sizing a copy and its render targets, then
// recording the target's preparation and the copy draw.
#include <algorithm>
#include <cmath>
#include <string>

#include "prism/fb_log.h"
#include "prism/frame/queue_worker.h"
#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/framebuffers/render_target.h"
#include "prism/framebuffers/target_formats.h"
#include "shaders/shader_library.h"

namespace Prism {
namespace {

// A long because std::lround returns one and std::clamp needs all three arguments to have the same
// type.
constexpr long maxTargetSize = 16384;

// Target pixels of a native size or placement: the nearest integer (halves
// away from zero), at least `lo` and at most 16384.
uint32_t scaled(uint32_t value, float scale, long lo) {
    // A value of 107 at scale 1.5 is 160.5 and gives 161. Callers pass a lower bound of 1 for
    // sizes, so that no texture gets a zero side, and 0 for positions.
    return uint32_t(std::clamp(std::lround(float(value) * scale), lo, maxTargetSize));
}

// A copy's texture grows in steps of 32 pixels; it draws into it and reads
// it from shaders that write it too.
void ensureCopyTexture(QueueWorker* worker, TileCopy& copy, uint32_t width, uint32_t height, bool highPrecision) {
    // Too small in either direction means a new texture, while a larger one is kept for smaller
    // copies. The framebuffer goes first because it was built on the texture, and setupTileCopy
    // makes another once it is missing.
    if (copy.textureWidth < width || copy.textureHeight < height) {
        copy.framebuffer.reset();
        copy.texture.reset();
    }
    if (copy.texture) return;
    copy.textureWidth = tileCopyTextureSize(width);
    copy.textureHeight = tileCopyTextureSize(height);
    copy.texture = worker->device->createTexture(rhi::RenderTextureDesc::ColorTarget(
        copy.textureWidth, copy.textureHeight, colorTargetFormat(highPrecision), {},
        rhi::RenderTextureFlag::STORAGE | rhi::RenderTextureFlag::UNORDERED_ACCESS));
    if (copy.texture) copy.texture->setName("Tile Copy #" + std::to_string(copy.id));
    // Stays set until recordTileCopy has listed the texture among the new ones; false if creation
    // failed.
    copy.textureIsNew = copy.texture != nullptr;
}

// Reloads a recreated target from the framebuffer's console memory saved
// for this pair.
void refillFromStorage(QueueWorker* worker, Framebuffer& fb, RenderTarget& target, uint32_t type, TexturePool* pool,
                       const RdramChangeSet* changeSet, uint32_t changeIndex, const ShaderLibrary* library) {
    if (type == RenderTarget::Depth) target.clearDepthTarget(worker);
    else target.clearColorTarget(worker);
    // Without a change set the target stays cleared. The clear above comes first in either case,
    // since a recreated target has no defined contents and the upload may yield no entry.
    if (changeSet == nullptr) return;
    const uint32_t poolType = type == RenderTarget::Depth ? Framebuffer::WriteDepth : Framebuffer::WriteColor;
    PoolTexture* entry = fb.uploadRamChanges(worker, changeSet, pool, poolType, fb.fmt, changeIndex, 0, fb.height, library);
    if (entry != nullptr) target.copyFromRAM(worker, entry, fb.width, fb.height, 0, library);
}

} // namespace

// Prepares everything a copy needs before drawing: its size and position in target pixels, its
// texture and framebuffer, and render targets large enough for the source framebuffer. The copy
// draw itself is added later by recordTileCopy, which reads the flags left here. An id seen before
// reuses its entry and, if large enough, its texture.
void FramebufferManager::setupTileCopy(QueueWorker* worker, const FramebufferOperation& operation, float2 scale,
                                       RenderTargetManager& targets, RenderTargetSet* resizedTargets) {
    const FramebufferOperation::CreateTileCopyPayload& op = operation.createTileCopy;
    TileCopy& copy = tileCopies[op.id];
    Framebuffer* fb = find(op.address);
    if (fb == nullptr) {
        // The entry stays in the map, marked so that recordTileCopy passes over it.
        copy.ignore = true;
        return;
    }
    const TileCopyKey& key = op.key;
    // A tile from 40 to 200 at scale 2 becomes 320 pixels wide, placed at 80.
    const uint32_t w = scaled(key.right - key.left, scale.x, 1);
    const uint32_t h = scaled(key.bottom - key.top, scale.y, 1);
    copy.id = op.id;
    copy.address = op.address;
    copy.width = w;
    copy.height = h;
    copy.left = scaled(key.left, scale.x, 0);
    copy.top = scaled(key.top, scale.y, 0);
    copy.ulScale[0] = true;
    // No shift and a mask with all bits set leave texel coordinates unchanged; updateGPUTiles
    // hands both on to the tile.
    copy.texelShift[0] = copy.texelShift[1] = 0;
    copy.texelMask[0] = copy.texelMask[1] = -1;
    copy.ditherOffset[0] = copy.left;
    copy.ditherOffset[1] = copy.top;
    copy.ditherPattern = key.ditherPattern;
    // The entry may come from an earlier setup, so flags from a missing framebuffer or an earlier
    // resize must not carry over.
    copy.readColorFromStorage = copy.readDepthFromStorage = copy.ignore = false;
    ensureCopyTexture(worker, copy, w, h, targets.highPrecision);
    if (!copy.framebuffer && copy.texture) {
        rhi::RenderFramebufferDesc desc;
        desc.colorAttachments.push_back(copy.texture.get());
        copy.framebuffer = worker->device->createFramebuffer(desc);
    }

    // Sized from the whole framebuffer and not the tile, because the same target serves other
    // tiles of it too.
    const ScaledTileRegion region = RenderTarget::computeScaledTileRegion(fb->width, fb->height, scale);
    // Returns true when resize reports a change, in which case the target has lost its picture and
    // the caller asks for a reload from saved memory. The type is part of the key, so colour and
    // depth at one address are separate targets.
    const auto grow = [&](uint32_t type) {
        RenderTarget& target = targets.get({fb->addressStart, fb->width, fb->siz, type}, true);
        if (!target.resize(worker, region.width, region.height)) return false;
        target.resolutionScale = scale;
        if (resizedTargets != nullptr) resizedTargets->insert(&target);
        return true;
    };
    if (grow(RenderTarget::Color)) copy.readColorFromStorage = true;
    // The depth target is left alone unless the framebuffer has been used as depth, since grow
    // runs only if the first condition holds.
    if (fb->everUsedAsDepth && grow(RenderTarget::Depth)) copy.readDepthFromStorage = true;

    if (fbLogActive()) {
        fbLogPrint("[%s %llu] tileCopy setup id %llu fb 0x%08X (w %u h %u everUsedAsDepth %d) tile (%u,%u)-(%u,%u) -> scaled "
                   "left %u top %u size %ux%u, rt %ux%u misalign %u, readColorFromStorage %d readDepthFromStorage %d",
                   fbLogTag(), (unsigned long long)fbLogFrameNumber(), (unsigned long long)copy.id, fb->addressStart,
                   fb->width, fb->height, int(fb->everUsedAsDepth), key.left, key.top, key.right, key.bottom, copy.left,
                   copy.top, w, h, region.width, region.height, region.misalignment, int(copy.readColorFromStorage),
                   int(copy.readDepthFromStorage));
    }
}

// Brings the colour target up to date and adds one draw to the batch. The order matters: reload a
// recreated target, convert a last write made as depth, resolve, then queue the draw that samples
// the resolved texture. Nothing is queued if the setup was ignored, the framebuffer is gone or the
// colour target is empty.
void FramebufferManager::recordTileCopy(QueueWorker* worker, const FramebufferOperation& operation,
                                        const RdramChangeSet* changeSet, RenderTargetManager& targets, uint32_t changeIndex,
                                        TileCopyBatch& batch, std::vector<rhi::RenderTexture*>& newTextures,
                                        const ShaderLibrary* library) {
    const FramebufferOperation::CreateTileCopyPayload& op = operation.createTileCopy;
    auto found = tileCopies.find(op.id);
    // The framebuffer may have been discarded since the copy was set up.
    Framebuffer* fb = find(op.address);
    if (found == tileCopies.end() || found->second.ignore || fb == nullptr) return;
    TileCopy& copy = found->second;
    // Setup leaves these null when the device could not create them.
    if (!copy.texture || !copy.framebuffer) return;

    // The same key as in setupTileCopy, so this is the target that was resized there.
    RenderTarget& color = targets.get({fb->addressStart, fb->width, fb->siz, RenderTarget::Color}, true);
    if (copy.readColorFromStorage) {
        refillFromStorage(worker, *fb, color, RenderTarget::Color, &texturePool, changeSet, changeIndex, library);
    }
    if (color.isEmpty()) return;

    if (fbLogActive()) {
        fbLogPrint("[%s %llu] tileCopy record id %llu fb 0x%08X lastWriteType %d lastWriteRect (%d,%d)-(%d,%d) colorTarget "
                   "%ux%u%s",
                   fbLogTag(), (unsigned long long)fbLogFrameNumber(), (unsigned long long)copy.id, fb->addressStart,
                   fb->lastWriteType, fb->lastWriteRect.ulx, fb->lastWriteRect.uly, fb->lastWriteRect.lrx,
                   fb->lastWriteRect.lry, color.width, color.height,
                   fb->lastWriteType == Framebuffer::WriteDepth ? ": copies depth to color, then discards the fb's last write"
                                                               : "");
    }

    if (fb->lastWriteType == Framebuffer::WriteDepth) {
        // The game reads back what it drew as depth: its pixels are in the
        // depth target, once converted into the colour one.
        RenderTarget& depth = targets.get({fb->addressStart, fb->width, fb->siz, RenderTarget::Depth}, true);
        // Depth must be reloaded before the conversion below reads it.
        if (copy.readDepthFromStorage) {
            refillFromStorage(worker, *fb, depth, RenderTarget::Depth, &texturePool, changeSet, changeIndex, library);
        }
        if (!depth.isEmpty()) color.copyWrittenRect(worker, &depth, fb->lastWriteRect, library);
        // Cleared even if the depth target was empty and nothing was converted.
        fb->clearLastWrite();
    }

    color.resolveTarget(worker, library);
    batch.addColorTarget(&color);
    // Clips the copy to the target: with a target 640 wide, a copy of 100 pixels at 600 ends at
    // 640 and draws 40. One that starts at or past the edge draws nothing, and its texture keeps
    // its new mark for a later recording.
    const uint32_t right = std::min(color.width, copy.left + copy.width);
    const uint32_t bottom = std::min(color.height, copy.top + copy.height);
    if (right <= copy.left || bottom <= copy.top) return;
    if (copy.textureIsNew) {
        newTextures.push_back(copy.texture.get());
        copy.textureIsNew = false;
    }
    // The set belongs to the target, so further tile copies from it reuse the same one.
    if (!color.tileCopyDescriptorSet) {
        color.tileCopyDescriptorSet = std::make_unique<RenderTargetTextureDescriptorSet>(worker->device);
        color.tileCopyDescriptorSet->get()->setTexture(color.tileCopyDescriptorSet->gInput, color.getResolvedTexture(),
                                                       rhi::RenderTextureLayout::SHADER_READ, color.getResolvedTextureView());
    }
    // Passes the source position and the clipped size, not the copy's full width and height, so
    // the draw never reads outside the target.
    batch.draws.push_back({color.getResolvedTexture(), copy.texture.get(), copy.framebuffer.get(),
                           color.tileCopyDescriptorSet.get(), float(copy.left), float(copy.top), float(right - copy.left),
                           float(bottom - copy.top)});
}

} // namespace Prism
