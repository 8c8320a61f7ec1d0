#pragma once
// Small texture-memory fixtures: tile descriptors and a TMEM image in which
// every range reads differently.
#include <cstdint>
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

} // namespace test
