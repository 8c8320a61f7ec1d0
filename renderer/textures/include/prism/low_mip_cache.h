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
#include <vector>

#include "prism/texture_map.h"
#include "rhi/rhi.h"

namespace Prism {

constexpr uint32_t lowMipCacheVersion = 3;
constexpr uint32_t lowMipAlignment = 512;

using LowMipTextureMap = std::unordered_map<std::string, ReplacementMap::LowMipTexture>;

// Where one mip of a record lies in the file, and its copy footprint.
struct LowMipCacheLevel {
    uint64_t offset = 0, size = 0;
    uint32_t width = 0, height = 0, rowWidth = 0;
};

struct LowMipCacheRecord {
    std::string path; // "/" between folders
    rhi::RenderFormat format = rhi::RenderFormat::UNKNOWN;
    uint32_t width = 0, height = 0;
    std::vector<LowMipCacheLevel> levels;
};

// Reads every record of a file without a device, refusing the whole file
// (false) at the first fault named below; records of a path in `known` or
// earlier in the file are skipped. Reads nothing outside the bytes.
bool parseLowMipCache(const uint8_t* bytes, size_t byteCount, const LowMipTextureMap& known,
                      std::vector<LowMipCacheRecord>& records);

// Reads a whole file held in memory: creates its textures on `device`,
// records their uploads on `commandList` (a copy list the caller has begun
// and runs), keeps the one staging buffer in `uploadBuffer` and adds the
// texture bytes to `totalMemory`. A path already in `textures` keeps its
// texture; the record is skipped. False, entering nothing, for a record
// with a wrong magic or a newer version, one that runs past the file, or a
// format the graphics kit lacks.
bool loadLowMipCache(rhi::RenderDevice* device, rhi::RenderCommandList* commandList, const uint8_t* bytes,
                     size_t byteCount, std::unique_ptr<rhi::RenderBuffer>& uploadBuffer,
                     LowMipTextureMap& textures, uint64_t& totalMemory);

} // namespace Prism
