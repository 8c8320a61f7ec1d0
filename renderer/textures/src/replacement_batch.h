#pragma once
// The replacement work of one upload-thread batch: the checks to resolve,
// the stream results taken over, and what the batch attaches and moves to
// the shader-read layout.
#include <cstdint>
#include <vector>

#include "prism/texture_cache.h"

namespace Prism {

struct ReplacementAssignment {
    uint64_t hash = 0;
    Texture* texture = nullptr;
    bool halfShift = false;
    bool tracked = false; // the texture is evictable: the slot counts a use
};

struct ReplacementBatch {
    std::vector<ReplacementCheck> checks;
    std::vector<StreamResult> streamResults;
    std::vector<ReplacementAssignment> assignments;
    std::vector<rhi::RenderTextureBarrier> finalBarriers;
    std::vector<uint8_t> fileBuffer; // reused across batches
    uint64_t generation = 0;         // of the map when the checks were resolved

    bool empty() const { return checks.empty() && streamResults.empty() && finalBarriers.empty(); }
    void clear() {
        checks.clear();
        streamResults.clear();
        assignments.clear();
        finalBarriers.clear();
    }
};

} // namespace Prism
