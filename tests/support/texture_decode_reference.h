/*
 * Decodes one texel from a 4096-byte texture memory, following the constants that describe the
 * texture. The texel's coordinates become a byte offset, bytes are fetched through one lambda that
 * handles row swapping and wrapping, and the size and format then choose how they expand to four
 * 8-bit channels. A palette lookup comes before the format and ignores it. Combinations without a
 * rule give opaque black.
 */
#pragma once
// The texture-decode program's rules written out on the CPU, one texel at a
// time, for checking what the GPU decoded.
#include <array>
#include <cstdint>

#include "shaders/library_constants.h"

namespace test {

using Texel = std::array<uint8_t, 4>;

// One texel as the decoding rules give it, as 8-bit channels.
inline Texel referenceTexel(const uint8_t* tmem, const Prism::TextureDecodeCB& c, uint32_t x, uint32_t y) {
    const Texel black{0, 0, 0, 255};
    // Past this check the switch's default can only mean size 3.
    if (c.siz > 3) return black;
    const bool rgba32 = c.fmt == 0 && c.siz == 3;
    const bool palettized = c.tlut > 0;
    // These modes wrap within 2048 bytes, as the upper half holds the palette or the second half
    // of each 32-bit texel.
    const uint32_t mask = rgba32 || palettized ? 2047 : 4095;
    const uint32_t shift = rgba32 ? 2 : c.siz;
    // The shift counts in half bytes: at size 0, x = 5 lands on byte 2 of its row.
    const uint32_t offset = y * c.stride + ((x << shift) >> 1);
    const auto byteAt = [&](uint32_t o, uint32_t base) -> uint32_t {
        uint32_t address = c.address + o;
        if (y % 2 == 1) {
            // Odd rows have the 4-byte words of each pair swapped, so byte 5 of a row is read from
            // byte 1. A zero stride must not reach the division.
            const uint32_t rowStart = c.stride == 0 ? 0 : (o / c.stride) * c.stride;
            address = c.address + rowStart + (((o - rowStart) / 4) ^ 1) * 4 + (o & 3);
        }
        return tmem[((address & mask) | base) & 4095];
    };
    const uint32_t b0 = byteAt(offset, 0), b1 = byteAt(offset + 1, 0);
    const uint32_t n = x % 2 == 0 ? b0 >> 4 : b0 & 15;
    const auto rgba16 = [](uint32_t v) -> Texel {
        const auto widen = [](uint32_t f) { return uint8_t((f << 3) | (f >> 2)); };
        return {widen((v >> 11) & 31), widen((v >> 6) & 31), widen((v >> 1) & 31), uint8_t(v & 1 ? 255 : 0)};
    };
    const auto all = [](uint32_t v) { return Texel{uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v)}; };

    if (palettized) {
        // Entries lie 8 bytes apart, 16 to a palette: palette 1, index 2 reads from 2048 + 128 +
        // 16 = 2192.
        const uint32_t entry = c.siz == 0 ? 2048 + c.palette * 128 + n * 8 : 2048 + b0 * 8;
        const uint32_t v = (tmem[entry & 4095] << 8) | tmem[(entry + 1) & 4095];
        if (c.tlut == 0x8000) return rgba16(v);
        if (c.tlut == 0xC000) return {uint8_t(v >> 8), uint8_t(v >> 8), uint8_t(v >> 8), uint8_t(v & 255)};
        return black;
    }
    const uint32_t o2 = rgba32 ? offset : offset + 2, base2 = rgba32 ? 2048 : 0;
    const uint32_t b2 = byteAt(o2, base2), b3 = byteAt(o2 + 1, base2);
    switch (c.siz) {
    case 0:
        if (c.fmt == 0 || c.fmt == 4) return all(n * 17);
        if (c.fmt == 3) {
            // Three bits repeat to fill eight: n = 7 gives i = 6, intensity 109, and its low bit
            // makes it opaque.
            const uint32_t i = n & 14, intensity = (i << 4) | (i << 1) | (i >> 2);
            return {uint8_t(intensity), uint8_t(intensity), uint8_t(intensity), uint8_t(n & 1 ? 255 : 0)};
        }
        if (c.fmt == 2) return all(((c.palette << 4) | n) & 255);
        return black;
    case 1:
        if (c.fmt == 0 || c.fmt == 2 || c.fmt == 4) return all(b0);
        if (c.fmt == 3) return {uint8_t((b0 >> 4) * 17), uint8_t((b0 >> 4) * 17), uint8_t((b0 >> 4) * 17), uint8_t((b0 & 15) * 17)};
        return black;
    case 2:
        if (c.fmt == 0) return rgba16((b0 << 8) | b1);
        if (c.fmt == 3) return {uint8_t(b0), uint8_t(b0), uint8_t(b0), uint8_t(b1)};
        if (c.fmt == 2 || c.fmt == 4) return {uint8_t(b0), uint8_t(b1), uint8_t(b0), uint8_t(b1)};
        return black;
    default:
        if (c.fmt == 0) return {uint8_t(b0), uint8_t(b1), uint8_t(b2), uint8_t(b3)};
        if (c.fmt >= 2 && c.fmt <= 4) {
            return x % 2 == 1 ? Texel{uint8_t(b0), uint8_t(b1), uint8_t(b0), uint8_t(b1)}
                              : Texel{uint8_t(b2), uint8_t(b3), uint8_t(b2), uint8_t(b3)};
        }
        return black;
    }
}

} // namespace test
