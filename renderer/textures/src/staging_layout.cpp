#include "prism/staging_layout.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "prism/dds.h"

namespace Prism {
namespace {

constexpr size_t ddsHeightOffset = 12;
constexpr size_t ddsWidthOffset = 16;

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

} // namespace Prism
