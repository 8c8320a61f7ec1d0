#pragma once
// The fields of a descriptor or template a routine builds on its stack and
// hands to a neighbour: the bytes are copied while the neighbour's fake runs
// (the frame is gone after the call) and checked field by field against a
// table, so a failure names the offset that differs.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/kit.h"

namespace test {

// A copy of n bytes of console memory.
inline std::vector<uint8_t> bytes_at(uint8_t* rdram, game::vaddr at, uint32_t n) {
    std::vector<uint8_t> b(n);
    game::read_bytes(rdram, at, b.data(), n);
    return b;
}

struct DescriptorField {
    enum Kind { u8, s8, s16, u16, s32, u32, f32 };
    uint32_t at;
    Kind kind;
    double value;  // the field's value, a float's as a float
};

// Every field of the table read big-endian from `bytes`.
inline void expect_fields(const std::vector<uint8_t>& bytes, const std::vector<DescriptorField>& fields) {
    for (const DescriptorField& f : fields) {
        const uint32_t width = f.kind == DescriptorField::u8 || f.kind == DescriptorField::s8     ? 1
                               : f.kind == DescriptorField::s16 || f.kind == DescriptorField::u16 ? 2
                                                                                                   : 4;
        ASSERT_LE(f.at + width, bytes.size()) << "field +0x" << std::hex << f.at << " lies past the copy";
        uint32_t word = 0;
        for (uint32_t i = 0; i < width; i++) word = word << 8 | bytes[f.at + i];
        double got = 0;
        switch (f.kind) {
        case DescriptorField::u8: got = word; break;
        case DescriptorField::s8: got = static_cast<int8_t>(word); break;
        case DescriptorField::s16: got = static_cast<int16_t>(word); break;
        case DescriptorField::u16: got = word; break;
        case DescriptorField::s32: got = static_cast<int32_t>(word); break;
        case DescriptorField::u32: got = word; break;
        case DescriptorField::f32: got = std::bit_cast<float>(word); break;
        }
        EXPECT_EQ(got, f.value) << "field +0x" << std::hex << f.at;
    }
}

} // namespace test
