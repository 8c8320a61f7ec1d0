// The texture-memory hash in its six versions and the replacement-path key.
// Pack databases hold values of the TMEM hash, so every byte this file feeds
// to XXH3 is part of a file format: reorder nothing.
#include <algorithm>

#include "prism/texture_cache.h"
#include "texture_hash_stream.h"

namespace Prism {
namespace {

constexpr uint32_t halfTMEMBytes = 2048;

// One call's state: the stream, and which palette entries the texels use
// (version 5 hashes only those).
struct TMEMHashContext {
    TMEMHashStream stream;
    bool tracksPalette = false;
    bool fourBit = false;
    uint64_t paletteUsage[4] = {};

    explicit TMEMHashContext(const uint8_t* tmem) : stream(tmem) {}

    void recordUsage(const uint8_t* bytes, size_t count) {
        if (fourBit) {
            uint64_t used = 0;
            for (size_t i = 0; i < count; i++) used |= (uint64_t(1) << (bytes[i] & 15)) | (uint64_t(1) << (bytes[i] >> 4));
            paletteUsage[0] |= used;
        } else {
            for (size_t i = 0; i < count; i++) paletteUsage[bytes[i] >> 6] |= uint64_t(1) << (bytes[i] & 63);
        }
    }

    // Texel bytes [a, b) with every address OR-ed with `offset`.
    void feed(uint32_t a, uint32_t b, uint32_t offset) {
        if (b <= a) return;
        if (tracksPalette) {
            stream.forEachChunk(a, b - a, offset, [this](const uint8_t* bytes, size_t count) {
                stream.appendBytes(bytes, count);
                recordUsage(bytes, count);
            });
        } else {
            stream.append(a, b - a, offset);
        }
    }

    // One row of `n` bytes from `s`: a row crossing the end of the active
    // area continues at 0; from version 4 on, an odd row's bytes after its
    // last whole 8-byte group are read where the console's word swap puts them.
    void feedRow(uint32_t s, uint32_t n, uint32_t offset, bool odd, uint32_t tmemSize, uint32_t version) {
        if (s + n > tmemSize) {
            feed(s, tmemSize, offset);
            n = std::min(s, s + n - tmemSize);
            s = 0;
        }
        if (!odd || version < 4) {
            feed(s, s + n, offset);
            return;
        }
        if (n >= 8) {
            const uint32_t whole = n & ~7u;
            feed(s, s + whole, offset);
            s += whole;
            n -= whole;
        }
        if (n > 4) {
            feed(s, s + n - 4, offset);
            feed(s + 4, s + 8, offset);
        } else if (n > 0) {
            feed(s + 4, s + 4 + n, offset);
        }
    }
};

} // namespace

uint64_t TextureCache::hashTMEM(const uint8_t* tmem, const TileDescriptor& tile, uint16_t width, uint16_t height,
                                uint32_t tlut, uint32_t version) {
    const bool rgba32 = tile.isRGBA32();
    const bool usesPalette = tlut != 0;
    const bool halfTMEM = rgba32 || (version >= 3 && usesPalette);
    const uint32_t tmemSize = halfTMEM ? halfTMEMBytes : TMEMHashStream::TMEMBytes;
    const uint32_t tmemMask = tmemSize - 1;
    const uint32_t sizeShift = rgba32 ? 2 : tile.siz;
    const uint32_t rowBytes = std::max(shiftLeft32(width, sizeShift) >> 1, 1u);
    const uint32_t stride = uint32_t(tile.line) * 8;
    const uint32_t tmemStart = (uint32_t(tile.tmem) * 8) & tmemMask;
    const uint32_t totalBytes = (uint32_t(height) - 1) * stride + rowBytes;

    TMEMHashContext context(tmem);
    context.tracksPalette = version >= 5 && usesPalette;
    context.fourBit = tile.siz == 0;

    const uint32_t passes = rgba32 ? 2 : 1; // the second reads the upper half
    if (version >= 2 && stride > rowBytes) {
        for (uint32_t pass = 0; pass < passes; pass++) {
            for (uint32_t r = 0; r < height; r++) {
                context.feedRow((tmemStart + r * stride) & tmemMask, rowBytes, pass * tmemSize, (r & 1) != 0,
                                tmemSize, version);
            }
        }
    } else {
        // Compared in 64 bits: a sum past 2^32 wraps like any other block
        // instead of naming a range of gigabytes.
        const bool wraps = uint64_t(tmemStart) + totalBytes > tmemSize;
        const uint32_t wrapped = wraps ? std::min(tmemStart, totalBytes - (tmemSize - tmemStart)) : 0;
        for (uint32_t pass = 0; pass < passes; pass++) {
            const uint32_t offset = pass * tmemSize;
            if (wraps) {
                context.feed(tmemStart, tmemSize, offset);
                context.feed(0, wrapped, offset);
            } else {
                context.feed(tmemStart, tmemStart + totalBytes, offset);
            }
        }
    }

    if (usesPalette) {
        // Sixteen palettes of 16 entries: numbers above 15 name none of them.
        const uint32_t paletteBase = halfTMEMBytes + (tile.siz == 0 ? uint32_t(tile.palette & 15) * 128 : 0);
        TMEMHashStream& stream = context.stream;
        if (version < 5) {
            stream.append(paletteBase, tile.siz == 0 ? 128 : halfTMEMBytes, 0);
        } else if (tile.siz == 0 && context.paletteUsage[0] == 0xFFFF) {
            stream.append(paletteBase, 128, 0);
        } else {
            const uint32_t groups = tile.siz == 0 ? 1 : 4;
            for (uint32_t g = 0; g < groups; g++) {
                const uint64_t used = context.paletteUsage[g];
                if (used == ~uint64_t(0)) {
                    stream.append(paletteBase + 512 * g, 512, 0);
                    continue;
                }
                for (uint64_t bits = used; bits != 0; bits &= bits - 1) {
                    stream.append(paletteBase + 8 * (64 * g + uint32_t(__builtin_ctzll(bits))), 8, 0);
                }
            }
        }
    }

    TMEMHashStream& stream = context.stream;
    stream.appendLE(width, 2);
    stream.appendLE(height, 2);
    stream.appendLE(tlut, 4);
    stream.appendLE(tile.line, 2);
    stream.appendLE(tile.siz, 1);
    stream.appendLE(tile.fmt, 1);
    return stream.digest();
}

uint64_t TextureCache::hashReplacementPath(uint32_t sourceIndex, std::string_view relativePath) {
    TMEMHashStream stream(nullptr);
    stream.appendLE(sourceIndex, 4);
    stream.appendBytes(reinterpret_cast<const uint8_t*>(relativePath.data()), relativePath.size());
    return stream.digest();
}

} // namespace Prism
