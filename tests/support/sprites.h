#pragma once
// Sprite data as the cartridge holds it: sprite headers, the per-size
// texture-load tables, and assets the asset loader answers for as loaded (or
// as unavailable), so sprite and panel drawers run on synthetic images.
#include <array>
#include <cstdint>
#include <vector>

#include "game/kit.h"

namespace test {

// A SpriteHeader: 12 big-endian bytes.
struct SpriteHeader {
    uint32_t image = 0;       // asset id below 0x10000000, else a frame table's address
    uint8_t anim = 0;         // frames in bits 0-6, back and forth in bit 7
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;       // 0 RGBA, 2 colour-indexed, 3 IA, 4 I, 5 RGBA16 + I4
    uint8_t texel_size = 2;   // 0 4-bit, 1 8-bit, 2 16-bit, 3 32-bit

    // Writes the header at `at`; returns `at`.
    game::vaddr write(uint8_t* rdram, game::vaddr at) const;
};

// An RGBA 5551 texel of an 8-bit colour, opaque.
constexpr uint16_t rgba16(const std::array<uint8_t, 3>& c) {
    return static_cast<uint16_t>((c[0] >> 3) << 11 | (c[1] >> 3) << 6 | (c[2] >> 3) << 1 | 1);
}

// A width x height image of 16-bit texels as the cartridge holds them (big
// end first, row by row), texel(x, y) each.
template <typename Texel>
std::vector<uint8_t> texels16(uint32_t width, uint32_t height, Texel texel) {
    std::vector<uint8_t> out;
    out.reserve(2 * width * height);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const uint16_t t = texel(x, y);
            out.push_back(static_cast<uint8_t>(t >> 8));
            out.push_back(static_cast<uint8_t>(t));
        }
    }
    return out;
}

// The per-size load tables with the console graphics library's roles:
// increments 3, 1, 0, 0; shifts 2, 1, 0, 0; line bytes 1, 1, 2, 4 (a 4-bit
// line is counted in half widths); load sizes 16, 16, 16 and 32 bits.
void plant_texture_size_tables(uint8_t* rdram);

// Asset n as already loaded at `at` with its unpacked size; `at` =
// 0x80000000 makes it unavailable.
void plant_loaded_asset(uint8_t* rdram, uint32_t n, game::vaddr at, uint16_t unpacked_size);

} // namespace test
