#pragma once
// What the rasteriser state asks of the texture cache while it builds and
// submits workloads: look-ups in the loaded packs, TMEM uploads and
// eviction. The cache implements it; tests record the calls.
#include <cstdint>
#include <vector>

#include "prism/frame/tile_records.h"

namespace Prism {

struct TextureCacheQuery {
    virtual ~TextureCacheQuery() = default;
    // Whether a loaded pack has a replacement for the hash.
    virtual bool hasTexture(uint64_t hash) = 0;
    // Queues texture memory for upload under `hash`: the 4,096 TMEM bytes
    // with `bytesCount` 4,096, or no bytes and 0 for a texture whose hash
    // the display list gave. `creationFrame` is the workload id.
    virtual void queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, int32_t bytesCount,
                                    uint32_t width, uint32_t height, uint32_t tlut, const TileDescriptor& loadTile,
                                    bool decodeTMEM) = 0;
    // Evicts what has not been used for a while at workload `frame`; true,
    // with their hashes appended to `evictedHashes`, when any were evicted.
    virtual bool evict(uint64_t frame, std::vector<uint64_t>& evictedHashes) = 0;
};

// A cache that has no replacements and keeps no uploads, for runs without a
// device (tools, benchmarks).
struct NullTextureCache final : TextureCacheQuery {
    bool hasTexture(uint64_t) override { return false; }
    void queueGPUUploadTMEM(uint64_t, uint64_t, const uint8_t*, int32_t, uint32_t, uint32_t, uint32_t,
                            const TileDescriptor&, bool) override {}
    bool evict(uint64_t, std::vector<uint64_t>&) override { return false; }
};

} // namespace Prism
