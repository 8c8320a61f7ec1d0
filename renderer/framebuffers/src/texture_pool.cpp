/*
 * Hands out GPU textures that are reused by kind and size, and stores the memory changes that get
 * uploaded through them. An acquired entry stays reserved until release or releaseAll clears its
 * flag; its textures and descriptor sets are kept for the next match. The change set packs the
 * bytes of its changes into one buffer, and each record holds an offset into it.
 */
#include "prism/framebuffers/texture_pool.h"

#include <cstring>

#include "prism/frame/queue_worker.h"
#include "prism/framebuffers/target_formats.h"

namespace Prism {

PoolTexture* TexturePool::acquire(QueueWorker* worker, uint32_t kind, uint32_t width, uint32_t height,
                                  bool highPrecision) {
    // Matching uses the sizes poolTextureSize returns, so requests that differ slightly can share
    // an entry when they map to the same size.
    const uint32_t w = poolTextureSize(width);
    const uint32_t h = poolTextureSize(height);
    for (auto& [id, entry] : entries) {
        if (!entry.inUse && entry.kind == kind && entry.width == w && entry.height == h) {
            entry.inUse = true;
            return &entry;
        }
    }

    const uint64_t id = nextId++;
    PoolTexture& entry = entries[id];
    entry.id = id;
    entry.kind = kind;
    entry.width = w;
    entry.height = h;
    entry.inUse = true;

    rhi::RenderDevice* device = worker->device;
    const uint32_t readWrite = rhi::RenderTextureFlag::STORAGE | rhi::RenderTextureFlag::UNORDERED_ACCESS;
    const rhi::RenderFormat format = kind == PoolTexture::Color ? colorTargetFormat(highPrecision) : rhi::RenderFormat::R32_FLOAT;
    entry.texture = device->createTexture(rhi::RenderTextureDesc::Texture2D(w, h, 1, format, readWrite));
    entry.booleanTexture = device->createTexture(rhi::RenderTextureDesc::Texture2D(w, h, 1, rhi::RenderFormat::R8_UINT, readWrite));

    // The change-drawing programs read the texture as colour and as depth.
    entry.uploadSet = std::make_unique<TexturePoolUploadDescriptorSet>(device);
    rhi::RenderDescriptorSet* upload = entry.uploadSet->get();
    upload->setTexture(entry.uploadSet->gColor, entry.texture.get(), rhi::RenderTextureLayout::SHADER_READ);
    upload->setTexture(entry.uploadSet->gDepth, entry.texture.get(), rhi::RenderTextureLayout::SHADER_READ);
    upload->setTexture(entry.uploadSet->gBoolean, entry.booleanTexture.get(), rhi::RenderTextureLayout::SHADER_READ);

    entry.textureSet = std::make_unique<TexturePoolTextureDescriptorSet>(device);
    rhi::RenderDescriptorSet* write = entry.textureSet->get();
    write->setTexture(entry.textureSet->gOutputChangeColor, entry.texture.get(), rhi::RenderTextureLayout::GENERAL);
    write->setTexture(entry.textureSet->gOutputChangeDepth, entry.texture.get(), rhi::RenderTextureLayout::GENERAL);
    write->setTexture(entry.textureSet->gOutputChangeBoolean, entry.booleanTexture.get(), rhi::RenderTextureLayout::GENERAL);
    return &entry;
}

void TexturePool::release(uint64_t id) {
    auto it = entries.find(id);
    if (it != entries.end()) it->second.inUse = false;
}

void TexturePool::releaseAll() {
    for (auto& [id, entry] : entries) entry.inUse = false;
}

// Keeps the byte buffer's size, so refilling the set needs no new allocation until it outgrows the
// earlier contents.
void RdramChangeSet::reset() {
    usedBytes = 0;
    changes.clear();
}

// Stores an offset, not a pointer, because growing the buffer can move it. Growth leaves half as
// much again in reserve: reaching 100 used bytes in a smaller buffer resizes it to 150. A zero
// length still adds a record but never touches the source.
void RdramChangeSet::addChange(uint32_t index, uint32_t address, const uint8_t* source, uint32_t length) {
    const uint32_t offset = usedBytes;
    usedBytes += length;
    if (bytes.size() < usedBytes) bytes.resize(size_t(3) * usedBytes / 2);
    if (length > 0) std::memcpy(bytes.data() + offset, source, length);
    changes.push_back({index, address, offset, length});
}

// Searches from the newest record back, so the latest added change at that address whose index
// does not exceed the given one wins. With changes at indices 2 and 5, asking for 4 returns the
// one at 2. The pointer is valid until the next addChange or reset.
const RdramChange* RdramChangeSet::findChange(uint32_t index, uint32_t address) const {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->address == address && it->index <= index) return &*it;
    }
    return nullptr;
}

} // namespace Prism
