// Reinterpretation of a tile copy in another pixel size or format: sizing
// the destination copy, then the descriptor set, palette and constants of
// its dispatch.
#include <algorithm>
#include <string>

#include "prism/frame/queue_worker.h"
#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/framebuffers/target_formats.h"

namespace Prism {

// Prepares the destination entry that recordReinterpretTile later reads, so it has to run first
// for the same operation. The destination is sized to hold the same bytes per row as the source,
// with only the pixel size changed; the height carries over.
void FramebufferManager::setupReinterpretTile(QueueWorker* worker, const FramebufferOperation& operation,
                                              bool highPrecision) {
    const FramebufferOperation::ReinterpretTilePayload& op = operation.reinterpretTile;
    TileCopy& source = tileCopies[op.srcId];
    // Marking the source makes recordReinterpretTile skip the operation as well. The return comes
    // before the destination is looked up, so that entry keeps its earlier state.
    if (!source.texture) {
        source.ignore = true;
        return;
    }
    uint32_t w = source.width;
    const uint32_t h = std::clamp(source.height, 1u, 16384u);
    float sampleScale = 1.0f;
    // Each step in pixel size doubles the bytes per pixel, so the width halves and one destination
    // pixel spans two source pixels. Going from size 2 to 3, a 64 pixel row becomes 32 with a
    // sampleScale of 2.
    if (op.dstSiz > op.srcSiz) {
        w >>= op.dstSiz - op.srcSiz;
        sampleScale = float(1u << (op.dstSiz - op.srcSiz));
    } else if (op.dstSiz < op.srcSiz) {
        // The shift runs in 64 bits so that a large width reaches the limit instead of wrapping
        // first. From size 3 to 0, 64 pixels become 512 and sampleScale is 1/8.
        w = uint32_t(std::min<uint64_t>(uint64_t(w) << (op.srcSiz - op.dstSiz), 16384));
        sampleScale = 1.0f / float(1u << (op.srcSiz - op.dstSiz));
    }
    // The right shift above can reach zero, as with 1 >> 1, and a texture needs at least one
    // pixel.
    w = std::clamp(w, 1u, 16384u);

    TileCopy& destination = tileCopies[op.dstId];
    destination.id = op.dstId;
    destination.ulScale[0] = op.ulScale[0];
    destination.ulScale[1] = op.ulScale[1];
    std::copy_n(op.texelShift, 2, destination.texelShift);
    std::copy_n(op.texelMask, 2, destination.texelMask);
    destination.width = w;
    destination.height = h;
    destination.sampleScale = sampleScale;
    std::copy_n(source.ditherOffset, 2, destination.ditherOffset);
    destination.ditherPattern = source.ditherPattern;
    // The destination is written whole; a source whose framebuffer went
    // away stays skipped.
    destination.ignore = false;
    // A texture large enough in both directions is reused, so width and height describe the part
    // in use and may be smaller than the allocation.
    if (destination.textureWidth < w || destination.textureHeight < h) {
        destination.framebuffer.reset();
        destination.texture.reset();
    }
    if (!destination.texture) {
        destination.textureWidth = tileCopyTextureSize(w);
        destination.textureHeight = tileCopyTextureSize(h);
        // The dispatch writes this texture as its output image, hence the storage and unordered
        // access flags beside the colour target.
        destination.texture = worker->device->createTexture(rhi::RenderTextureDesc::ColorTarget(
            destination.textureWidth, destination.textureHeight, colorTargetFormat(highPrecision), {},
            rhi::RenderTextureFlag::STORAGE | rhi::RenderTextureFlag::UNORDERED_ACCESS));
        if (destination.texture) destination.texture->setName("Tile Copy #" + std::to_string(op.dstId));
        // A failed creation leaves the flag false and the pointer null; recordReinterpretTile then
        // returns early, and the next setup tries again.
        destination.textureIsNew = destination.texture != nullptr;
    }
}

// Collects what one dispatch needs without issuing it. The entries appended to dispatches and
// newTextures are plain pointers; tileCopies and operationDescriptorSets keep ownership and must
// hold the objects until the dispatch has been recorded.
void FramebufferManager::recordReinterpretTile(QueueWorker* worker, const FramebufferOperation& operation,
                                               TextureCacheLookup* textureCache, uint64_t textureUseStamp, bool usesHDR,
                                               std::vector<ReinterpretDispatch>& dispatches,
                                               std::vector<rhi::RenderTexture*>& newTextures) {
    const FramebufferOperation::ReinterpretTilePayload& op = operation.reinterpretTile;
    auto sourceFound = tileCopies.find(op.srcId);
    auto destinationFound = tileCopies.find(op.dstId);
    // Looking up with find adds no empty entries, and returning here uses up no descriptor set.
    if (sourceFound == tileCopies.end() || destinationFound == tileCopies.end()) return;
    TileCopy& source = sourceFound->second;
    TileCopy& destination = destinationFound->second;
    if (source.ignore || !source.texture || !destination.texture) return;

    FbReinterpretCB constants;
    constants.resolution[0] = destination.width;
    constants.resolution[1] = destination.height;
    constants.sampleScale = destination.sampleScale;
    constants.srcSiz = op.srcSiz;
    constants.srcFmt = op.srcFmt;
    constants.dstSiz = op.dstSiz;
    constants.dstFmt = op.dstFmt;
    // Zero means no palette, so the palette format is stored one higher: format 0 with a palette
    // becomes 1.
    constants.tlutFormat = op.tlutHash != 0 ? op.tlut + 1 : 0;
    constants.ditherPattern = destination.ditherPattern;
    // Adding the destination id gives copies made under the same timestamp different seeds.
    constants.ditherRandomSeed = uint32_t(writeTimestamp) + uint32_t(op.dstId);
    constants.ditherOffset[0] = destination.ditherOffset[0];
    constants.ditherOffset[1] = destination.ditherOffset[1];
    constants.usesHDR = usesHDR ? 1 : 0;

    // Reported once per allocation. Because this follows the early returns, a texture whose
    // operation was skipped stays flagged until a later call records it.
    if (destination.textureIsNew) {
        newTextures.push_back(destination.texture.get());
        destination.textureIsNew = false;
    }
    if (operationDescriptorSets.size() <= operationCount) operationDescriptorSets.resize(operationCount + 1);
    // Each operation takes its own set, and sets already made are reused. A later resize may move
    // the unique_ptr, but not the object it owns, so the pointer stored in dispatches stays valid.
    std::unique_ptr<FramebufferOperationDescriptorSet>& set = operationDescriptorSets[operationCount++];
    if (!set) set = std::make_unique<FramebufferOperationDescriptorSet>(worker->device);
    rhi::RenderDescriptorSet* descriptors = set->get();
    descriptors->setTexture(set->gInputColor, source.texture.get(), rhi::RenderTextureLayout::SHADER_READ);
    descriptors->setTexture(set->gOutput, destination.texture.get(), rhi::RenderTextureLayout::GENERAL);

    rhi::RenderTexture* palette = nullptr;
    uint32_t index = 0;
    if (op.tlutHash != 0 && textureCache != nullptr && textureCache->lookupTextureScaled(op.tlutHash, textureUseStamp, index)) {
        palette = textureCache->textureAt(index);
    }
    // Reached without a palette hash, without a cache, after a failed lookup, or when the cache
    // yields no texture. The palette binding is filled in each case.
    if (palette == nullptr) {
        // The substitute palette, made on first need, whether no palette
        // applies or the cache does not hold it.
        if (!dummyTLUTTexture) {
            // Of the palette's kind: a normalised image of memory bytes.
            dummyTLUTTexture =
                worker->device->createTexture(rhi::RenderTextureDesc::Texture2D(4, 1, 1, rhi::RenderFormat::R8_UNORM));
            dummyTLUTTexture->setName("Dummy TLUT");
            // Recorded only on creation: the texture is kept in a member and later calls bind it
            // in the same layout.
            worker->commandList->barriers(rhi::RenderBarrierStage::COMPUTE,
                                          rhi::RenderTextureBarrier::Layout(dummyTLUTTexture.get(),
                                                                            rhi::RenderTextureLayout::SHADER_READ));
        }
        palette = dummyTLUTTexture.get();
    }
    descriptors->setTexture(set->gInputTLUT, palette, rhi::RenderTextureLayout::SHADER_READ);
    dispatches.push_back({source.texture.get(), destination.texture.get(), constants, set.get()});
}

} // namespace Prism
