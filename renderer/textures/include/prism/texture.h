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
#include "prism/staging_layout.h"
#include "rhi/rhi.h"

namespace Prism {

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
