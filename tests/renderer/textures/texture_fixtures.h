#pragma once
// Small texture fixtures: tile descriptors, a TMEM image in which every
// range reads differently, byte patterns and DDS files.
#include <cstdint>
#include <cstring>
#include <vector>

#include "prism/frame/tile_records.h"

namespace test {

inline Prism::TileDescriptor make_tile(uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmemWord,
                                       uint8_t palette = 0) {
    Prism::TileDescriptor tile;
    tile.fmt = fmt;
    tile.siz = siz;
    tile.line = line;
    tile.tmem = tmemWord;
    tile.palette = palette;
    return tile;
}

// 4,096 bytes, no two neighbouring ranges alike.
inline std::vector<uint8_t> patterned_tmem() {
    std::vector<uint8_t> tmem(4096);
    for (uint32_t i = 0; i < tmem.size(); i++) tmem[i] = uint8_t((i * 37) ^ (i >> 8) * 91 ^ (i >> 11));
    return tmem;
}

// A DDS file with the DX10 extension: 2-D, `format` (a DXGI number), and
// the given level bytes after the header.
inline std::vector<uint8_t> dds(uint32_t format, uint32_t width, uint32_t height, uint32_t mips,
                                const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(148, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    put(0, 0x20534444);
    put(4, 124);
    put(12, height);
    put(16, width);
    put(28, mips);
    put(76, 32);
    put(80, 0x4);
    put(84, 0x30315844); // "DX10"
    put(128, format);
    put(132, 3); // 2-D
    put(140, 1);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The levels of a whole mip chain of a width x height image of 4 x 4
// blocks: each level halves the one before (rounding down, never below 1)
// and its data is the whole blocks that cover it.
struct BlockLevel {
    uint32_t width, height, columns, rows;
};
inline std::vector<BlockLevel> blockLevels(uint32_t width, uint32_t height) {
    std::vector<BlockLevel> levels;
    while (true) {
        levels.push_back({width, height, (width + 3) / 4, (height + 3) / 4});
        if (width == 1 && height == 1) return levels;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

inline std::vector<uint8_t> pattern(size_t count, int seed) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; i++) bytes[i] = uint8_t(i * 37 + seed);
    return bytes;
}

} // namespace test
