/*
 * Moves one framebuffer's pixels between console memory, pool textures and render targets, and
 * keeps count of the dither patterns used. Uploads first put the bytes into console order in a
 * buffer, then hand them to the storage object. Downloads take two steps: copyRenderTargetToRAM
 * records the copy and readRamRows later writes the rows to console memory.
 */
#include "prism/framebuffers/framebuffer.h"

#include <algorithm>

#include <xxhash.h>

#include "prism/framebuffers/texture_pool.h"
#include "shaders/shader_library.h"

namespace Prism {

// The fields fill the 32 bytes without padding. A new field must keep it so, since padding bytes
// are not defined and equal keys could then hash differently.
uint64_t TileCopyKey::hash() const { return XXH3_64bits(this, sizeof(*this)); }

void Framebuffer::accumulateCounters(int32_t magicSquare, int32_t bayer, int32_t noise, int32_t none) {
    ditherCounters[0] += magicSquare;
    ditherCounters[1] += bayer;
    ditherCounters[2] += noise;
    ditherCounters[3] += none;
}

uint32_t Framebuffer::dominantDitherPattern() const {
    uint32_t best = 0;
    for (uint32_t i = 1; i < ditherCounters.size(); i++) {
        // The strict comparison lets the lower index win a tie: counts of 3, 5, 5, 0 give 1, and
        // all zeros give 0.
        if (uint32_t(ditherCounters[i]) > uint32_t(ditherCounters[best])) best = i;
    }
    return best;
}

void Framebuffer::clearLastWrite() {
    // With WriteNone set, FramebufferManager::writeChanges skips this framebuffer.
    lastWriteType = WriteNone;
    lastWriteRect.reset();
}

uint32_t Framebuffer::copyRAMToPoolTexture(QueueWorker* worker, PoolTexture* entry, ConsoleBytes source, uint32_t address,
                                           uint32_t rowCount, uint32_t format, bool noCompare, const ShaderLibrary* library) {
    const uint32_t n = FramebufferStorage::imageBytes(width, rowCount, siz);
    // The buffer only grows, so later uploads of the same size or less allocate nothing.
    if (uploadBytes.size() < n) uploadBytes.resize(n);
    source.read(address, uploadBytes.data(), n);
    return storage.uploadRAM(worker, entry, width, rowCount, siz, format, uploadBytes.data(), noCompare, library);
}

PoolTexture* Framebuffer::uploadRamToPoolTexture(QueueWorker* worker, TexturePool* pool, uint32_t type, uint32_t format,
                                                 ConsoleBytes source, uint32_t address, uint32_t rowCount,
                                                 const ShaderLibrary* library) {
    // No bytes, no entry: the pool would make textures of no size.
    if (FramebufferStorage::imageBytes(width, rowCount, siz) == 0) return nullptr;
    const uint32_t kind = type == WriteDepth ? PoolTexture::Depth : PoolTexture::Color;
    PoolTexture* entry = pool->acquire(worker, kind, width, rowCount, library->usesHDR);
    copyRAMToPoolTexture(worker, entry, source, address, rowCount, format, true, library);
    return entry;
}

PoolTexture* Framebuffer::uploadRamChanges(QueueWorker* worker, const RdramChangeSet* changeSet, TexturePool* pool,
                                           uint32_t type, uint32_t format, uint32_t stamp, uint32_t rowStart,
                                           uint32_t rowCount, const ShaderLibrary* library) {
    // Changes are looked up by the exact address of the first row, so a capture that starts
    // elsewhere is not found and the result is null.
    const RdramChange* change = changeSet->findChange(stamp, addressStart + imageRowBytes(width) * rowStart);
    if (change == nullptr) return nullptr;
    const ConsoleBytes rows{changeSet->changeBytes(*change), change->length};
    // The captured bytes begin at that first row, hence address 0; rows beyond the captured length
    // read as zero.
    return uploadRamToPoolTexture(worker, pool, type, format, rows, 0, rowCount, library);
}

void Framebuffer::copyRenderTargetToRAM(QueueWorker* worker, RenderTarget* target, uint32_t copyWidth, uint32_t rowStart,
                                        uint32_t rowEnd, uint32_t format, uint32_t ditherRandomSeed,
                                        const ShaderLibrary* library) {
    // The dither pattern is the one counted most often up to this call.
    storage.downloadTarget(worker, target, copyWidth, rowStart, rowEnd, siz, format, dominantDitherPattern(),
                           ditherRandomSeed, library);
}

void Framebuffer::readRamRows(const ConsoleMemory& memory, uint32_t readWidth, uint32_t rowStart, uint32_t rowEnd,
                              uint32_t left, uint32_t right) {
    // readWidth sets both the row length and the start address, so it has to match the width used
    // for the download.
    storage.readDownloadedRows(rowStart, rowEnd, readWidth, siz, memory, addressStart + imageRowBytes(readWidth) * rowStart,
                               left, right);
}

} // namespace Prism
