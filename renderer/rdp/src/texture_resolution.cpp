// Texture resolution at submission: the recorded loads are replayed into
// texture memory pair by pair, so that each tile is identified by what its
// draw call saw (a texture-memory hash, the display list's own hash, or a
// framebuffer tile copy, reinterpreted when its format differs), and, while
// dumping, textured rectangles are logged with their places for pack makers.
#include <cinttypes>
#include <cstdio>

#include <xxhash.h>

#include "prism/rdp/state.h"

namespace Prism {
namespace {

// What a reinterpretation of a tile copy is keyed by.
struct ReinterpretKey {
    uint64_t sourceId = 0;
    uint64_t paletteHash = 0;
    uint8_t sourceSiz = 0;
    uint8_t sourceFmt = 0;
    uint8_t ulsFlag = 1;
    uint8_t one = 1;
    int32_t texelShift[2] = {0, 0};
    int32_t texelMask[2] = {-1, -1};
    int32_t zero = 0;
};
static_assert(sizeof(ReinterpretKey) == 40);

bool isPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

void appendLine(const std::filesystem::path& file, const char* line) {
    if (FILE* f = std::fopen(file.c_str(), "a")) {
        std::fputs(line, f);
        std::fclose(f);
    }
}

} // namespace

void RectangleDumpLog::write(const std::filesystem::path& folder, uint64_t workloadId, uint64_t hash,
                             uint32_t colorAddress, uint32_t width, const FixedRect& rect) {
    char line[160];
    if (hashes.insert(hash).second) {
        std::snprintf(line, sizeof line, "%016" PRIx64 "\n", hash);
        appendLine(folder / "rect_hashes.txt", line);
    }
    if (places.size() >= placeLimit) return;
    std::snprintf(line, sizeof line, "%016" PRIx64 " %08X %u %d %d %d %d", hash, colorAddress, width, rect.ulx,
                  rect.uly, rect.lrx, rect.lry);
    if (!places.insert(line).second) return;
    char entry[192];
    std::snprintf(entry, sizeof entry, "%" PRIu64 " %s\n", workloadId, line);
    appendLine(folder / "rect_places.txt", entry);
}

RectangleDumpLog& rectangleDumpLog() {
    static RectangleDumpLog log;
    return log;
}

void State::replayLoadOperation(uint32_t index) {
    const LoadOperation& op = workload().drawData.loadOperations[index];
    rdp->tmemLoadOperations[op.tile.tmem & 511] = op;
    rdp->executeLoadOperation(op);
}

void State::resolvePairTextures(Workload& w, FramebufferPair& pair, uint32_t& loadCursor, uint32_t& tileCursor) {
    const DrawData& data = w.drawData;
    for (uint32_t j = 0; j < pair.projectionCount; j++) {
        const Projection& projection = pair.projections[j];
        for (uint32_t c = 0; c < projection.drawCallCount; c++) {
            const DrawCall& call = projection.drawCalls[c];
            const uint64_t loadEnd = std::min<uint64_t>(uint64_t(call.loadIndex) + call.loadCount, data.loadOperations.size());
            for (; loadCursor < loadEnd; loadCursor++) replayLoadOperation(loadCursor);
            // A call without tiles keeps the index of an earlier call's,
            // perhaps of the last workload: it resolves none.
            if (call.tileCount == 0) continue;
            const uint64_t tileEnd = std::min<uint64_t>(uint64_t(call.tileIndex) + call.tileCount, data.drawTiles.size());
            for (; tileCursor < tileEnd; tileCursor++) {
                resolveTileTexture(tileCursor, pair, call);
                const DrawCallTile& tile = data.drawTiles[tileCursor];
                if (projection.type == ProjectionType::Rectangle) dumpRectangle(w, pair, call, tile);
            }
        }
    }
}

void State::resolveTileTexture(uint32_t tileIndex, FramebufferPair& pair, const DrawCall& call) {
    Workload& w = workload();
    DrawCallTile& t = w.drawData.drawTiles[tileIndex];
    if (t.valid == 0) return;
    if (t.servedByTileCopy == 0) {
        if (ext.textureCache == nullptr) return;
        TextureCacheQuery& cache = *ext.textureCache;
        const TextureDumpSource source = textureDumpSource();
        if (t.textureHash != 0) {
            textureDump.registerTextureByHash(cache, w.id, t.sampleWidth, t.sampleHeight, t.textureHash);
        } else if (t.exceedsTMEM != 0) {
            t.textureHash = textureDump.dumpWithStreamingHash(source, t.tile, cache, w.id, {0, 4096}, t.sampleWidth,
                                                              t.sampleHeight, t.tlutMode);
        } else {
            t.textureHash = textureDump.dumpTileTexture(source, t.tile, cache, w.id, t.sampleWidth, t.sampleHeight,
                                                        t.tlutMode);
        }
        return;
    }
    if (t.reinterpret == 0) return;

    ReinterpretKey key;
    const TileDescriptor& d = t.tile;
    if (d.siz < t.reinterpretSiz) {
        // A rectangle stepping whole texels of a power of two reads every
        // c-th column of the copy: the reinterpretation picks those.
        const int32_t step = call.rectDsdx;
        const int32_t columns = step >> 10;
        if ((step & 0x3FF) == 0 && step >= 2048 && isPowerOfTwo(columns) && (d.uls & 3) == 0) {
            key.texelMask[0] = -columns;
            key.texelShift[0] = (d.uls / 4) % columns;
            if (ext.enhancementConfig == nullptr || ext.enhancementConfig->framebufferReinterpretationFixULS) {
                key.ulsFlag = (d.uls / 4) > (1 << (t.reinterpretSiz - d.siz)) ? 1 : 0;
            }
        }
    }
    if (t.tlutMode != 0) {
        // The palette alone goes to the texture cache, where the
        // reinterpretation looks it up by this hash; width and height 0 keep
        // it out of the dumps.
        const TMEMHashRange palette = paletteHashRange(d);
        key.paletteHash = ext.textureCache != nullptr
                              ? textureDump.dumpWithStreamingHash(textureDumpSource(), d, *ext.textureCache, w.id,
                                                                  palette, 0, 0, t.tlutMode)
                              : hashTMEMRange(rdp->tmem.data(), palette);
    }
    key.sourceId = t.textureHash;
    key.sourceSiz = t.reinterpretSiz;
    key.sourceFmt = t.reinterpretFmt;
    const uint64_t keyHash = XXH3_64bits(&key, sizeof key);
    auto found = framebufferManager.reinterpretCache.find(keyHash);
    if (found != framebufferManager.reinterpretCache.end()) {
        t.textureHash = found->second;
        return;
    }
    const uint64_t id = framebufferManager.acquireTileCopy(t.tileCopyWidth, t.tileCopyHeight);
    pair.startFbOperations.push_back(FramebufferOperation::makeReinterpretTile(
        key.sourceId, key.sourceSiz, key.sourceFmt, id, d.siz, d.fmt, key.ulsFlag != 0, key.one != 0, key.texelShift,
        key.texelMask, key.paletteHash, t.tlutMode));
    framebufferManager.reinterpretCache[keyHash] = id;
    t.textureHash = id;
}

void State::dumpRectangle(const Workload& w, const FramebufferPair& pair, const DrawCall& call, const DrawCallTile& tile) {
    if (textureDumpDirectory.empty() || tile.valid == 0 || tile.servedByTileCopy != 0 || tile.textureHash == 0) return;
    rectangleDumpLog().write(textureDumpDirectory, w.id, tile.textureHash, pair.colorAddress, pair.colorWidth, call.rect);
}

} // namespace Prism
