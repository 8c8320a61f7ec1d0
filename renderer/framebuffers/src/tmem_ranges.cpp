// The display-list side of tile copies: which texture-memory words came
// from framebuffer memory, the rectangle a load read, whether a texture read
// is served by a tile copy, and handing out tile-copy ids.
#include <algorithm>

#include "prism/framebuffers/framebuffer_manager.h"

namespace Prism {
namespace {

// Both intervals are half-open, so neighbours such as [0, 64) and [64, 128) do not overlap.
bool overlaps(const TMEMRange& range, uint32_t start, uint32_t end) { return range.tmemStart < end && start < range.tmemEnd; }

// Keeps only the words of each range outside [start, end); pieces lose
// their key and keep their copy and drawn flag.
void discardWords(std::vector<TMEMRange>& ranges, uint32_t start, uint32_t end) {
    // Pieces pushed to the back lie outside the cut already, so the loop stops at the original
    // entries. Erasing one of those lowers count to keep the new pieces beyond it.
    size_t count = ranges.size();
    for (size_t i = 0; i < count;) {
        TMEMRange& range = ranges[i];
        if (!overlaps(range, start, end)) {
            i++;
            continue;
        }
        // Wholly covered. The index stays put because the next range moves into this place.
        if (range.tmemStart >= start && range.tmemEnd <= end) {
            ranges.erase(ranges.begin() + long(i));
            count--;
            continue;
        }
        // The key describes the rectangle behind the whole range, which no remaining piece
        // matches. The copy id and drawn flag still serve the overlap tests in checkTextureSource.
        range.key = {};
        TMEMRange tail = range;
        tail.tmemStart = end;
        // Cutting [64, 128) out of [0, 256) leaves [0, 64) in place and appends [128, 256).
        if (range.tmemStart < start) {
            const bool split = range.tmemEnd > end;
            // The end is shortened before push_back, which may reallocate the vector and leave the
            // range reference dangling.
            range.tmemEnd = start;
            if (split) ranges.push_back(tail);
            i++;
        } else if (range.tmemStart > start) {
            // Begins inside the cut and runs past it: [100, 200) cut by [64, 128) becomes [128,
            // 200).
            range.tmemStart = end;
            i++;
        } else {
            // Begins at start and runs past end: the rest moves to the back.
            ranges.erase(ranges.begin() + long(i));
            count--;
            ranges.push_back(tail);
        }
    }
}

} // namespace

// Treats texture memory as a ring of mask + 1 words. With mask 511, start 500 and length 20, it
// discards [500, 512) and then [0, 8).
void FramebufferManager::discardTMEMRange(uint32_t start, uint32_t length, uint32_t mask) {
    start &= mask;
    uint32_t end = start + length;
    if (end > mask + 1) {
        discardWords(tmemRanges, start, mask + 1);
        // Limiting the second part to start keeps a length beyond the whole ring from covering the
        // same words twice.
        end = std::min(end - (mask + 1), start);
        start = 0;
    }
    discardWords(tmemRanges, start, end);
}

// Appends one range, or two placed 256 words apart when bothHalves is set: address 0 with count 64
// gives [0, 64) and [256, 320). Only the key's address is filled in here. The values in added are
// positions in tmemRanges, so a later discard that erases entries makes them stale.
void FramebufferManager::addTMEMRanges(uint32_t address, uint32_t tmemAddress, uint32_t count, uint32_t mask,
                                       bool bothHalves, bool drawnThisWorkload, std::vector<uint32_t>* added) {
    if (added != nullptr) added->clear();
    TMEMRange range;
    range.tmemStart = tmemAddress & mask;
    range.tmemEnd = range.tmemStart + count;
    range.key.address = address;
    range.drawnThisWorkload = drawnThisWorkload;
    for (uint32_t half = 0; half < (bothHalves ? 2u : 1u); half++) {
        if (added != nullptr) added->push_back(uint32_t(tmemRanges.size()));
        tmemRanges.push_back(range);
        range.tmemStart += 256;
        range.tmemEnd += 256;
    }
}

// Clears only the flag; keys and copy ids stay, so the ranges can still match a texture read.
void FramebufferManager::clearTMEMDrawnFlags() {
    for (TMEMRange& range : tmemRanges) range.drawnThisWorkload = false;
}

// Looks for the first keyed range that contains the whole read and checks that its copy can serve
// it. Each rejection returns a result without a copy id, though readsWorkloadFramebuffer may still
// be set.
TextureSource FramebufferManager::checkTextureSource(uint32_t tmemStart, uint32_t tmemEnd, uint32_t lineWidth, uint8_t siz,
                                                     uint8_t fmt, bool tlutEnabled, uint32_t palette) const {
    const bool rgba32 = siz == 3 && fmt == 0;
    TextureSource result;
    const TMEMRange* match = nullptr;
    for (const TMEMRange& range : tmemRanges) {
        // A partial overlap is enough for this flag, while a match needs full containment. Testing
        // it before the match lets the matching range count too.
        if (!result.readsWorkloadFramebuffer && range.drawnThisWorkload && overlaps(range, tmemStart, tmemEnd)) {
            result.readsWorkloadFramebuffer = true;
        }
        if (range.key.isValid() && range.tmemStart <= tmemStart && tmemEnd <= range.tmemEnd) {
            match = &range;
            break;
        }
    }
    if (match == nullptr) {
        if (!tlutEnabled || result.readsWorkloadFramebuffer) return result;
        // The palette may have come from a framebuffer drawn in this workload.
        uint32_t start = 256, end = 512;
        // For this format the second half of the texels, 256 words up, is checked instead of a
        // palette. At size 0 a palette takes 16 words, so palette 3 covers [304, 320); other sizes
        // check all of [256, 512).
        if (rgba32) {
            start = tmemStart + 256;
            end = tmemEnd + 256;
        } else if (siz == 0) {
            start = 256 + 16 * palette;
            end = start + 16;
        }
        for (const TMEMRange& range : tmemRanges) {
            if (range.drawnThisWorkload && overlaps(range, start, end)) {
                result.readsWorkloadFramebuffer = true;
                break;
            }
        }
        return result;
    }

    const TileCopyKey& key = match->key;
    uint32_t width = key.right - key.left;
    uint32_t keyLineWidth = key.lineWidth;
    // Copies of size 1 need reinterpretation whatever the format read. At size 2, format 0 and the
    // depth format stand in for each other without it; otherwise a differing format decides.
    bool reinterpret;
    if (key.siz == 1) reinterpret = true;
    else if (key.siz == 2 && siz == 2 && ((key.fmt == 0 && fmt == Framebuffer::DepthFormat) ||
                                          (key.fmt == Framebuffer::DepthFormat && fmt == 0))) reinterpret = false;
    else reinterpret = key.fmt != fmt;

    // Lines of another pixel size hold the same bytes only when the sizes
    // repack exactly.
    if (keyLineWidth != lineWidth || key.siz != siz) {
        // The read has more, smaller pixels per line. A copy of size 3 with 32 pixels per line
        // serves a size 2 read of 64, since 32 * 2 = 64, and its width doubles too.
        if (keyLineWidth < lineWidth) {
            if (key.siz <= siz) return result;
            const uint32_t b = 1u << (key.siz - siz);
            if (keyLineWidth * b != lineWidth) return result;
            keyLineWidth *= b;
            width *= b;
        } else if (keyLineWidth > lineWidth) {
            // The opposite case: a size 1 copy with 64 pixels per line serves a size 2 read of 32,
            // and its width is halved.
            if (key.siz >= siz) return result;
            const uint32_t b = 1u << (siz - key.siz);
            if (lineWidth * b != keyLineWidth) return result;
            width /= b;
            keyLineWidth /= b;
        } else {
            // Equal line widths at different pixel sizes mean different bytes per line, so the
            // rows would not line up.
            return result;
        }
        reinterpret = true;
    }

    if (rgba32) {
        // Texels of this format are split over both halves, so the same copy must also own the
        // range exactly 256 words higher. A half that was cut since has other bounds and fails.
        const bool upperHalf = std::any_of(tmemRanges.begin(), tmemRanges.end(), [match](const TMEMRange& range) {
            return range.tileCopyId == match->tileCopyId && range.tmemStart == match->tmemStart + 256 &&
                   range.tmemEnd == match->tmemEnd + 256;
        });
        if (!upperHalf) return result;
    }

    // Width and line width are in the reader's pixels by now, while siz and fmt remain those of
    // the copy, as the input of a reinterpretation.
    result.tileCopyId = match->tileCopyId;
    result.width = width;
    result.height = key.bottom - key.top;
    result.lineWidth = keyLineWidth;
    result.siz = key.siz;
    result.fmt = key.fmt;
    result.reinterpret = reinterpret;
    return result;
}

// Turns the bytes [start, end) into a pixel rectangle of the framebuffer. A texelWidth or rowCount
// of zero means the extent is derived from the bytes. The key is written only on success.
bool FramebufferManager::tileCopyKey(const Framebuffer& fb, uint32_t start, uint32_t end, uint32_t texelWidth,
                                     uint32_t rowCount, TileCopyKey& key) {
    const uint32_t rowBytes = fb.imageRowBytes(fb.width);
    const uint32_t bpp = (1u << fb.siz) >> 1;
    // 4-bit pixels have no whole byte, and an empty row no step.
    if (bpp == 0 || rowBytes == 0) return false;
    uint64_t s = start;
    // A load starting before the framebuffer moves forward by whole rows, which keeps its column.
    // With 640 byte rows, a framebuffer at 1000 and a start of 500, one row is added and s becomes
    // 1140.
    if (s < fb.addressStart) s += (fb.addressStart - s + rowBytes - 1) / rowBytes * uint64_t(rowBytes);
    if (s >= fb.addressEnd) return false;
    const uint32_t e = std::min(fb.addressEnd, end);
    if (e <= s) return false;

    const uint32_t o = uint32_t(s) - fb.addressStart, oe = e - fb.addressStart;
    const uint32_t firstRow = o / rowBytes;
    // A partly covered last row counts: 1300 bytes at 640 per row end at row 3.
    const uint32_t endRow = oe / rowBytes + (oe % rowBytes != 0 ? 1 : 0);
    if (o % bpp != 0) return false;
    const uint32_t row = o / rowBytes, rem = o % rowBytes;

    uint32_t left = rem / bpp;
    uint32_t right = left + (texelWidth != 0 ? texelWidth : (rowBytes - rem) / bpp);
    uint32_t bottom;
    if (rowCount != 0) {
        bottom = row + rowCount;
    } else {
        // The subtraction cannot wrap, because e > s was checked and e is at most end.
        const uint32_t n = std::max(uint32_t((end - s) / rowBytes), 1u);
        if (n > 1 && rem != 0) return false; // a load of several rows starts on a row
        bottom = row + n;
    }
    const uint32_t top = std::max(row, firstRow);
    right = std::min(right, fb.width);
    bottom = std::min({bottom, fb.height, endRow});
    if (bottom <= top || right <= left) return false;

    key = {};
    key.address = fb.addressStart;
    key.siz = fb.siz;
    key.fmt = fb.fmt;
    key.left = left;
    key.top = top;
    key.right = right;
    key.bottom = bottom;
    // The requested width is kept even when right was clipped at the framebuffer's edge, because
    // checkTextureSource compares line widths to tell whether rows line up.
    key.lineWidth = texelWidth != 0 ? texelWidth : right - left;
    key.ditherPattern = fb.dominantDitherPattern();
    return true;
}

// Hands out a copy whose rounded size matches, reusing a free one where possible. It sets the
// bookkeeping only and creates no texture.
uint64_t FramebufferManager::acquireTileCopy(uint32_t width, uint32_t height) {
    const uint32_t rw = tileCopyTextureSize(width), rh = tileCopyTextureSize(height);
    TileCopy* chosen = nullptr;
    if (auto free = freeTileCopies.find(uint64_t(rw) << 32 | rh); free != freeTileCopies.end()) {
        std::vector<uint64_t>& ids = free->second;
        while (chosen == nullptr && !ids.empty()) {
            const auto found = tileCopies.find(ids.back());
            ids.pop_back();
            // Listed ids can be out of date, so the copy must still exist, be unused this frame
            // and have the expected size. An id leaves the list whether accepted or not, which
            // prevents handing it out twice.
            if (found != tileCopies.end() && found->second.usedFrame != frameIndex && found->second.nativeWidth == rw &&
                found->second.nativeHeight == rh) {
                chosen = &found->second;
            }
        }
    }
    if (chosen == nullptr) {
        // An id no copy holds (a copy may be put in the map by its id).
        uint64_t id = largestTileCopyId + 1;
        while (tileCopies.count(id) != 0) id++;
        // Remembered so that the next search starts above this id.
        largestTileCopyId = id;
        chosen = &tileCopies[id];
        chosen->id = id;
        chosen->nativeWidth = rw;
        chosen->nativeHeight = rh;
    }
    chosen->width = width;
    chosen->height = height;
    chosen->usedFrame = frameIndex;
    return chosen->id;
}

} // namespace Prism
