#pragma once
// A pack's low-mip cache, "prism-low-mip-cache.bin": small versions of the
// pack's streamed images, shown until the full image is loaded. The file is
// a run of records, each "LOMC", version (0 to 3), width, height, DXGI
// format, mip count N, path length L (all 32-bit little-endian), N mip
// sizes, N row pitches, the path, then the N mips, each starting at the
// next multiple of 512 bytes from the start of the file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rhi/types.h"

namespace Prism {

constexpr uint32_t lowMipCacheVersion = 3;
constexpr uint32_t lowMipAlignment = 512;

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
// (false) at the first fault named below; records of a path `known` holds
// (when given) or earlier in the file are skipped. Reads nothing outside
// the bytes.
bool parseLowMipCache(const uint8_t* bytes, size_t byteCount, const std::function<bool(const std::string&)>& known,
                      std::vector<LowMipCacheRecord>& records);

} // namespace Prism
