#pragma once
// How an image held in memory is laid out in a staging buffer for upload:
// raw RGBA32 rows and DDS files (every level they hold). Plain arithmetic
// over the file's bytes, apart from the textures that are made from it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rhi/types.h"

namespace Prism {

// Staging rows start on 256-byte pitches, levels on 512-byte offsets.
constexpr uint32_t stagingRowAlignment = 256;
constexpr uint32_t stagingLevelAlignment = 512;

uint32_t alignUp(uint32_t value, uint32_t step);
// Copies `rows` rows of `sourcePitch` bytes to rows `destinationPitch`
// apart (never smaller than the source pitch); one block when equal.
void copyRows(uint8_t* destination, uint64_t destinationPitch, const uint8_t* source, uint64_t sourcePitch,
              uint64_t rows);

// Where one level of an image lies: in the staging buffer (offset, row
// pitch, rows), in the source (offset from the image data, packed row bytes,
// rows the source holds, bytes of texels in a row) and the copy's footprint
// in texels.
struct StagingLevel {
    uint64_t offset = 0, pitch = 0, rows = 0;
    uint64_t sourceOffset = 0, sourcePitch = 0, sourceRows = 0, rowBytes = 0;
    uint32_t width = 0, height = 0, rowWidth = 0;
};

// How an image is staged for upload: the texture to create (the image's own
// size, also for block formats whose sides are not whole blocks) and one
// level per mip, each staged as the whole blocks that hold it.
struct StagingLayout {
    rhi::RenderFormat format = rhi::RenderFormat::UNKNOWN;
    rhi::RenderTextureDimension dimension = rhi::RenderTextureDimension::TEXTURE_2D;
    uint32_t width = 0, height = 0;
    uint32_t dataOffset = 0; // where the image data starts in the file
    std::vector<StagingLevel> levels;
    uint64_t size = 0;
};

// One level of RGBA8 rows `rowPitch` bytes apart.
StagingLayout planRGBA32Staging(uint32_t width, uint32_t height, uint32_t rowPitch);
// False for a refused header, a format or shape the kit has no texture for,
// a zero size, more levels than its width and height halve into, or a file
// shorter than the levels it announces. Block formats
// are laid out in their real block size, typeless ones like the rest.
bool planDDSStaging(const uint8_t* bytes, size_t byteCount, StagingLayout& layout);

} // namespace Prism
