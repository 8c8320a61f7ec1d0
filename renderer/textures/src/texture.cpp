/*
 * Turns the bytes of a DDS or PNG file into a GPU texture. loadTextureFromBytes picks the path by
 * the file's first four bytes; setDDS and setRGBA32 check the input, plan the staging layout and
 * create the texture, and both end in stage, which fills the upload buffer and records the copies.
 * Nothing is submitted here: the caller executes the command list and keeps the upload buffer
 * alive until the GPU has finished with it.
 */
#include "prism/texture_cache.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <stb/stb_image.h>

#include "prism/dds.h"

namespace Prism {
namespace {

// Compared with the first four bytes read low byte first: a file starting 44 44 53 20 gives
// 0x20534444.
constexpr uint32_t ddsMagic = 0x20534444;
constexpr uint32_t pngMagic = 0x474E5089;

std::unique_ptr<rhi::RenderBuffer> createStaging(rhi::RenderDevice* device, uint64_t size, rhi::RenderPool* pool,
                                                 std::mutex* poolMutex) {
    const auto desc = rhi::RenderBufferDesc::UploadBuffer(size);
    // Without a pool the device makes the buffer itself; a mutex passed along with a pool is held
    // just for the allocation.
    if (pool == nullptr) return device->createBuffer(desc);
    if (poolMutex == nullptr) return pool->createBuffer(desc);
    std::lock_guard lock(*poolMutex);
    return pool->createBuffer(desc);
}

// Creates the staging buffer, copies every level into it and records the
// copies into its texture.
void stage(Texture& texture, rhi::RenderDevice* device, rhi::RenderCommandList* commandList, const uint8_t* source,
           const StagingLayout& layout, std::unique_ptr<rhi::RenderBuffer>& uploadBuffer, rhi::RenderPool* uploadPool,
           std::mutex* uploadPoolMutex) {
    // Assigning releases the buffer the caller kept from an earlier load, so the GPU must be done
    // with that one by now.
    uploadBuffer = createStaging(device, layout.size, uploadPool, uploadPoolMutex);
    texture.memorySize = layout.size;
    auto* staging = static_cast<uint8_t*>(uploadBuffer->map());
    // Rows the source does not have and the gap between a row's bytes and its pitch stay zero
    // instead of holding stale memory.
    std::memset(staging, 0, layout.size);
    for (const StagingLevel& level : layout.levels) {
        // With 4 staging rows and 3 source rows, 3 are copied: two with copyRows, then the last
        // one by its rowBytes alone.
        const uint64_t rows = std::min(level.rows, level.sourceRows);
        // The last source row needs only its texels, not a whole pitch.
        const uint64_t last = rows - 1;
        if (last > 0) copyRows(staging + level.offset, level.pitch, source + level.sourceOffset, level.sourcePitch, last);
        std::memcpy(staging + level.offset + last * level.pitch, source + level.sourceOffset + last * level.sourcePitch,
                    level.rowBytes);
    }
    uploadBuffer->unmap();

    // The texture is left in COPY_DEST; the change to a layout that shaders read is not recorded
    // here.
    commandList->barriers(rhi::RenderBarrierStage::COPY,
                          rhi::RenderTextureBarrier::Layout(texture.texture.get(), rhi::RenderTextureLayout::COPY_DEST));
    for (uint32_t i = 0; i < layout.levels.size(); i++) {
        const StagingLevel& level = layout.levels[i];
        commandList->copyTextureRegion(
            rhi::RenderTextureCopyLocation::Subresource(texture.texture.get(), i),
            rhi::RenderTextureCopyLocation::PlacedFootprint(uploadBuffer.get(), layout.format, level.width, level.height,
                                                            1, level.rowWidth, level.offset));
    }
}

} // namespace

// Input is checked and the texture created before any member changes, so a false return leaves the
// record as it was. For width 2, height 3 and rowPitch 16, at least 16 * 2 + 8 = 40 bytes are
// needed.
bool Texture::setRGBA32(rhi::RenderDevice* device, rhi::RenderCommandList* commandList, const uint8_t* pixels,
                        size_t byteCount, uint32_t width, uint32_t height, uint32_t rowPitch,
                        std::unique_ptr<rhi::RenderBuffer>& uploadBuffer, rhi::RenderPool* uploadPool,
                        std::mutex* uploadPoolMutex) {
    const uint64_t rowBytes = uint64_t(width) * 4;
    // The upper bound lets up to 255 be added to the pitch, as when rounding it up, without
    // wrapping 32 bits.
    if (width == 0 || height == 0 || rowPitch < rowBytes || rowPitch > std::numeric_limits<uint32_t>::max() - 255) {
        return false;
    }
    // The last row needs only its own pixels, not a whole pitch.
    if (byteCount < uint64_t(rowPitch) * (height - 1) + rowBytes) return false;

    const StagingLayout layout = planRGBA32Staging(width, height, rowPitch);
    auto created = device->createTexture(rhi::RenderTextureDesc::Texture2D(width, height, 1, layout.format));
    if (!created) return false;
    texture = std::move(created);
    format = layout.format;
    this->width = width;
    this->height = height;
    mipmaps = 1;
    stage(*this, device, commandList, pixels, layout, uploadBuffer, uploadPool, uploadPoolMutex);
    return true;
}

// The plan read from the file supplies dimension, size, format and levels, and the texture gets
// one mipmap per planned level. As in setRGBA32, the record is untouched until planning and
// creation have succeeded.
bool Texture::setDDS(rhi::RenderDevice* device, rhi::RenderCommandList* commandList, const uint8_t* bytes,
                     size_t byteCount, std::unique_ptr<rhi::RenderBuffer>& uploadBuffer, rhi::RenderPool* uploadPool,
                     std::mutex* uploadPoolMutex) {
    StagingLayout layout;
    if (!planDDSStaging(bytes, byteCount, layout)) return false;
    auto created = device->createTexture(rhi::RenderTextureDesc::Texture(
        layout.dimension, layout.width, layout.height, 1, uint32_t(layout.levels.size()), layout.format));
    if (!created) return false;
    texture = std::move(created);
    width = layout.width;
    height = layout.height;
    mipmaps = uint32_t(layout.levels.size());
    format = layout.format;
    // The levels' source offsets count from the start of the pixel data, not from the start of the
    // file.
    stage(*this, device, commandList, bytes + layout.dataOffset, layout, uploadBuffer, uploadPool, uploadPoolMutex);
    return true;
}

std::unique_ptr<Texture> TextureCache::loadTextureFromBytes(rhi::RenderDevice* device,
                                                            rhi::RenderCommandList* commandList,
                                                            const std::vector<uint8_t>& bytes,
                                                            std::unique_ptr<rhi::RenderBuffer>& uploadBuffer,
                                                            rhi::RenderPool* uploadPool, std::mutex* uploadPoolMutex) {
    // Four bytes are needed to tell the format; a shorter file, the empty one included, gives
    // null.
    if (bytes.size() < 4) return nullptr;
    const uint32_t magic = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                           uint32_t(bytes[3]) << 24;
    auto record = std::make_unique<Texture>();
    if (magic == ddsMagic) {
        if (record->setDDS(device, commandList, bytes.data(), bytes.size(), uploadBuffer, uploadPool,
                           uploadPoolMutex)) {
            return record;
        }
        return nullptr;
    }
    // stb_image takes the length as an int, so a larger file is turned away before the cast below.
    if (magic != pngMagic || bytes.size() > size_t(std::numeric_limits<int>::max())) return nullptr;
    int width = 0, height = 0, channels = 0;
    // The final 4 makes stb_image deliver RGBA whatever channels the file has, hence the pitch of
    // four bytes a pixel.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) return nullptr;
    const uint64_t pitch = uint64_t(width) * 4;
    const bool made = pitch <= std::numeric_limits<uint32_t>::max() &&
                      record->setRGBA32(device, commandList, pixels, size_t(pitch * height), uint32_t(width),
                                        uint32_t(height), uint32_t(pitch), uploadBuffer, uploadPool, uploadPoolMutex);
    // setRGBA32 has copied the pixels into staging by now, so they need not wait for the GPU; they
    // are freed on failure as well.
    stbi_image_free(pixels);
    if (!made) return nullptr;
    return record;
}

} // namespace Prism
