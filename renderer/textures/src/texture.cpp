#include "prism/texture_cache.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <stb/stb_image.h>

#include "prism/dds.h"

namespace Prism {
namespace {

constexpr uint32_t ddsMagic = 0x20534444;
constexpr uint32_t pngMagic = 0x474E5089;

std::unique_ptr<rhi::RenderBuffer> createStaging(rhi::RenderDevice* device, uint64_t size, rhi::RenderPool* pool,
                                                 std::mutex* poolMutex) {
    const auto desc = rhi::RenderBufferDesc::UploadBuffer(size);
    if (pool == nullptr) return device->createBuffer(desc);
    if (poolMutex == nullptr) return pool->createBuffer(desc);
    std::lock_guard lock(*poolMutex);
    return pool->createBuffer(desc);
}

uint64_t ceilDiv(uint64_t value, uint64_t step) { return (value + step - 1) / step; }

} // namespace

uint32_t alignUp(uint32_t value, uint32_t step) {
    const uint32_t rest = value % step;
    return rest == 0 ? value : value + step - rest;
}

void copyRows(uint8_t* destination, uint64_t destinationPitch, const uint8_t* source, uint64_t sourcePitch,
              uint64_t rows) {
    if (destinationPitch == sourcePitch) {
        std::memcpy(destination, source, sourcePitch * rows);
        return;
    }
    for (uint64_t row = 0; row < rows; row++) {
        std::memcpy(destination + row * destinationPitch, source + row * sourcePitch, sourcePitch);
    }
}

bool Texture::setRGBA32(rhi::RenderDevice* device, rhi::RenderCommandList* commandList, const uint8_t* pixels,
                        size_t byteCount, uint32_t width, uint32_t height, uint32_t rowPitch,
                        std::unique_ptr<rhi::RenderBuffer>& uploadBuffer, rhi::RenderPool* uploadPool,
                        std::mutex* uploadPoolMutex) {
    const uint64_t rowBytes = uint64_t(width) * 4;
    if (width == 0 || height == 0 || rowPitch < rowBytes || rowPitch > std::numeric_limits<uint32_t>::max() - 255) {
        return false;
    }
    // The last row needs only its own pixels, not a whole pitch.
    if (byteCount < uint64_t(rowPitch) * (height - 1) + rowBytes) return false;

    format = rhi::RenderFormat::R8G8B8A8_UNORM;
    this->width = width;
    this->height = height;
    mipmaps = 1;
    texture = device->createTexture(rhi::RenderTextureDesc::Texture2D(width, height, 1, format));
    if (!texture) return false;

    const uint32_t stagingPitch = alignUp(rowPitch, stagingRowAlignment);
    const uint64_t stagingSize = uint64_t(stagingPitch) * height;
    uploadBuffer = createStaging(device, stagingSize, uploadPool, uploadPoolMutex);
    memorySize = stagingSize;
    auto* staging = static_cast<uint8_t*>(uploadBuffer->map());
    // Every row but the last is copied whole; the last only up to its pixels.
    if (height > 1) copyRows(staging, stagingPitch, pixels, rowPitch, height - 1);
    std::memcpy(staging + uint64_t(stagingPitch) * (height - 1), pixels + uint64_t(rowPitch) * (height - 1), rowBytes);
    uploadBuffer->unmap();

    commandList->barriers(rhi::RenderBarrierStage::COPY,
                          rhi::RenderTextureBarrier::Layout(texture.get(), rhi::RenderTextureLayout::COPY_DEST));
    commandList->copyTextureRegion(rhi::RenderTextureCopyLocation::Subresource(texture.get(), 0),
                                   rhi::RenderTextureCopyLocation::PlacedFootprint(uploadBuffer.get(), format, width,
                                                                                   height, 1, stagingPitch / 4, 0));
    return true;
}

bool Texture::setDDS(rhi::RenderDevice* device, rhi::RenderCommandList* commandList, const uint8_t* bytes,
                     size_t byteCount, std::unique_ptr<rhi::RenderBuffer>& uploadBuffer, rhi::RenderPool* uploadPool,
                     std::mutex* uploadPoolMutex) {
    DDSDescriptor dds;
    if (decodeDDSHeader(bytes, byteCount, dds)) return false;
    const rhi::RenderFormat kitFormat = toRenderFormat(dds.format);
    const rhi::RenderTextureDimension dimension = toRenderDimension(dds.type);
    const uint32_t blockBytes = rhi::renderFormatSize(kitFormat);
    if (kitFormat == rhi::RenderFormat::UNKNOWN || dimension == rhi::RenderTextureDimension::UNKNOWN ||
        blockBytes == 0 || dds.width == 0 || dds.height == 0 || dds.mipCount == 0 || dds.mipCount > 32) {
        return false;
    }
    uint32_t bw = 1, bh = 1;
    ddsBlockSize(dds.format, bw, bh);
    if (dds.width > std::numeric_limits<uint32_t>::max() - bw || dds.height > std::numeric_limits<uint32_t>::max() - bh) {
        return false;
    }
    const uint32_t paddedWidth = alignUp(dds.width, bw);
    const uint32_t paddedHeight = alignUp(dds.height, bh);

    // The staging layout, and the file's own extent of each level: a file
    // shorter than the levels it announces is refused, and rows the padded
    // texture has beyond a level's own stay zero.
    struct Level {
        uint64_t stagingOffset, pitch, rows;
        uint64_t sourceOffset, sourcePitch, sourceRows;
    };
    std::vector<Level> levels(dds.mipCount);
    const uint64_t dataSize = byteCount - dds.headerSize;
    uint64_t running = 0;
    for (uint32_t i = 0; i < dds.mipCount; i++) {
        Level& level = levels[i];
        level.sourcePitch = ddsRowPitch(dds, i);
        level.sourceOffset = ddsSubresourceOffset(dds, i, 0);
        level.sourceRows = ceilDiv(std::max<uint64_t>(dds.height >> std::min(i, 31u), 1), bh);
        if (level.sourcePitch == 0 || level.sourcePitch > std::numeric_limits<uint32_t>::max() / 2 ||
            level.sourceOffset > dataSize || level.sourceRows * level.sourcePitch > dataSize - level.sourceOffset) {
            return false;
        }
        level.stagingOffset = (running + stagingLevelAlignment - 1) / stagingLevelAlignment * stagingLevelAlignment;
        level.pitch = alignUp(uint32_t(level.sourcePitch), stagingRowAlignment);
        level.rows = ceilDiv(std::max<uint64_t>(paddedHeight >> std::min(i, 31u), 1), bh);
        running = level.stagingOffset + level.pitch * level.rows;
    }

    auto created = device->createTexture(
        rhi::RenderTextureDesc::Texture(dimension, paddedWidth, paddedHeight, 1, dds.mipCount, kitFormat));
    if (!created) return false;
    texture = std::move(created);
    width = paddedWidth;
    height = paddedHeight;
    mipmaps = dds.mipCount;
    format = kitFormat;

    uploadBuffer = createStaging(device, running, uploadPool, uploadPoolMutex);
    memorySize = running;
    auto* staging = static_cast<uint8_t*>(uploadBuffer->map());
    std::memset(staging, 0, running);
    const uint8_t* data = bytes + dds.headerSize;
    for (const Level& level : levels) {
        copyRows(staging + level.stagingOffset, level.pitch, data + level.sourceOffset, level.sourcePitch,
                 std::min(level.rows, level.sourceRows));
    }
    uploadBuffer->unmap();

    commandList->barriers(rhi::RenderBarrierStage::COPY,
                          rhi::RenderTextureBarrier::Layout(texture.get(), rhi::RenderTextureLayout::COPY_DEST));
    for (uint32_t i = 0; i < dds.mipCount; i++) {
        const Level& level = levels[i];
        const uint32_t rowWidth = uint32_t(ceilDiv(level.pitch, blockBytes) * bw);
        commandList->copyTextureRegion(
            rhi::RenderTextureCopyLocation::Subresource(texture.get(), i),
            rhi::RenderTextureCopyLocation::PlacedFootprint(uploadBuffer.get(), kitFormat,
                                                            std::max(paddedWidth >> i, 1u),
                                                            std::max(paddedHeight >> i, 1u), 1, rowWidth,
                                                            level.stagingOffset));
    }
    return true;
}

std::unique_ptr<Texture> TextureCache::loadTextureFromBytes(rhi::RenderDevice* device,
                                                            rhi::RenderCommandList* commandList,
                                                            const std::vector<uint8_t>& bytes,
                                                            std::unique_ptr<rhi::RenderBuffer>& uploadBuffer,
                                                            rhi::RenderPool* uploadPool, std::mutex* uploadPoolMutex) {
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
    if (magic != pngMagic || bytes.size() > size_t(std::numeric_limits<int>::max())) return nullptr;
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) return nullptr;
    const uint64_t pitch = uint64_t(width) * 4;
    const bool made = pitch <= std::numeric_limits<uint32_t>::max() &&
                      record->setRGBA32(device, commandList, pixels, size_t(pitch * height), uint32_t(width),
                                        uint32_t(height), uint32_t(pitch), uploadBuffer, uploadPool, uploadPoolMutex);
    stbi_image_free(pixels);
    if (!made) return nullptr;
    return record;
}

} // namespace Prism
