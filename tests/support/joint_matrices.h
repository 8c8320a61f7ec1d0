#pragma once
// Joint matrices of a character in either of the game's layouts: 16 floats
// row by row, or the console's 16.16 fixed point (16 signed integer halves,
// then 16 unsigned fraction halves). A row-vector matrix keeps its
// translation in row 3.
#include <array>
#include <cmath>

#include "game/kit.h"

namespace test {

using Matrix = std::array<float, 16>;

inline Matrix translation_matrix(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

inline void write_float_matrix(uint8_t* rdram, game::vaddr at, const Matrix& m) {
    for (uint32_t i = 0; i < 16; i++) game::write_f32(rdram, at + 4 * i, m[i]);
}

// Each element rounded to the nearest 1/65536.
inline void write_fixed_matrix(uint8_t* rdram, game::vaddr at, const Matrix& m) {
    for (uint32_t i = 0; i < 16; i++) {
        const auto v = static_cast<int32_t>(std::lround(static_cast<double>(m[i]) * 65536.0));
        game::write_u16(rdram, at + 2 * i, static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16));
        game::write_u16(rdram, at + 32 + 2 * i, static_cast<uint16_t>(v));
    }
}

inline void write_joint_matrix(uint8_t* rdram, game::vaddr at, const Matrix& m, bool fixed) {
    if (fixed) write_fixed_matrix(rdram, at, m);
    else write_float_matrix(rdram, at, m);
}

} // namespace test
