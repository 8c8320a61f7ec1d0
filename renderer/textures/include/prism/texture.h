#pragma once
// Textures made from images held in memory: raw RGBA32 pixels, DDS files
// (every level they hold) and PNG files decoded to RGBA32. Each call
// creates the texture, fills a staging buffer and records the upload into
// the caller's command list; the caller runs the list and keeps the staging
// buffer alive until it has run.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "prism/frame/tile_records.h"
#include "rhi/rhi.h"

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

struct Texture {
    uint64_t creationFrame = 0;
    std::unique_ptr<rhi::RenderTexture> texture;
    std::unique_ptr<rhi::RenderTexture> tmem;
    rhi::RenderFormat format = rhi::RenderFormat::UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;
    TileDescriptor loadTile; // the tile the texture memory was loaded through
    uint32_t mipmaps = 0;
    uint64_t memorySize = 0; // bytes of the staging image built for `texture`
    std::vector<uint8_t> bytesTMEM;
    bool decodeTMEM = false;

    // `pixels` rows lie `rowPitch` bytes apart; `byteCount` must cover
    // height rows of that pitch (the last row needs only width x 4 bytes),
    // else nothing is created and false is returned.
    bool setRGBA32(rhi::RenderDevice* device, rhi::RenderCommandList* commandList, const uint8_t* pixels,
                   size_t byteCount, uint32_t width, uint32_t height, uint32_t rowPitch,
                   std::unique_ptr<rhi::RenderBuffer>& uploadBuffer, rhi::RenderPool* uploadPool = nullptr,
                   std::mutex* uploadPoolMutex = nullptr);

    // False, leaving the record and the staging slot as they were, for a
    // refused header, a format or shape the kit has no texture for, a zero
    // size, more levels than its size halves into, or a file shorter than
    // the levels it announces.
    bool setDDS(rhi::RenderDevice* device, rhi::RenderCommandList* commandList, const uint8_t* bytes,
                size_t byteCount, std::unique_ptr<rhi::RenderBuffer>& uploadBuffer,
                rhi::RenderPool* uploadPool = nullptr, std::mutex* uploadPoolMutex = nullptr);
};

} // namespace Prism
