/*
 * Turns a low-mip cache file into small textures, keyed by replacement path, that can stand in
 * while the full images are streamed. The file is parsed in full first, then one texture per
 * record is created, and the copies from a single upload buffer are recorded on the caller's
 * command list. Nothing is submitted here, so the caller must keep uploadBuffer alive until that
 * list has executed.
 */
#include "prism/low_mip_cache.h"

#include <cstring>
#include <vector>

#include "prism/texture.h"

namespace Prism {

bool loadLowMipCache(rhi::RenderDevice* device, rhi::RenderCommandList* commandList, const uint8_t* bytes,
                     size_t byteCount, std::unique_ptr<rhi::RenderBuffer>& uploadBuffer,
                     LowMipTextureMap& textures, uint64_t& totalMemory) {
    std::vector<LowMipCacheRecord> records;
    const auto known = [&](const std::string& path) { return textures.count(path) != 0; };
    // Parsing comes before any creation, so a malformed file leaves the map, the buffer and the
    // memory total unchanged.
    if (!parseLowMipCache(bytes, byteCount, known, records)) return false;
    if (records.empty()) return true;

    // The whole file is uploaded as it stands, so that each level's offset in the file is also its
    // offset in the buffer.
    uploadBuffer = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(byteCount));
    std::memcpy(uploadBuffer->map(), bytes, byteCount);
    uploadBuffer->unmap();

    std::vector<rhi::RenderTextureBarrier> barriers;
    std::vector<std::unique_ptr<Texture>> made;
    for (const LowMipCacheRecord& record : records) {
        auto texture = std::make_unique<Texture>();
        const uint32_t mipCount = uint32_t(record.levels.size());
        texture->texture = device->createTexture(
            rhi::RenderTextureDesc::Texture2D(record.width, record.height, mipCount, record.format));
        texture->texture->setName("Low Mip " + record.path);
        texture->format = record.format;
        texture->width = record.width;
        texture->height = record.height;
        texture->mipmaps = mipCount;
        for (const LowMipCacheLevel& level : record.levels) texture->memorySize += level.size;
        totalMemory += texture->memorySize;
        barriers.push_back(rhi::RenderTextureBarrier::Layout(texture->texture.get(), rhi::RenderTextureLayout::COPY_DEST));
        made.push_back(std::move(texture));
    }
    // One call moves all the textures to the copy layout, and it must precede the copies below.
    commandList->barriers(rhi::RenderBarrierStage::COPY, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
    for (size_t r = 0; r < records.size(); r++) {
        const LowMipCacheRecord& record = records[r];
        for (uint32_t i = 0; i < record.levels.size(); i++) {
            const LowMipCacheLevel& level = record.levels[i];
            commandList->copyTextureRegion(
                rhi::RenderTextureCopyLocation::Subresource(made[r]->texture.get(), i),
                rhi::RenderTextureCopyLocation::PlacedFootprint(uploadBuffer.get(), record.format, level.width,
                                                                level.height, 1, level.rowWidth, level.offset));
        }
        // The false marks the texture as still in the copy layout; resolveChecks adds the
        // shader-read barrier when it first uses it.
        textures[record.path] = ReplacementMap::LowMipTexture{std::move(made[r]), false};
    }
    return true;
}

} // namespace Prism
