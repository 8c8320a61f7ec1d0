#pragma once
// A pack's low-mip cache loaded into textures: its file's records (read by
// low_mip_cache_file.h) become textures with their uploads recorded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "prism/low_mip_cache_file.h"
#include "prism/texture_map.h"
#include "rhi/rhi.h"

namespace Prism {

using LowMipTextureMap = std::unordered_map<std::string, ReplacementMap::LowMipTexture>;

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
