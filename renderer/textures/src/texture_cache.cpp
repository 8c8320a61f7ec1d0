/*
 * Keeps the cache of game textures and uploads new ones on a thread of its own. Callers queue raw
 * texture memory under uploadMutex; the upload thread takes the whole queue as a batch, copies it
 * to the GPU on the copy queue, decodes it with a compute shader on the direct queue, and adds the
 * finished textures to textureMap under textureMapMutex. Results of the stream threads and
 * replacement checks travel through the same loop. Lookups and snapshots see a texture once its
 * batch has finished on the GPU, and queue entries are removed after that, which is what
 * waitForUploads relies on.
 */
#include "prism/texture_cache.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/thread.h"
#include "prism/frame/queue_worker.h"
#include "prism/frame/thread.h"
#include "prism/framebuffers/descriptor_sets.h"
#include "replacement_batch.h"
#include "shaders/library_constants.h"
#include "shaders/shader_library.h"
#include "stream_thread.h"

namespace Prism {
namespace {

// Process-wide numbers in the GPU textures' debug names.
std::atomic<uint32_t> tmemTextureNumber{0};
// Atomic because every cache has an upload thread of its own that counts these up.
std::atomic<uint32_t> decodedTextureNumber{0};

constexpr uint64_t minimumMemoryLimit = 0x20000000;

void recordBarriers(rhi::RenderCommandList* list, uint32_t stages, const std::vector<rhi::RenderTextureBarrier>& barriers) {
    if (!barriers.empty()) list->barriers(stages, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
}

} // namespace

// A quarter of the hardware threads, but at least one: 8 gives 2, while 3 gives 1, as does 0,
// which the standard library reports when the number is unknown.
uint32_t TextureCache::streamThreadCount(uint32_t hardwareThreads) {
    return hardwareThreads < 4 ? 1 : hardwareThreads / 4;
}

// Two thirds of the dedicated video memory, with a floor of 512 MiB that also covers devices
// reporting none.
uint64_t TextureCache::memoryLimitFor(const rhi::RenderDeviceDescription& device) {
    const uint64_t memory = device.dedicatedVideoMemory;
    // Dividing first keeps the product from overflowing 64 bits, and the second term restores what
    // the division dropped: 8 gives 2 * 2 + 2 * 2 / 3 = 5, the same as 16 / 3.
    const uint64_t twoThirds = memory / 3 * 2 + memory % 3 * 2 / 3;
    return std::max(twoThirds, minimumMemoryLimit);
}

TextureCache::TextureCache(QueueWorker* directWorker, QueueWorker* copyWorker, uint32_t threadCount,
                           const ShaderLibrary* shaderLibrary)
    : shaderLibrary(shaderLibrary), directWorker(directWorker), copyWorker(copyWorker) {
    loaderCommandList = copyWorker->commandQueue->createCommandList(rhi::RenderCommandListType::COPY);
    loaderCommandFence = copyWorker->device->createCommandFence();
    copyToDirectSemaphore = directWorker->device->createCommandSemaphore();
    rhi::RenderPoolDesc pool;
    pool.heapType = rhi::RenderHeapType::UPLOAD;
    pool.useLinearAlgorithm = true;
    pool.allowOnlyBuffers = true;
    uploadBufferPool = directWorker->device->createPool(pool);
    // Started after the pool and the semaphore exist, because the loop uses both as soon as
    // something is queued.
    uploadThread = platform::start_needed_thread("texture upload thread", [this] { uploadThreadLoop(); });
    // The packs are read by the stream threads the system gives; with none
    // they stay off (loadReplacementDirectories).
    for (uint32_t i = 0; i < threadCount; i++) {
        auto thread = std::make_unique<StreamThread>(this);
        // After one refusal no further threads are tried; the refused one has already taken itself
        // out of activeStreamThreads.
        if (!thread->started()) break;
        streamThreads.push_back(std::move(thread));
    }
}

TextureCache::~TextureCache() {
    // The order matters. The streams are emptied and joined first, so no result can arrive after
    // the upload thread is told to stop; that thread then handles what is still queued before it
    // returns.
    waitForStreams(true);
    streamThreads.clear();
    {
        std::lock_guard lock(uploadMutex);
        uploadThreadRunning = false;
    }
    uploadQueueChanged.notify_all();
    uploadThread.join();
}

bool TextureCache::hasTexture(uint64_t hash) {
    std::lock_guard lock(textureMapMutex);
    const auto& maps = textureMap.replacementMap.resolvedPathMaps;
    return std::any_of(maps.rbegin(), maps.rend(), [hash](const auto& map) { return map.count(hash) != 0; });
}

void TextureCache::queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, int32_t bytesCount,
                                      uint32_t width, uint32_t height, uint32_t tlut, const TileDescriptor& loadTile,
                                      bool decodeTMEM) {
    // The staging buffers hold tmemSize bytes each, so a larger upload would not fit in one. A
    // rejected hash gets no entry in the map from this call.
    if (bytesCount < 0 || bytesCount > tmemSize) {
        std::fprintf(stderr, "Texture %016" PRIx64 " not uploaded: %d bytes do not fit texture memory\n", hash,
                     bytesCount);
        return;
    }
    TextureUpload upload;
    upload.hash = hash;
    upload.creationFrame = creationFrame;
    upload.width = width;
    upload.height = height;
    upload.tlut = tlut;
    upload.loadTile = loadTile;
    // The bytes are copied, so the caller may change its texture memory as soon as this returns.
    // Null or zero bytes leave the vector empty, which uploadBatch turns into a one-texel texture
    // without a copy.
    if (bytes != nullptr && bytesCount != 0) upload.bytesTMEM.assign(bytes, bytes + bytesCount);
    upload.decodeTMEM = decodeTMEM;
    {
        std::lock_guard lock(uploadMutex);
        uploadQueue.push_back(std::move(upload));
    }
    uploadQueueChanged.notify_all();
}

bool TextureCache::evict(uint64_t frame, std::vector<uint64_t>& evictedHashes) {
    std::lock_guard lock(textureMapMutex);
    return textureMap.evict(frame, evictedHashes);
}

namespace {

// A slot's decoded image, else its raw texture memory.
rhi::RenderTexture* gpuTextureOf(const Texture* texture) {
    if (texture == nullptr) return nullptr;
    return texture->texture ? texture->texture.get() : texture->tmem.get();
}

} // namespace

void TextureCache::waitForUploads() {
    std::unique_lock lock(uploadMutex);
    // Entries stay in the queue until their batch is published, so an empty queue means that
    // everything queued before is in the map. It must not be called from the upload thread, which
    // is the one that empties the queue.
    uploadQueueFinished.wait(lock, [this] { return uploadQueue.empty(); });
}

bool TextureCache::lookupTexture(uint64_t hash, uint64_t frame, uint32_t& textureIndex, float2& textureScale,
                                 float3& textureDimensions, bool& textureReplaced, bool& hasMipmaps, bool& halfShift) {
    TextureLookup lookup;
    // These two start with the caller's values, so they keep them if the lookup does not write
    // them; the other outputs fall back to the defaults of TextureLookup.
    lookup.textureDimensions = textureDimensions;
    lookup.textureReplaced = textureReplaced;
    bool found;
    {
        std::lock_guard lock(textureMapMutex);
        found = textureMap.use(hash, frame, lookup);
    }
    textureIndex = lookup.textureIndex;
    textureScale = lookup.textureScale;
    textureDimensions = lookup.textureDimensions;
    textureReplaced = lookup.textureReplaced;
    hasMipmaps = lookup.hasMipmaps;
    halfShift = lookup.halfShift;
    return found;
}

bool TextureCache::lookupTextureScaled(uint64_t hash, uint64_t frame, uint32_t& textureIndex) {
    std::lock_guard lock(textureMapMutex);
    TextureLookup lookup;
    const bool found = textureMap.use(hash, frame, lookup);
    textureIndex = lookup.textureIndex;
    return found;
}

Texture* TextureCache::getTexture(uint32_t textureIndex) {
    std::lock_guard lock(textureMapMutex);
    return textureMap.get(textureIndex);
}

rhi::RenderTexture* TextureCache::textureAt(uint32_t textureIndex) {
    std::lock_guard lock(textureMapMutex);
    return gpuTextureOf(textureMap.get(textureIndex));
}

void TextureCache::snapshot(TextureMapSnapshot& out) {
    std::lock_guard lock(textureMapMutex);
    textureMap.snapshot(out);
}

// Flattens the map's snapshot to bare GPU textures. Empty slots become null rather than being left
// out, so an index means the same slot in both.
void TextureCache::snapshotSlots(TextureSlotSnapshot& out) {
    std::lock_guard lock(textureMapMutex);
    // The scratch snapshot is a member so that its storage can be reused between calls;
    // textureMapMutex, held to the end, keeps two callers from filling it at once.
    TextureMapSnapshot& map = slotSnapshotScratch;
    textureMap.snapshot(map);
    out.slotVersions = map.slotVersions;
    out.textures.resize(map.textures.size());
    std::transform(map.textures.begin(), map.textures.end(), out.textures.begin(), gpuTextureOf);
    out.replacements.resize(map.replacements.size());
    std::transform(map.replacements.begin(), map.replacements.end(), out.replacements.begin(), gpuTextureOf);
    out.freeSlots = map.freeSlots;
    out.globalVersion = map.mapVersion;
    out.replacementsEnabled = map.replacementsEnabled;
}

bool TextureCache::lookupTexture(uint64_t hash, uint64_t frame, TextureLookup& lookup) {
    std::lock_guard lock(textureMapMutex);
    return textureMap.use(hash, frame, lookup);
}

// Holds off the deletion of deferred textures until the matching decrementLockCounter. Holders may
// overlap: with two of them the counter goes 1, 2, 1, 0 and the deletion runs at the last step.
void TextureCache::incrementLockCounter() {
    std::lock_guard lock(textureMapMutex);
    lockCounter++;
}

void TextureCache::decrementLockCounter() {
    std::lock_guard lock(textureMapMutex);
    if (--lockCounter == 0) textureMap.deleteDeferred();
}

void TextureCache::getMemoryStats(uint64_t& used, uint64_t& cached, uint64_t& limit) {
    std::lock_guard lock(textureMapMutex);
    used = textureMap.replacementMap.usedMemory;
    cached = textureMap.replacementMap.cachedMemory;
    limit = textureMap.replacementMap.memoryLimit;
}

void TextureCache::setMemoryLimit(uint64_t limit) {
    std::lock_guard lock(textureMapMutex);
    textureMap.replacementMap.memoryLimit = limit;
}

TextureUploadCounts TextureCache::uploadCounts() {
    std::lock_guard lock(uploadMutex);
    return counts;
}

// Each round takes all pending work in one go, so uploads that pile up while a batch runs share
// the next submission.
void TextureCache::uploadThreadLoop() {
    Thread::setCurrentThreadName("Prism Texture");
    std::vector<TextureUpload> batch;
    ReplacementBatch replacements;
    while (true) {
        {
            std::unique_lock lock(uploadMutex);
            const auto idle = [this] {
                return uploadQueue.empty() && pendingReplacementChecks.empty() && streamResults.empty();
            };
            uploadQueueChanged.wait(lock, [&] { return !uploadThreadRunning || !idle(); });
            // Once stopped, the thread still handles what was queued before.
            if (idle()) return;
            batch = uploadQueue; // the entries stay queued until their textures are in the map
            counts.uploadsTaken += batch.size();
            replacements.checks = std::move(pendingReplacementChecks);
            // A moved-from vector has no guaranteed content, and idle tests this one again in the
            // next round, so it is emptied explicitly.
            pendingReplacementChecks.clear();
            replacements.streamResults = std::move(streamResults);
            streamResults.clear();
        }
        // The batch reads replacement textures until it has published them:
        // a clear meanwhile defers their deletion until it is done.
        incrementLockCounter();
        takeStreamResults(replacements);
        // The stream results may leave nothing to upload, and then no GPU work is submitted. No
        // queue entry was taken either, so nobody in waitForUploads needs waking.
        if (batch.empty() && replacements.empty()) {
            decrementLockCounter();
            continue;
        }
        uploadBatch(batch, replacements);
        decrementLockCounter();
        {
            std::lock_guard lock(uploadMutex);
            // New uploads are appended at the back, so the first batch.size() entries are still
            // the ones copied above, even if more arrived meanwhile.
            uploadQueue.erase(uploadQueue.begin(), uploadQueue.begin() + ptrdiff_t(batch.size()));
            counts.batches++;
            // One submission on the copy queue and one on the direct queue.
            counts.submissions += 2;
        }
        batch.clear();
        uploadQueueFinished.notify_all();
    }
}

// Upload i of a batch uses buffer i and descriptor set i. Both lists grow to the largest batch
// seen and are reused, which works because uploadBatch waits for the GPU before it returns.
void TextureCache::growUploadResources(size_t count) {
    size_t addedBuffers = 0, addedSets = 0;
    for (; tmemUploadBuffers.size() < count; addedBuffers++) {
        tmemUploadBuffers.push_back(uploadBufferPool->createBuffer(rhi::RenderBufferDesc::UploadBuffer(tmemSize)));
    }
    for (; uploadDescriptorSets.size() < count; addedSets++) {
        uploadDescriptorSets.push_back(std::make_unique<TextureCacheDescriptorSet>(directWorker->device));
    }
    // The mutex is taken for the counters, which uploadCounts reads from other threads; the two
    // lists themselves are used on the upload thread.
    std::lock_guard lock(uploadMutex);
    counts.stagingBuffers += addedBuffers;
    counts.descriptorSets += addedSets;
}

// Runs in three steps: record and submit the copies, record and submit the decoding, then wait and
// publish. Textures stay in made until the wait is over, and textureMapMutex is not held during
// it, so lookups go on while the GPU works.
void TextureCache::uploadBatch(std::vector<TextureUpload>& uploads, ReplacementBatch& replacements) {
    growUploadResources(uploads.size());
    std::vector<std::pair<uint64_t, std::unique_ptr<Texture>>> made;
    std::vector<rhi::RenderTextureBarrier> beforeCopy, beforeDecode, afterDecode;
    made.reserve(uploads.size());

    rhi::RenderCommandList* copyList = copyWorker->commandList.get();
    copyList->begin();
    for (size_t i = 0; i < uploads.size(); i++) {
        TextureUpload& upload = uploads[i];
        auto texture = std::make_unique<Texture>();
        texture->creationFrame = upload.creationFrame;
        texture->width = upload.width;
        texture->height = upload.height;
        // Read before the bytes are moved into the texture below, which would leave the size
        // unknown.
        const uint32_t byteCount = uint32_t(upload.bytesTMEM.size());
        // Memory to decode is read as integers; memory kept undecoded is the
        // image a tile reaching past it samples through the raster
        // programs' texture arrays, which read normalised 2D textures.
        texture->format = upload.decodeTMEM ? rhi::RenderFormat::R8_UINT : rhi::RenderFormat::R8_UNORM;
        // A texture cannot have zero width, so an upload without bytes still gets one texel.
        texture->tmem = copyWorker->device->createTexture(
            upload.decodeTMEM ? rhi::RenderTextureDesc::Texture1D(std::max(byteCount, 1u), 1, texture->format)
                              : rhi::RenderTextureDesc::Texture2D(std::max(byteCount, 1u), 1, 1, texture->format));
        texture->tmem->setName("Texture Cache TMEM #" + std::to_string(tmemTextureNumber++));
        texture->bytesTMEM = std::move(upload.bytesTMEM);
        texture->loadTile = upload.loadTile;
        texture->tlut = upload.tlut;
        texture->decodeTMEM = upload.decodeTMEM;
        if (byteCount != 0) {
            std::memcpy(tmemUploadBuffers[i]->map(), texture->bytesTMEM.data(), byteCount);
            tmemUploadBuffers[i]->unmap();
        }
        // Empty uploads change layout as well, so that the later barrier to SHADER_READ applies to
        // every texture alike.
        beforeCopy.push_back(rhi::RenderTextureBarrier::Layout(texture->tmem.get(), rhi::RenderTextureLayout::COPY_DEST));
        made.emplace_back(upload.hash, std::move(texture));
    }
    recordBarriers(copyList, rhi::RenderBarrierStage::COPY, beforeCopy);

    std::vector<size_t> decoded;
    for (size_t i = 0; i < made.size(); i++) {
        Texture& texture = *made[i].second;
        const uint32_t byteCount = uint32_t(texture.bytesTMEM.size());
        if (byteCount != 0) {
            // The bytes form a single row of one-byte texels: 4096 bytes are a copy of 4096 by 1.
            copyList->copyTextureRegion(rhi::RenderTextureCopyLocation::Subresource(texture.tmem.get(), 0),
                                        rhi::RenderTextureCopyLocation::PlacedFootprint(
                                            tmemUploadBuffers[i].get(), texture.format, byteCount, 1, 1,
                                            byteCount, 0));
        }
        // Collected here but recorded on the direct list, since a copy queue cannot bring a
        // texture into a shader-readable layout on every backend.
        beforeDecode.push_back(rhi::RenderTextureBarrier::Layout(texture.tmem.get(), rhi::RenderTextureLayout::SHADER_READ));
        // Nothing to decode without bytes, and the kit has no empty textures.
        if (!texture.decodeTMEM || byteCount == 0 || texture.width == 0 || texture.height == 0) continue;
        // Changed after the copy was recorded, because the copy's footprint needs the one-byte
        // format of the raw memory. From here on the format describes the decoded image.
        texture.format = rhi::RenderFormat::R8G8B8A8_UNORM;
        texture.texture = directWorker->device->createTexture(rhi::RenderTextureDesc::Texture2D(
            texture.width, texture.height, 1, rhi::RenderFormat::R8G8B8A8_UNORM,
            rhi::RenderTextureFlag::STORAGE | rhi::RenderTextureFlag::UNORDERED_ACCESS));
        texture.texture->setName("Texture Cache RGBA32 #" + std::to_string(decodedTextureNumber++));
        // The set is chosen by the index in the batch, not by the number of decoded textures;
        // skipped uploads leave theirs unused.
        TextureCacheDescriptorSet& set = *uploadDescriptorSets[i];
        set.get()->setTexture(set.TMEM, texture.tmem.get(), rhi::RenderTextureLayout::SHADER_READ);
        set.get()->setTexture(set.RGBA32, texture.texture.get(), rhi::RenderTextureLayout::GENERAL);
        beforeDecode.push_back(rhi::RenderTextureBarrier::Layout(texture.texture.get(), rhi::RenderTextureLayout::GENERAL));
        decoded.push_back(i);
    }
    {
        // Done while the copy list is still open, and under the map's mutex because the
        // replacement data belongs to textureMap.
        std::lock_guard lock(textureMapMutex);
        for (const auto& [hash, texture] : made) {
            findReplacement(hash, texture->width, texture->height, texture->tlut, texture->loadTile,
                            texture->bytesTMEM, texture->decodeTMEM, replacements.checks, 0);
        }
        resolveChecks(replacements);
    }
    copyList->end();
    rhi::RenderCommandSemaphore* semaphore = copyToDirectSemaphore.get();
    const rhi::RenderCommandList* copyLists[] = {copyList};
    // Signals the semaphore that the direct submission waits on, so decoding cannot start before
    // the raw bytes have arrived. The two queues have no order between them otherwise.
    copyWorker->commandQueue->executeCommandLists(copyLists, 1, nullptr, 0, &semaphore, 1, nullptr);

    rhi::RenderCommandList* directList = directWorker->commandList.get();
    directList->begin();
    recordBarriers(directList, rhi::RenderBarrierStage::GRAPHICS_AND_COMPUTE, beforeDecode);
    for (size_t i : decoded) {
        Texture& texture = *made[i].second;
        TextureDecodeCB constants;
        constants.Resolution[0] = texture.width;
        constants.Resolution[1] = texture.height;
        constants.fmt = texture.loadTile.fmt;
        constants.siz = texture.loadTile.siz;
        // Tile addresses and line lengths count 64-bit words and the shader is given bytes: word
        // 256 becomes 2048, a line of 8 becomes 64.
        constants.address = uint32_t(texture.loadTile.tmem) * 8;
        constants.stride = uint32_t(texture.loadTile.line) * 8;
        constants.tlut = texture.tlut;
        constants.palette = texture.loadTile.palette;
        directList->setPipeline(shaderLibrary->textureDecode.pipeline.get());
        directList->setComputePipelineLayout(shaderLibrary->textureDecode.pipelineLayout.get());
        directList->setComputePushConstants(0, &constants, 0, sizeof constants);
        directList->setComputeDescriptorSet(uploadDescriptorSets[i]->get(), 0);
        // One group for each started block of 8 by 8 texels: a 33 by 16 texture takes 5 by 2
        // groups.
        directList->dispatch((texture.width + 7) / 8, (texture.height + 7) / 8, 1);
        afterDecode.push_back(rhi::RenderTextureBarrier::Layout(texture.texture.get(), rhi::RenderTextureLayout::SHADER_READ));
    }
    recordBarriers(directList, rhi::RenderBarrierStage::GRAPHICS_AND_COMPUTE, afterDecode);
    recordBarriers(directList, rhi::RenderBarrierStage::GRAPHICS_AND_COMPUTE, replacements.finalBarriers);
    directList->end();
    const rhi::RenderCommandList* directLists[] = {directList};
    directWorker->commandQueue->executeCommandLists(directLists, 1, &semaphore, 1, nullptr, 0,
                                                    directWorker->commandFence.get());
    // The direct work waited for the copy work, so this one wait covers both, and the staging
    // buffers, descriptor sets and lists may be used again.
    directWorker->wait();
    // Released after the wait, because the copies of this batch may still have been reading from
    // them.
    replacementUploadBuffers.clear();
    // The caller keeps this object for the next round, where old barriers would be recorded a
    // second time.
    replacements.finalBarriers.clear();

    // Published only now, so a texture found in the map has its contents.
    std::lock_guard lock(textureMapMutex);
    for (auto& [hash, texture] : made) {
        // Taken out first, because the order in which arguments are evaluated is unspecified and
        // the move could empty the pointer before the frame is read.
        const uint64_t creationFrame = texture->creationFrame;
        textureMap.add(hash, creationFrame, std::move(texture));
    }
    // Under the same lock as the additions, so no lookup falls between the new textures and the
    // replacements assigned to them.
    applyAssignments(replacements);
}

} // namespace Prism
