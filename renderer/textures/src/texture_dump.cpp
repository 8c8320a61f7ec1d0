// Texture registration with the cache and the dump files of new textures.
#include "prism/texture_dump.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>

#include "prism/atomic_file.h"
#include "prism/texture_cache.h"
#include "prism/texture_dump_json.h"
#include "texture_hash_stream.h"

namespace Prism {
namespace {

constexpr uint32_t tmemBytes = TMEMHashStream::TMEMBytes;
constexpr uint32_t loadRecordMask = 511; // 512 TMEM words
// Load records are indexed by TMEM word; palettes start at word 256, byte 2048, the upper half of
// texture memory.
constexpr uint32_t paletteRecordBase = 256;

// A range of console memory as the load records describe it, in 32-bit
// arithmetic.
struct ConsoleRange {
    uint32_t start = 0;
    uint32_t length = 0;
};

// Where the texture the drawing tile reads was loaded from: the load
// record at the tile's TMEM word.
ConsoleRange textureRange(const LoadOperation& load, const TileDescriptor& tile, uint16_t width, uint16_t height) {
    const ImageDescriptor& image = load.texture;
    const TileDescriptor& loaded = load.tile;
    // The size code doubles the texel width with each step, starting at 4 bits, and the shift back
    // by one turns it into bytes: 64 texels of code 2 are 64 * 4 / 2 = 128 bytes.
    const uint32_t rowBytes = shiftLeft32(image.width, image.siz) >> 1;
    const uint32_t ulsBytes = shiftLeft32(loaded.uls / 4, image.siz) >> 1;
    ConsoleRange range{image.address, 0};
    uint32_t pitch = rowBytes;
    uint32_t length = 0;
    switch (load.type) {
    case LoadOperation::Block: {
        range.start += uint32_t(loaded.ult) * rowBytes + ulsBytes;
        pitch = std::max(rowBytes, uint32_t(tile.line) * 8);
        const int32_t texels = int32_t(loaded.lrs) - int32_t(loaded.uls);
        // Loads are counted in 64-bit words, with lrs inclusive. For 16-bit texels from 0 to 1023
        // this is (1023 >> 2) * 8 + 8 = 2048 bytes.
        length = uint32_t(texels >> (4 - (loaded.siz & 3))) * 8 + 8;
        break;
    }
    case LoadOperation::Tile:
        range.start += uint32_t(loaded.ult / 4) * rowBytes + ulsBytes;
        // Tile coordinates have two fraction bits and the last row is included: ult 0 and lrt 124
        // make 31 - 0 + 1 = 32 rows.
        length = (uint32_t(loaded.lrt / 4) - uint32_t(loaded.ult / 4) + 1) * rowBytes;
        break;
    default: break;
    }
    // The drawing tile may cover more than the load record describes, so the larger extent is
    // used. A load of another type has length 0 and is measured by the drawn size alone, which is
    // 0 too when height is 0.
    const uint32_t drawnRow = std::max(shiftLeft32(width, tile.siz) >> 1, pitch);
    range.length = std::max(length, drawnRow * uint32_t(height));
    return range;
}

// Where the palette at record P was loaded from.
ConsoleRange paletteRange(const LoadOperation& load) {
    const ImageDescriptor& image = load.texture;
    const TileDescriptor& loaded = load.tile;
    const uint32_t rowBytes = shiftLeft32(image.width, image.siz) >> 1;
    ConsoleRange range;
    // Dividing by 4 drops the fraction bits of the tile coordinates before they become texel and
    // row offsets.
    range.start = image.address + (shiftLeft32(loaded.uls / 4, image.siz) >> 1) + uint32_t(loaded.ult / 4) * rowBytes;
    range.length = (uint32_t(loaded.lrt / 4) - uint32_t(loaded.ult / 4)) * rowBytes +
                   (uint32_t(loaded.lrs / 4) - uint32_t(loaded.uls / 4) + 1) * 8;
    return range;
}

// The bytes of the range that lie in console memory; a range reaching past
// its end is cut there.
std::string_view consoleBytes(const TextureDumpSource& state, ConsoleRange range) {
    // Clamped in 64 bits, where start plus length cannot wrap. With 0x800000 bytes of memory, a
    // range at 0x7FFF00 of length 0x200 is cut to 0x100 bytes; one starting past the end becomes
    // empty, since both ends clamp to the same value.
    const uint64_t start = std::min<uint64_t>(range.start, state.rdramSize);
    const uint64_t end = std::min<uint64_t>(uint64_t(range.start) + range.length, state.rdramSize);
    return {reinterpret_cast<const char*>(state.rdram) + start, size_t(end - start)};
}

nlohmann::json loadJson(const LoadOperation& load) {
    return {{"tile", tileDescriptorToJson(load.tile)},
            {"type", loadOperationTypeText(load.type)},
            {"texture", textureImageToJson(load.texture)}};
}

class DumpFiles {
public:
    DumpFiles(const std::filesystem::path& folder, uint64_t hash) {
        // The longest name is 16 digits, two characters, a 32-bit version of up to 10 digits and
        // the terminator, 29 in all.
        char name[32];
        std::snprintf(name, sizeof name, "%016" PRIx64 ".v%u", hash, TextureDump::HashVersion);
        base = folder / name;
    }

    // Failures are left alone: a dump never stops a frame.
    void write(const char* suffix, std::string_view bytes) const {
        std::filesystem::path path = base;
        // Appends to the file name itself, where the / operator would start a new path component;
        // all files of one texture thus share a stem and sort together.
        path += suffix;
        replaceFileContents(path, bytes, FileSync::Unflushed);
    }
    void writeJson(const char* suffix, const nlohmann::json& json) const { write(suffix, json.dump(4) + "\n"); }

private:
    std::filesystem::path base;
};

} // namespace

uint64_t hashTMEMRange(const uint8_t* tmem, TMEMHashRange range) {
    TMEMHashStream stream(tmem);
    stream.append(range.offset, range.size, 0);
    // Offset and size are hashed after the bytes, so equal bytes at another place in texture
    // memory give a different hash.
    stream.appendLE(range.offset, 2);
    stream.appendLE(range.size, 2);
    return stream.digest();
}

TMEMHashRange paletteHashRange(const TileDescriptor& tile) {
    if (tile.siz == 0) return {uint16_t(2048 + (tile.palette & 15) * 128), 256};
    return {2048, 2048};
}

uint64_t TextureDump::dumpTileTexture(const TextureDumpSource& state, const TileDescriptor& tile,
                                      TextureCacheQuery& cache, uint64_t workloadId, uint16_t width, uint16_t height,
                                      uint32_t tlut) {
    const uint64_t hash = TextureCache::hashTMEM(state.tmem, tile, width, height, tlut, HashVersion);
    // insert reports true for a hash not yet registered, so a texture drawn many times is queued
    // once. The whole texture memory goes along, as the decoder needs the palette as well as the
    // texels.
    if (registeredHashes.insert(hash).second) {
        cache.queueGPUUploadTMEM(hash, workloadId, state.tmem, int32_t(tmemBytes), width, height, tlut, tile, true);
    }
    if (state.dumping()) dumpTexture(hash, state, tile, width, height, tlut);
    return hash;
}

// For textures kept as raw memory: the hash covers a byte range rather than a tile, and the upload
// is queued undecoded, with an empty tile and no palette mode. The real tile and tlut serve the
// dump alone. Width and height are not hashed, so the cache receives those of the first call.
uint64_t TextureDump::dumpWithStreamingHash(const TextureDumpSource& state, const TileDescriptor& tile,
                                            TextureCacheQuery& cache, uint64_t workloadId, TMEMHashRange range,
                                            uint16_t width, uint16_t height, uint32_t tlut) {
    const uint64_t hash = hashTMEMRange(state.tmem, range);
    if (registeredHashes.insert(hash).second) {
        cache.queueGPUUploadTMEM(hash, workloadId, state.tmem, int32_t(tmemBytes), width, height, 0, TileDescriptor{},
                                 false);
    }
    const auto dumpable = [](uint16_t size) { return size >= 1 && size <= 4096; };
    // The size limit applies to the dump files; the texture is registered and its hash returned
    // whatever the size.
    if (state.dumping() && dumpable(width) && dumpable(height)) dumpTexture(hash, state, tile, width, height, tlut);
    return hash;
}

void TextureDump::registerTextureByHash(TextureCacheQuery& cache, uint64_t workloadId, uint16_t width,
                                        uint16_t height, uint64_t hash) {
    if (registeredHashes.insert(hash).second) {
        // Null and zero bytes make the cache create an entry for the hash without texture memory,
        // so the hash can be looked up like any other.
        cache.queueGPUUploadTMEM(hash, workloadId, nullptr, 0, width, height, 0, TileDescriptor{}, false);
    }
}

void TextureDump::forgetHashes(const std::vector<uint64_t>& hashes) {
    // A forgotten hash is queued again the next time it is drawn. dumpedHashes is left alone, so
    // its files are not written a second time.
    for (uint64_t hash : hashes) registeredHashes.erase(hash);
}

void TextureDump::dumpTexture(uint64_t hash, const TextureDumpSource& state, const TileDescriptor& tile,
                              uint16_t width, uint16_t height, uint32_t tlut) {
    // The dumping test comes first, so a texture seen while dumping is off is not marked as dumped
    // and can still be written later.
    if (!state.dumping() || !dumpedHashes.insert(hash).second) return;
    const DumpFiles files(*state.dumpDirectory, hash);
    files.write(".tmem", {reinterpret_cast<const char*>(state.tmem), tmemBytes});

    // The mask keeps the index within the 512 records: word 520 would read record 8.
    const LoadOperation& load = state.tmemLoadOperations[tile.tmem & loadRecordMask];
    const ConsoleRange texture = textureRange(load, tile, width, height);
    // An empty range means that nothing is known about the source in console memory, so neither of
    // the two files is written.
    if (texture.length != 0) {
        files.write(".rice.rdram", consoleBytes(state, texture));
        files.writeJson(".rice.json", loadJson(load));
    }

    // A tlut of 0 means the tile is drawn without a palette, so there is no load to describe.
    if (tlut != 0) {
        // A 4-bit tile's palette p is loaded at word 256 + 16 p.
        const uint32_t record = paletteRecordBase + (tile.siz == 0 ? uint32_t(tile.palette & 15) * 16 : 0);
        // The highest 4-bit palette, 15, gives record 256 + 240 = 496, still within the 512.
        const LoadOperation& palette = state.tmemLoadOperations[record];
        const ConsoleRange range = paletteRange(palette);
        if (range.length != 0) files.write(".rice.palette.rdram", consoleBytes(state, range));
        // Written even when the range is empty, unlike the palette's bytes, so the load record is
        // kept for inspection.
        files.writeJson(".rice.palette.json", loadJson(palette));
    }

    files.writeJson(".tile.json", {{"tile", tileDescriptorToJson(tile)},
                                   {"width", uint32_t(width)},
                                   {"height", uint32_t(height)},
                                   {"tlut", tlutModeText(tlut)}});
}

} // namespace Prism
