// Textured rectangles drawn texel for texel as a grid (backgrounds, logos,
// panels) show seams when filtered at a higher resolution, because each
// tile's texture ends at its edge. Linking gives each such rectangle the
// texture slots of the rectangles that continue it, so the raster programs
// can sample across the seam.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "prism/frame/workload.h"

namespace Prism {
namespace {

struct Candidate {
    int32_t ulx, uly, lrx, lry;
    uint32_t tileIndex;
    uint32_t callIndex; // within the projection
    const DrawCall* call;
};

// Exactly one texel per pixel: both steps +1.0, and the rectangle as large
// as its tile plus one pixel.
bool drawnTexelForTexel(const DrawCall& call, const RDPTile& tile) {
    if (call.rectDsdx <= 0 || call.rectDtdy <= 0 || !call.rectHasUnitTexelStep()) return false;
    const int64_t w = std::lroundf((tile.lrs - tile.uls) * 0.25f);
    const int64_t h = std::lroundf((tile.lrt - tile.ult) * 0.25f);
    return int64_t(call.rect.lrx) - call.rect.ulx == 4 * w + 4 && int64_t(call.rect.lry) - call.rect.uly == 4 * h + 4;
}

} // namespace

void Workload::linkAdjacentRectangles(uint32_t firstTile, uint32_t endTile) {
    constexpr uint32_t differentState = 0x10000000;
    std::vector<GPUTile>& gpuTiles = drawData.gpuTiles;
    const std::vector<RDPTile>& rdpTiles = drawData.rdpTiles;
    // A tile index past the tile lists cannot be read, let alone linked.
    const uint64_t tileEnd = std::min<uint64_t>({endTile, gpuTiles.size(), rdpTiles.size()});
    thread_local std::vector<Candidate> candidates;

    for (uint32_t pairIndex = 0; pairIndex < fbPairCount; pairIndex++) {
        const FramebufferPair& pair = fbPairs[pairIndex];
        for (uint32_t p = 0; p < pair.projectionCount; p++) {
            const Projection& projection = pair.projections[p];
            if (projection.type != ProjectionType::Rectangle) continue;
            candidates.clear();
            for (uint32_t k = 0; k < projection.drawCallCount; k++) {
                const DrawCall& call = projection.drawCalls[k];
                const uint32_t t = call.tileIndex;
                if (call.tileCount == 0 || t < firstTile || t >= tileEnd) continue;
                if ((gpuTiles[t].flags & (GPUTile::FlagTileCopy | GPUTile::FlagWholeImage)) != 0) continue;
                if (!drawnTexelForTexel(call, rdpTiles[t])) continue;
                candidates.push_back({call.rect.ulx, call.rect.uly, call.rect.lrx, call.rect.lry, t, k, &call});
            }

            for (const Candidate& s : candidates) {
                uint32_t bestRight = 0xFFFFFFFFu, bestDown = 0xFFFFFFFFu;
                GPUTile& tile = gpuTiles[s.tileIndex];
                for (const Candidate& q : candidates) {
                    if (&q == &s) continue;
                    const GPUTile& neighbour = gpuTiles[q.tileIndex];
                    // Float comparison, so a NaN scale never matches.
                    if (!(neighbour.tcScale.x == tile.tcScale.x && neighbour.tcScale.y == tile.tcScale.y)) continue;
                    const uint32_t cost = (s.call->textureStateEquals(*q.call) ? 0 : differentState) +
                                          uint32_t(std::abs(int64_t(q.callIndex) - int64_t(s.callIndex)));
                    if (s.lrx == q.ulx && s.uly == q.uly && s.lry == q.lry && cost < bestRight) {
                        tile.neighbourRight = neighbour.textureIndex;
                        bestRight = cost;
                    }
                    if (s.lry == q.uly && s.ulx == q.ulx && s.lrx == q.lrx && cost < bestDown) {
                        tile.neighbourDown = neighbour.textureIndex;
                        bestDown = cost;
                    }
                }
            }
        }
    }
}

} // namespace Prism
