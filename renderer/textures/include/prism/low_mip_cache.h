#pragma once
// A pack's low-mip cache, "prism-low-mip-cache.bin": small versions of the
// pack's streamed images, shown until the full image is loaded. The file is
// a run of records, each "LOMC", version (0 to 3), width, height, DXGI
// format, mip count N, path length L (all 32-bit little-endian), N mip
// sizes, N row pitches, the path, then the N mips, each starting at the
// next multiple of 512 bytes from the start of the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "prism/texture_map.h"
#include "rhi/rhi.h"

namespace Prism {

constexpr uint32_t lowMipCacheVersion = 3;
constexpr uint32_t lowMipAlignment = 512;

// Reads a whole file held in memory: creates its textures on `device`,
// records their uploads on `commandList` (a copy list the caller has begun
// and runs), keeps the one staging buffer in `uploadBuffer` and adds the
// texture bytes to `totalMemory`. A path already in `textures` keeps its
// texture; the record is skipped. False, entering nothing, for a record
// with a wrong magic or a newer version, one that runs past the file, or a
// format the graphics kit lacks.
bool loadLowMipCache(rhi::RenderDevice* device, rhi::RenderCommandList* commandList, const uint8_t* bytes,
                     size_t byteCount, std::unique_ptr<rhi::RenderBuffer>& uploadBuffer,
                     std::unordered_map<std::string, ReplacementMap::LowMipTexture>& textures, uint64_t& totalMemory);

} // namespace Prism
