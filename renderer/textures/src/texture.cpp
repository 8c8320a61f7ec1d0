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
constexpr size_t ddsHeightOffset = 12;
constexpr size_t ddsWidthOffset = 16;

std::unique_ptr<rhi::RenderBuffer> createStaging(rhi::RenderDevice* device, uint64_t size, rhi::RenderPool* pool,
                                                 std::mutex* poolMutex) {
    const auto desc = rhi::RenderBufferDesc::UploadBuffer(size);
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
    uploadBuffer = createStaging(device, layout.size, uploadPool, uploadPoolMutex);
    texture.memorySize = layout.size;
    auto* staging = static_cast<uint8_t*>(uploadBuffer->map());
    std::memset(staging, 0, layout.size);
    for (const StagingLevel& level : layout.levels) {
        const uint64_t rows = std::min(level.rows, level.sourceRows);
        // The last source row needs only its texels, not a whole pitch.
        const uint64_t last = rows - 1;
        if (last > 0) copyRows(staging + level.offset, level.pitch, source + level.sourceOffset, level.sourcePitch, last);
        std::memcpy(staging + level.offset + last * level.pitch, source + level.sourceOffset + last * level.sourcePitch,
                    level.rowBytes);
    }
    uploadBuffer->unmap();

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

StagingLayout planRGBA32Staging(uint32_t width, uint32_t height, uint32_t rowPitch) {
    StagingLayout layout;
    layout.format = rhi::RenderFormat::R8G8B8A8_UNORM;
    layout.width = width;
    layout.height = height;
    StagingLevel level;
    level.pitch = alignUp(rowPitch, stagingRowAlignment);
    level.rows = height;
    level.sourcePitch = rowPitch;
    level.sourceRows = height;
    level.rowBytes = uint64_t(width) * 4;
    level.width = width;
    level.height = height;
    level.rowWidth = uint32_t(level.pitch / 4);
    layout.size = level.pitch * height;
    layout.levels.push_back(level);
    return layout;
}

bool planDDSStaging(const uint8_t* bytes, size_t byteCount, StagingLayout& layout) {
    DDSDescriptor dds;
    if (decodeDDSHeader(bytes, byteCount, dds)) return false;
    // The header reads a zero size as 1; an image of no texels is refused.
    const auto headerField = [bytes](size_t at) {
        uint32_t value;
        std::memcpy(&value, bytes + at, sizeof value);
        return value;
    };
    if (headerField(ddsHeightOffset) == 0 || headerField(ddsWidthOffset) == 0) return false;
    const rhi::RenderFormat kitFormat = toRenderFormat(dds.format);
    const rhi::RenderTextureDimension dimension = toRenderDimension(dds.type);
    // The real block size: typeless block formats are laid out like the others.
    const uint32_t blockBytes = rhi::renderFormatSize(kitFormat);
    // The texture is made of depth 1, so its chain halves the width and the
    // height only; a file announcing more levels than that chain holds asks
    // for a texture no graphics kit can make.
    if (kitFormat == rhi::RenderFormat::UNKNOWN || dimension == rhi::RenderTextureDimension::UNKNOWN ||
        blockBytes == 0 || dds.width == 0 || dds.height == 0 || dds.mipCount == 0 ||
        dds.mipCount > mipChainLevels(dds.width, dds.height)) {
        return false;
    }
    uint32_t bw = 1, bh = 1;
    ddsBlockSize(dds.format, bw, bh);

    // Each level is the file's own: its size halves the file's width and
    // height (not a padded size, whose levels can hold more blocks than the
    // file's), and its data is whole blocks. A block format's level that is
    // not whole blocks is copied to its edge from the whole blocks that hold
    // it. A file shorter than the levels it announces is refused.
    std::vector<StagingLevel> levels(dds.mipCount);
    const uint64_t dataSize = byteCount - dds.headerSize;
    uint64_t running = 0;
    for (uint32_t i = 0; i < dds.mipCount; i++) {
        StagingLevel& level = levels[i];
        level.width = std::max(dds.width >> i, 1u);
        level.height = std::max(dds.height >> i, 1u);
        level.sourcePitch = ddsRowPitch(dds, i);
        level.sourceOffset = ddsSubresourceOffset(dds, i, 0);
        level.sourceRows = ceilDiv(level.height, bh);
        level.rowBytes = level.sourcePitch;
        if (level.sourcePitch == 0 || level.sourcePitch > std::numeric_limits<uint32_t>::max() / 2 ||
            level.sourceOffset > dataSize || level.sourceRows * level.sourcePitch > dataSize - level.sourceOffset) {
            return false;
        }
        level.offset = (running + stagingLevelAlignment - 1) / stagingLevelAlignment * stagingLevelAlignment;
        level.pitch = alignUp(uint32_t(level.sourcePitch), stagingRowAlignment);
        level.rows = level.sourceRows;
        level.rowWidth = uint32_t(ceilDiv(level.pitch, blockBytes) * bw);
        running = level.offset + level.pitch * level.rows;
    }
    layout.format = kitFormat;
    layout.dimension = dimension;
    layout.width = dds.width;
    layout.height = dds.height;
    layout.dataOffset = dds.headerSize;
    layout.levels = std::move(levels);
    layout.size = running;
    return true;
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
    stage(*this, device, commandList, bytes + layout.dataOffset, layout, uploadBuffer, uploadPool, uploadPoolMutex);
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
