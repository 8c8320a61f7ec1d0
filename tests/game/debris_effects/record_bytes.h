#pragma once
// A console record built field by field in big-endian order, for the tests
// that hand the routines descriptors and blocks.
#include <bit>
#include <cstdint>
#include <vector>

#include "game/gfx/matrix.h"

namespace debris_effect_test {

struct Record {
    explicit Record(size_t size) : bytes(size) {}
    Record& u8(uint32_t o, uint8_t v) {
        bytes.at(o) = v;
        return *this;
    }
    Record& u16(uint32_t o, uint16_t v) { return u8(o, v >> 8).u8(o + 1, v & 0xFF); }
    Record& u32(uint32_t o, uint32_t v) { return u16(o, v >> 16).u16(o + 2, v & 0xFFFF); }
    Record& f32(uint32_t o, float v) { return u32(o, std::bit_cast<uint32_t>(v)); }
    Record& v3(uint32_t o, game::Vec3 v) { return f32(o, v.x).f32(o + 4, v.y).f32(o + 8, v.z); }
    std::vector<uint8_t> bytes;
};

} // namespace debris_effect_test
