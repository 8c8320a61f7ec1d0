#pragma once
// Samples of the depth image as the graphics hardware stores them: a 3-bit
// exponent and an 11-bit mantissa over two flag bits, decoded through the
// game's table into a depth comparable with a projected one.
#include "game/kit.h"

namespace game::depth_sample {

inline constexpr vaddr decode_table = 0x80089630;  // 8 x {shift, offset} words, game data
inline constexpr uint16_t cleared = 0xFFFC;        // nothing was drawn there

inline uint32_t decode(uint8_t* rdram, uint16_t z) {
    const vaddr entry = decode_table + 8 * (uint32_t{z} >> 13);
    const uint32_t shift = read_u32(rdram, entry), offset = read_u32(rdram, entry + 4);
    return ((((uint32_t{z} >> 2) & 0x7FF) << (shift & 31)) + offset) >> 3;
}

} // namespace game::depth_sample
