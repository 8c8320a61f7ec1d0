#pragma once
// The rasteriser state's record of the textures it has handed to the texture
// cache, so that each is queued once and again only after eviction, and,
// while dumping is on, the files each new texture is written to once per
// dump folder for pack makers.
#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

#include "prism/frame/tile_records.h"
#include "prism/texture_cache_interface.h"

namespace Prism {

// What registration and dumps read of the rasteriser state.
struct TextureDumpSource {
    const uint8_t* tmem = nullptr;                     // the 4,096 bytes of texture memory
    const LoadOperation* tmemLoadOperations = nullptr; // 512 records: the last load starting at each TMEM word
    const uint8_t* rdram = nullptr;                    // console memory as it lies in memory
    uint32_t rdramSize = 0;
    const std::filesystem::path* dumpDirectory = nullptr; // none or empty: dumping is off

    bool dumping() const { return dumpDirectory != nullptr && !dumpDirectory->empty(); }
};

// A range of texture memory, wrapping at its end.
struct TMEMHashRange {
    uint16_t offset = 0;
    uint16_t size = 0;
};

// XXH3-64 (seed 0) of TMEM bytes [offset, offset + size), continuing at 0
// past the end of texture memory, then the offset and the size as 2
// little-endian bytes each.
uint64_t hashTMEMRange(const uint8_t* tmem, TMEMHashRange range);
// The bytes whose hash stands for a tile's palette alone: palette
// (tile.palette AND 15) of 16 entries, 256 bytes, for a 4-bit tile, else the
// 2,048 bytes of the upper half.
TMEMHashRange paletteHashRange(const TileDescriptor& tile);

struct TextureDump {
    // The hash version of registered textures and of dump file names.
    static constexpr uint32_t HashVersion = 5;

    std::set<uint64_t> registeredHashes; // queued to the cache and not evicted since
    std::set<uint64_t> dumpedHashes;     // dumped into the current dump folder

    // Registers the texture that `tile` reads from texture memory under its
    // TMEM hash and returns that hash; a new one is queued for upload with
    // the TMEM bytes (decoded by the cache) as created at `workloadId`.
    uint64_t dumpTileTexture(const TextureDumpSource& state, const TileDescriptor& tile, TextureCacheQuery& cache,
                             uint64_t workloadId, uint16_t width, uint16_t height, uint32_t tlut);
    // Registers a texture identified by `hashTMEMRange` of `range` (tiles
    // that need more bytes than texture memory holds, and palettes alone);
    // it is uploaded raw, and dumped only for sizes of 1 to 4,096.
    uint64_t dumpWithStreamingHash(const TextureDumpSource& state, const TileDescriptor& tile,
                                   TextureCacheQuery& cache, uint64_t workloadId, TMEMHashRange range, uint16_t width,
                                   uint16_t height, uint32_t tlut);
    // Registers a texture whose hash the display list gave; queued without
    // bytes, never dumped.
    void registerTextureByHash(TextureCacheQuery& cache, uint64_t workloadId, uint16_t width, uint16_t height,
                               uint64_t hash);
    // Forgets hashes the cache evicted, so that they are queued again.
    void forgetHashes(const std::vector<uint64_t>& hashes);

    // Writes "<hash>.v5" plus ".tmem", ".rice.rdram", ".rice.json",
    // ".rice.palette.rdram", ".rice.palette.json" and ".tile.json" into the
    // dump folder, once per hash and folder. A file that cannot be written is
    // skipped without a word; the hash still counts as dumped.
    void dumpTexture(uint64_t hash, const TextureDumpSource& state, const TileDescriptor& tile, uint16_t width,
                     uint16_t height, uint32_t tlut);
};

} // namespace Prism
