// Texture-memory loads: recorded into the workload while display lists run
// (with the framebuffer bookkeeping of loads from drawn images), executed
// byte for byte into `tmem` when replayed; and the texture-image hash and
// framebuffer test of the sprite microcode.
#include <algorithm>
#include <numeric>

#include <xxhash.h>

#include "prism/format_string.h"
#include "prism/rdp/state.h"

namespace Prism {
namespace {

// Where a load reads and how much it writes, in signed arithmetic: a load
// with no rows or entries has counts of 0 or below.
struct LoadGeometry {
    // Byte addresses in console memory; `end` is exclusive.
    int64_t start = 0;
    int64_t end = 0;
    // A block load is a single run, so it keeps this default.
    int64_t rows = 1;
    int64_t units = 0; // words of a row (tile, block) or palette entries (TLUT)
    // 8-byte words taken up in texture memory. RGBA32 data is split over two halves and counted in
    // one of them: 4 source words make 2 here.
    int64_t tmemWords = 0;
};

// Block coordinates are whole texels, not the quarter texels of tileGeometry. For a 16-bit tile,
// uls 0 and lrs 1023 give (1023 >> 2) + 1 = 256 units, or 2048 bytes.
LoadGeometry blockGeometry(const TileDescriptor& t, const ImageDescriptor& image) {
    const bool rgba32 = t.isRGBA32();
    LoadGeometry g;
    // The size code is turned into bytes by shifting left and then halving, so that 4-bit texels
    // (code 0) take half a byte each. At code 2, uls 6 is 12 bytes in.
    g.start = int64_t(image.address) + int64_t(t.ult) * image.rowBytes() + ((int64_t(t.uls) << image.siz) >> 1);
    g.units = ((int64_t(t.lrs) - t.uls) >> (4 - (t.siz & 3))) + 1;
    g.end = g.start + g.units * 8;
    g.tmemWords = (g.units << (rgba32 ? 2 : 3)) >> 3;
    return g;
}

// Coordinates are in quarter texels and lose their fraction here. A 16-bit tile from 0 to 124 both
// ways, with a line of 8, spans texels 0 to 31: 32 rows of (31 >> 2) + 1 = 8 units, filling (31 *
// 64 + 64) >> 3 = 256 words.
LoadGeometry tileGeometry(const TileDescriptor& t, const ImageDescriptor& image, bool tlut) {
    const bool rgba32 = t.isRGBA32();
    const int64_t u0 = t.uls / 4, t0 = t.ult / 4, u1 = t.lrs / 4, t1 = t.lrt / 4;
    LoadGeometry g;
    g.start = int64_t(image.address) + t0 * image.rowBytes() + ((u0 << image.siz) >> 1);
    g.rows = t1 - t0 + 1;
    if (tlut) {
        // A palette unit is one entry, whatever the tile's pixel size: columns 0 to 15 make 16
        // units.
        g.units = u1 - u0 + 1;
        g.end = g.start + (g.rows - 1) * image.rowBytes() + g.units * 8;
        g.tmemWords = ((g.rows - 1) * (int64_t(t.line) << 5) + (g.units << (rgba32 ? 0 : 1))) >> 3;
    } else {
        g.units = ((u1 - u0) >> (4 - (t.siz & 3))) + 1;
        g.end = g.start + (g.rows - 1) * image.rowBytes() + g.units * 8;
        g.tmemWords = ((g.rows - 1) * int64_t(t.line) * 8 + (g.units << (rgba32 ? 2 : 3))) >> 3;
    }
    return g;
}

// Writes into texture memory, wrapping inside the area the tile addresses
// (each half for RGBA32).
struct TMEMWriter {
    std::array<uint8_t, RDP::TMEMBytes>& tmem;
    const State& state;
    // RGBA32 texels are split: two bytes of each go to the lower 2048 bytes and two to the same
    // offset in the upper half.
    bool rgba32;

    // The size has to be a power of two, since put() and word() wrap by masking with one less.
    uint32_t wrap() const { return rgba32 ? 2048 : 4096; }
    // A tile's address counts 8-byte words. For RGBA32 the mask keeps it in the lower half, as
    // put() adds the upper half's offset itself.
    uint32_t base(const TileDescriptor& t) const { return rgba32 ? (t.tmem & 0xFFu) * 8 : (t.tmem & 0x1FFu) * 8; }
    // Console memory is held with the bytes of each 32-bit word reversed, so address 0 is read at
    // index 3. An address outside it reads as 0.
    uint8_t src(int64_t address) const {
        if (address < 0 || address >= int64_t(state.rdramSize)) return 0;
        return state.rdram[uint32_t(address) ^ 3];
    }
    void put(uint32_t t, uint32_t swap, uint8_t value, bool upper) {
        // Wrapping comes before the swap, and a swap of 4 only exchanges the halves of an 8-byte
        // word, so the index stays in the area. For RGBA32, t = 2050 with swap 4 wraps to 2 and
        // lands on 6, or on 2054 in the upper half.
        uint32_t index = (t & (wrap() - 1)) ^ swap;
        if (upper) index |= 0x800;
        tmem[index] = value;
    }
    // One 8-byte source word at t; returns how far t moves.
    uint32_t word(uint32_t t, uint32_t swap, int64_t from) {
        uint8_t s[8];
        // Only a word wholly inside console memory is read directly; one that crosses an edge goes
        // through src(), byte by byte.
        if (from >= 0 && from + 8 <= int64_t(state.rdramSize)) {
            for (uint32_t k = 0; k < 8; k++) s[k] = state.rdram[(uint32_t(from) + k) ^ 3];
        } else {
            for (int k = 0; k < 8; k++) s[k] = src(from + k);
        }
        if (!rgba32) {
            // A whole word of the area: the swap (0 or 4) stays inside it.
            if (const uint32_t at = t & (wrap() - 1); (at & 7) == 0) {
                for (uint32_t k = 0; k < 8; k++) tmem[at + (k ^ swap)] = s[k];
                return 8;
            }
            // Off a word boundary the eight bytes may straddle the end of the area, so each wraps
            // and swaps by itself.
            for (uint32_t k = 0; k < 8; k++) put(t + k, swap, s[k], false);
            return 8;
        }
        // Two RGBA32 texels: red and green go to the lower half, blue and alpha to the upper.
        const uint8_t lower[4] = {s[0], s[1], s[4], s[5]}, upper[4] = {s[2], s[3], s[6], s[7]};
        for (uint32_t k = 0; k < 4; k++) {
            put(t + k, swap, lower[k], false);
            put(t + k, swap, upper[k], true);
        }
        // The 8 source bytes fill 4 in each half, so the position advances by half as much as the
        // source.
        return 4;
    }
    // One palette entry (two source bytes) repeated over a word.
    uint32_t entry(uint32_t t, uint32_t swap, int64_t from) {
        // The entry is written four times over 8 bytes, or for RGBA32 twice in each half. The
        // caller moves the source by 2 bytes, not 8.
        const uint8_t e0 = src(from), e1 = src(from + 1);
        const uint32_t bytes = rgba32 ? 4 : 8;
        for (uint32_t k = 0; k < bytes; k += 2) {
            put(t + k, swap, e0, false);
            put(t + k + 1, swap, e1, false);
            if (rgba32) {
                put(t + k, swap, e0, true);
                put(t + k + 1, swap, e1, true);
            }
        }
        return bytes;
    }
};

// Rows of a tile or palette load, keeping only those that later rows do
// not overwrite. Rows that overlap, and a row longer than the area, write
// what writing every unit of every row leaves, but only the units whose
// bytes nothing later writes again: a damaged list's load of thousands of
// rows over one line costs no more than the area it fills.
void executeRows(TMEMWriter& out, const TileDescriptor& t, const ImageDescriptor& image, const LoadGeometry& g, bool tlut) {
    // Rows are 0 or fewer when the bottom lies above the top. The arithmetic below counts on at
    // least one row and one unit.
    if (g.rows <= 0 || g.units <= 0) return;
    // Four 16-bit palette entries fill one source word but four words here, hence 32 bytes per
    // line unit instead of 8.
    const uint32_t stride = tlut ? uint32_t(t.line) * 32 : uint32_t(t.line) * 8;
    const int64_t step = out.rgba32 ? 4 : 8; // how far each unit moves in the area
    const int64_t rowWrite = g.units * step;
    // A row's units past the area's size: its last units write every byte
    // its first ones did.
    const int64_t unitSkip = std::max<int64_t>(0, g.units - int64_t(out.wrap()) / step);
    // Never more than the area: 600 units of 8 bytes in 4096 skip the first 88 and write 512 * 8 =
    // 4096.
    const int64_t written = (g.units - unitSkip) * step;
    int64_t rows = g.rows, skip = 0;
    // Rows that do not run into each other: of the last ones, as many are kept as it takes to span
    // the area, rounded up. A stride of 640 in 4096 bytes keeps 7.
    if (t.line != 0 && int64_t(stride) >= rowWrite) {
        const int64_t fit = (int64_t(stride) + out.wrap() - 1) / stride;
        if (rows > fit) {
            skip = rows - fit;
            rows = fit;
        }
    } else {
        // Row r + period writes the bytes of row r again, in the same word
        // order; and once the rows after one cover the whole area
        // (consecutive rows overlap), none of its bytes is left. A row's
        // run of whole 8-byte words is what the word swap leaves in place.
        int64_t keep = std::max<int64_t>(2, out.wrap() / std::gcd(stride, out.wrap()));
        // An RGBA32 unit moves only 4 bytes, so a row may start or end in the middle of an 8-byte
        // word; one word is taken off to count whole words only.
        const int64_t cover = out.rgba32 ? written - 8 : written;
        // With a stride of 0 all rows fall on the same place and never cover the area. `keep` is
        // then 2, one row for each state of the swap.
        if (stride != 0 && int64_t(stride) <= cover) {
            // Rows needed until their joined runs span the area. With 4096 bytes, a cover of 1024
            // and a stride of 512 this is 3583 / 512 + 1 = 7: the seventh row starts at 3072 and
            // ends at 4096.
            const int64_t covering = cover >= out.wrap() ? 1 : (out.wrap() - cover + stride - 1) / stride + 1;
            keep = std::min(keep, covering);
        }
        if (rows > keep) {
            skip = rows - keep;
            rows = keep;
        }
    }
    // Skipped rows still count: the swap alternates from row to row, so after an odd number of
    // them the first row kept starts with 4. Source and destination are moved on by the same
    // number of rows.
    uint32_t swap = uint32_t(skip & 1) * 4;
    int64_t source = g.start + skip * image.rowBytes();
    uint32_t rowAddress = uint32_t((out.base(t) + uint64_t(skip) * stride) % out.wrap());
    for (int64_t r = 0; r < rows; r++) {
        uint32_t at = uint32_t((rowAddress + uint64_t(unitSkip) * uint64_t(step)) % out.wrap());
        // Skipped units move the source by their own size, 2 bytes for a palette entry and 8 for a
        // word, while `at` has moved by `step`.
        int64_t from = source + unitSkip * (tlut ? 2 : 8);
        const int64_t last = from + (g.units - unitSkip) * 8;
        // The direct copy checks neither source nor destination per byte, so the whole row must
        // lie in console memory and start on a word boundary. Other rows take the loop below, with
        // the same result.
        if (!tlut && !out.rgba32 && (at & 7) == 0 && from >= 0 && last <= int64_t(out.state.rdramSize)) {
            // Whole words from inside console memory into whole words.
            const uint8_t* bytes = out.state.rdram;
            for (; from < last; from += 8, at = (at + 8) & (out.wrap() - 1)) {
                uint8_t* word = &out.tmem[at];
                for (uint32_t k = 0; k < 8; k++) word[k ^ swap] = bytes[(uint32_t(from) + k) ^ 3];
            }
            swap ^= 4;
            source += image.rowBytes();
            rowAddress = (rowAddress + stride) % out.wrap();
            continue;
        }
        // word() and entry() return how far they moved, which is what `step` assumed above.
        for (int64_t u = unitSkip; u < g.units; u++) {
            at = (at + (tlut ? out.entry(at, swap, from) : out.word(at, swap, from))) % out.wrap();
            from += tlut ? 2 : 8;
        }
        swap ^= 4;
        source += image.rowBytes();
        rowAddress = (rowAddress + stride) % out.wrap();
    }
}

} // namespace

// The number is the index the next recorded load will get. Warnings about a load must therefore be
// added before appendLoadOperation; that of a skipped load carries the number of the next one
// recorded.
void RDP::addLoadWarning(const std::string& detail) {
    const uint32_t number = uint32_t(state->workload().drawData.loadOperations.size());
    state->addDebuggerWarning(0, formatString("Load Operation #%u: %s", number, detail.c_str()), number);
}

// Tile and image are copied whole, so a replay sees them as they were at this command, whatever
// the display list sets later. The callers store the coordinates in the tile first, because the
// replay reads them from `op.tile`.
void RDP::appendLoadOperation(uint32_t type, uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    LoadOperation op;
    op.type = type;
    op.tile = tiles[tile & 7];
    op.texture = textureImage;
    op.tileIndex = tile & 7;
    op.uls = uls, op.ult = ult, op.lrs = lrs, op.lrt = lrt;
    state->workload().drawData.loadOperations.push_back(op);
    markChanged(DrawAttributeTexture);
}

bool RDP::loadSourceInside(int64_t start, int64_t end, const char* command) {
    // A load with no rows or units can end before it starts; its length then counts as 0.
    if (start >= 0 && state->rdramRangeValid(uint64_t(start), uint64_t(std::max<int64_t>(end - start, 0)))) return true;
    if (state->developerMode()) {
        addLoadWarning(formatString("RDP::%s reads 0x%08llX-0x%08llX outside console memory; the load was skipped.",
                                    command, (unsigned long long)start, (unsigned long long)end));
    }
    return false;
}

void RDP::warnPixelSizeMismatch(uint8_t tile, const char* command) {
    const TileDescriptor& t = tiles[tile & 7];
    if (state->developerMode() && textureImage.siz != t.siz) {
        addLoadWarning(formatString("RDP::%s called with texture image siz %u and tile descriptor #%u with siz %u. "
                                    "Pixel size mismatch might not work correctly.",
                                    command, textureImage.siz, tile & 7u, t.siz));
    }
}

void RDP::loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileDescriptor& t = tiles[tile & 7];
    // The tile keeps the new coordinates even when the load is rejected below.
    t.uls = uls, t.ult = ult, t.lrs = lrs, t.lrt = lrt;
    if (uls > lrs) return;
    const LoadGeometry g = tileGeometry(t, textureImage, false);
    if (!loadSourceInside(g.start, g.end, "loadTile")) return;
    warnPixelSizeMismatch(tile, "loadTile");
    // While recording, only the framebuffer bookkeeping is done. The bytes reach `tmem` when
    // executeLoadOperation replays the load.
    applyLoadTile(t, textureImage, true);
    appendLoadOperation(LoadOperation::Tile, tile, uls, ult, lrs, lrt);
}

void RDP::loadBlock(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t dxt) {
    TileDescriptor& t = tiles[tile & 7];
    // The line increment travels in `lrt`, where applyLoadBlock picks it up as `dxt`.
    t.uls = uls, t.ult = ult, t.lrs = lrs, t.lrt = dxt;
    if (!(uls <= lrs && lrs < 2048)) return;
    const LoadGeometry g = blockGeometry(t, textureImage);
    if (!loadSourceInside(g.start, g.end, "loadBlock")) return;
    warnPixelSizeMismatch(tile, "loadBlock");
    applyLoadBlock(t, textureImage, true);
    appendLoadOperation(LoadOperation::Block, tile, uls, ult, lrs, dxt);
}

void RDP::loadTLUT(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileDescriptor& t = tiles[tile & 7];
    t.uls = uls, t.ult = ult, t.lrs = lrs, t.lrt = lrt;
    // Reversed coordinates are not turned away here: they give counts of 0 or below, which the
    // clamps and executeRows treat as nothing to load.
    const LoadGeometry g = tileGeometry(t, textureImage, true);
    if (!loadSourceInside(g.start, g.end, "loadTLUT")) return;
    if (state->developerMode() && textureImage.siz != 2) {
        addLoadWarning(formatString("RDP::loadTLUT called with incorrect texture image siz %u. Loading TLUTs that "
                                    "don't use 16-bit formats might not work correctly.",
                                    textureImage.siz));
    }
    if (state->developerMode() && t.siz != 0) {
        addLoadWarning(formatString("RDP::loadTLUT called with incorrect tile descriptor #%u with siz %u. Loading "
                                    "TLUTs that don't use 4-bit formats as their tile size might not work correctly.",
                                    tile & 7u, t.siz));
    }
    applyLoadTLUT(t, textureImage, true);
    appendLoadOperation(LoadOperation::TLUT, tile, uls, ult, lrs, lrt);
}

void RDP::applyLoadBlock(const TileDescriptor& t, const ImageDescriptor& image, bool recordOnly) {
    const LoadGeometry g = blockGeometry(t, image);
    const bool rgba32 = t.isRGBA32();
    // Index of the last word in the area: 256 words in each half for RGBA32, 512 otherwise.
    const uint32_t mask = rgba32 ? 255 : 511;
    if (recordOnly) {
        const uint32_t words = uint32_t(std::clamp<int64_t>(g.tmemWords, 0, mask + 1));
        checkFramebufferOverlap(uint32_t(g.start), uint32_t(g.end));
        // What the load overwrites is forgotten before its own ranges are added; the other way
        // round, the new ranges would be discarded too.
        state->framebufferManager.discardTMEMRange(t.tmem, words, mask);
        trackFramebufferLoad(t.tmem, words, mask, uint32_t(g.start), uint32_t(g.end), 0, 0, rgba32, true);
        return;
    }
    TMEMWriter out{tmem, *state, rgba32};
    uint32_t at = out.base(t), swap = 0, sum = 0;
    const uint32_t dxt = t.lrt;
    int64_t from = g.start;
    for (int64_t w = 0; w < g.units; w++) {
        // `dxt` is the part of a line each word makes up, in units of 1/2048. At 512 the sum
        // reaches 2048 on the fourth word, and the swap flips from the fifth on. At 0 it never
        // flips.
        sum += dxt;
        const uint32_t step = out.word(at, swap, from);
        // An increment above 2048 can pass several lines in one word, so each is counted off.
        // Every line passed also skips the tile's `line` words; with a line of 0 the words stay
        // packed.
        while (sum >= 2048) {
            at += uint32_t(t.line) * 8;
            sum -= 2048;
            swap ^= 4;
        }
        at = (at + step) % out.wrap();
        from += 8;
    }
}

void RDP::applyLoadTile(const TileDescriptor& t, const ImageDescriptor& image, bool recordOnly) {
    const LoadGeometry g = tileGeometry(t, image, false);
    const bool rgba32 = t.isRGBA32();
    const uint32_t mask = rgba32 ? 255 : 511;
    if (recordOnly) {
        const uint32_t words = uint32_t(std::clamp<int64_t>(g.tmemWords, 0, mask + 1));
        // Texels per line: a line of 8 words holds 8 << 2 = 32 texels of 16 bits. RGBA32 gets one
        // more shift because a word of one half holds only half of each texel.
        const uint32_t lineTexels = uint32_t(t.line) << (4 - (t.siz & 3) + (rgba32 ? 1 : 0));
        checkFramebufferOverlap(uint32_t(g.start), uint32_t(g.end));
        state->framebufferManager.discardTMEMRange(t.tmem, words, mask);
        trackFramebufferLoad(t.tmem, words, mask, uint32_t(g.start), uint32_t(g.end), lineTexels,
                             uint32_t(std::max<int64_t>(g.rows, 0)), rgba32, true);
        return;
    }
    TMEMWriter out{tmem, *state, rgba32};
    executeRows(out, t, image, g, false);
}

void RDP::applyLoadTLUT(const TileDescriptor& t, const ImageDescriptor& image, bool recordOnly) {
    const LoadGeometry g = tileGeometry(t, image, true);
    const bool rgba32 = t.isRGBA32();
    const uint32_t mask = rgba32 ? 255 : 511;
    if (recordOnly) {
        const uint32_t words = uint32_t(std::clamp<int64_t>(g.tmemWords, 0, mask + 1));
        checkFramebufferOverlap(uint32_t(g.start), uint32_t(g.end));
        state->framebufferManager.discardTMEMRange(t.tmem, words, mask);
        // Palettes from a framebuffer have their ranges tracked, but the last argument keeps them
        // from being served by a tile copy.
        trackFramebufferLoad(t.tmem, words, mask, uint32_t(g.start), uint32_t(g.end), 0, 0, rgba32, false);
        return;
    }
    TMEMWriter out{tmem, *state, rgba32};
    executeRows(out, t, image, g, true);
}

// Works from the recorded tile and image, not the current ones. Loads must be replayed in the
// order recorded, since later ones overwrite earlier bytes.
void RDP::executeLoadOperation(const LoadOperation& op) {
    switch (op.type) {
    case LoadOperation::Tile: applyLoadTile(op.tile, op.texture, false); break;
    case LoadOperation::Block: applyLoadBlock(op.tile, op.texture, false); break;
    case LoadOperation::TLUT: applyLoadTLUT(op.tile, op.texture, false); break;
    default: break;
    }
}

void RDP::trackFramebufferLoad(uint32_t tmemStart, uint32_t tmemWords, uint32_t mask, uint32_t start, uint32_t end,
                               uint32_t lineTexels, uint32_t rows, bool rgba32, bool tileOrBlock) {
    FramebufferManager& manager = state->framebufferManager;
    Framebuffer* fb = manager.findContaining(start, end);
    if (fb == nullptr || !state->copyWithGPU()) return;
    TileCopyKey key;
    const bool canCopy = tileOrBlock && FramebufferManager::tileCopyKey(*fb, start, end, lineTexels, rows, key);
    // Computed in 64 bits, so an image near the top of the address range does not wrap round to a
    // low end.
    const uint64_t imageEnd = uint64_t(fb->addressStart) + uint64_t(fb->imageRowBytes(fb->width)) * fb->height;
    const bool overlaps = fb->addressStart < end && imageEnd > start;
    manager.addTMEMRanges(fb->addressStart, tmemStart, std::min(tmemWords, 512u), mask, rgba32, overlaps,
                          canCopy ? &tileCopyReferences : nullptr);
    if (!canCopy) return;
    // Copies are shared only within one frame and one state of the framebuffer: once it has been
    // written again, an old copy would show outdated pixels.
    if (fb->tileCopyMapFrame != manager.getFrameIndex() || fb->tileCopyMapTimestamp != fb->writeTimestamp) {
        fb->tileCopyMap.clear();
        fb->tileCopyMapFrame = manager.getFrameIndex();
        fb->tileCopyMapTimestamp = fb->writeTimestamp;
    }
    const uint64_t hash = key.hash();
    uint64_t id;
    // Loads of the same rectangle share one copy. Only the first acquires an id and queues the
    // operation that fills it.
    auto found = fb->tileCopyMap.find(hash);
    if (found != fb->tileCopyMap.end()) {
        id = found->second;
    } else {
        id = manager.acquireTileCopy(key.right - key.left, key.bottom - key.top);
        state->pendingFramebufferOperations.push_back(FramebufferOperation::makeCreateTileCopy(id, key));
        fb->tileCopyMap[hash] = id;
    }
    // Each range added for this load gets the copy's key and id, which link that part of texture
    // memory to the copy.
    for (uint32_t index : tileCopyReferences) {
        manager.tmemRanges[index].key = key;
        manager.tmemRanges[index].tileCopyId = id;
    }
}

// Only answers whether the load could be served by a tile copy. It records no load and writes
// nothing to `tmem`.
bool RDP::loadTileFromFramebuffer(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    if (lrs < uls || !state->copyWithGPU()) return false;
    // A copy, so that the question leaves the real tile's coordinates alone.
    TileDescriptor t = tiles[tile & 7];
    t.uls = uls, t.ult = ult, t.lrs = lrs, t.lrt = lrt;
    const LoadGeometry g = tileGeometry(t, textureImage, false);
    // The casts to unsigned below need addresses that are not negative and in order.
    if (g.start < 0 || g.end < g.start) return false;
    checkFramebufferOverlap(uint32_t(g.start), uint32_t(g.end));
    Framebuffer* fb = state->framebufferManager.findContaining(uint32_t(g.start), uint32_t(g.end));
    if (fb == nullptr) return false;
    TileCopyKey key;
    const uint32_t lineTexels = uint32_t(t.line) << (4 - (t.siz & 3) + (t.isRGBA32() ? 1 : 0));
    return FramebufferManager::tileCopyKey(*fb, uint32_t(g.start), uint32_t(g.end), lineTexels,
                                           uint32_t(std::max<int64_t>(g.rows, 0)), key);
}

// Hashes the image a tile load with these coordinates would read, followed by the extra values,
// and tells whether the texture cache has a texture under it. `hash` is set even when the cache
// does not have it, but is left untouched by the early returns.
bool RDP::hashTextureImage(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t extra0,
                           uint8_t extra1, uint16_t extra2, uint16_t extra3, uint64_t& hash) {
    if (uls > lrs) return false;
    const TileDescriptor& t = tiles[tile & 7];
    const ImageDescriptor& image = textureImage;
    const int64_t start = int64_t(image.address) + int64_t(ult >> 2) * image.rowBytes() +
                          ((int64_t(uls >> 2) << image.siz) >> 1);
    // Full rows up to the last, plus the words read from that one. For 32 by 32 texels of 16 bits
    // with rows of 64 bytes this is 31 * 64 + 8 + 7 * 8 = 2048.
    const int64_t length = (int64_t(lrt >> 2) - (ult >> 2)) * image.rowBytes() + 8 +
                           ((int64_t(lrs >> 2) - (uls >> 2)) >> (4 - (t.siz & 3))) * 8;
    // An image with no rows, or one reaching past console memory, is known
    // to no texture cache.
    if (length <= 0 || !state->rdramRangeValid(uint64_t(start), uint64_t(length))) return false;
    XXH3_state_t* stream = XXH3_createState();
    XXH3_64bits_reset(stream);
    // The pieces are hashed as one run of bytes, so their order and sizes are part of the result:
    // changing either gives other hashes for the same image.
    XXH3_64bits_update(stream, state->rdramPointer(uint32_t(start)), size_t(length));
    XXH3_64bits_update(stream, &extra0, 1);
    XXH3_64bits_update(stream, &extra1, 1);
    XXH3_64bits_update(stream, &extra2, 2);
    XXH3_64bits_update(stream, &extra3, 2);
    hash = XXH3_64bits_digest(stream);
    XXH3_freeState(stream);
    return state->ext.textureCache != nullptr && state->ext.textureCache->hasTexture(hash);
}

} // namespace Prism
