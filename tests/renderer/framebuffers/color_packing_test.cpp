// Float colours to and from the console's packed colours, and its
// compressed depth samples.
#include <gtest/gtest.h>

#include <cmath>

#include "prism/framebuffers/color_packing.h"

namespace {

using namespace Prism;

// Only exact halves go toward zero; anything past a half goes to the nearer integer, as
// 0.50000006f, the next float above 0.5, shows by giving 1. The comparison treats -0 and 0 as
// equal, so the sign of a zero result is not checked.
TEST(ColorPacking, NearestIntegerSendsHalvesTowardZero) {
    const struct {
        float in, out;
    } rows[] = {
        {0.5f, 0.0f},     {1.5f, 1.0f},       {127.5f, 127.0f}, {-0.5f, 0.0f},      {-1.5f, -1.0f},
        {0.50000006f, 1}, {127.50001f, 128.0f}, {2.49f, 2.0f},   {-2.51f, -3.0f},    {254.9f, 255.0f},
        {0.0f, 0.0f},     {3.0f, 3.0f},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(nearestInteger(splat(row.in)).x, row.out) << row.in;
    }
    const float4 lanes = nearestInteger({0.5f, 1.5f, 2.5f, 3.75f});
    EXPECT_EQ(lanes, (float4{0, 1, 2, 4}));
}

// Each channel is clamped to 0..1, scaled by 255 and rounded, with red in the top byte and alpha
// in the lowest. For example 0.6 * 255 = 153 = 0x99, and 2 and -1 end as 0xFF and 0x00.
TEST(ColorPacking, PackRGBA8ClampsAndRounds) {
    const struct {
        float4 color;
        uint32_t packed;
    } rows[] = {
        {{1, 0, 1, 0.5f}, 0xFF00FF7F}, // 127.5 goes to 127
        {{2, -1, 0.6f, 0}, 0xFF009900},
        {{1, 1, 1, 1}, 0xFFFFFFFF},
        {{0, 0, 0, 0}, 0x00000000},
        {{0.2f, 0.4f, 0.8f, 1}, 0x3366CCFF},
        {{std::nanf(""), 0, 0, 1}, 0xFF0000FF}, // a NaN channel clamps to the top
    };
    for (const auto& row : rows) EXPECT_EQ(packColorRGBA8(row.color), row.packed) << std::hex << row.packed;
}

// A channel is rounded to 8 bits first and then loses its low three bits, so the order of the two
// steps decides the result near a step. Alpha sets its bit for any nonzero rounded value, unlike
// rgba16OfColor, which takes bit 2 of the coverage.
TEST(ColorPacking, RGBA5551KeepsTheTopFiveBitsAndAnyAlpha) {
    const struct {
        float4 color;
        uint16_t packed;
    } rows[] = {
        {{1, 1, 1, 1}, 0xFFFF},        {{1, 0, 0, 0}, 0xF800},      {{0, 1, 0, 0}, 0x07C0},
        {{0, 0, 1, 0}, 0x003E},        {{0, 0, 0, 0.002f}, 0x0001}, // 0.51 rounds to 1: the bit is set
        {{0, 0, 0, 0.001f}, 0x0000},   // 0.255 rounds to 0
        {{0.027f, 0, 0, 0}, 0x0000},   // 6.9 rounds to 7, below one step of 8
        {{0.03f, 0, 0, 0}, 0x0800},    // 7.65 rounds to 8, one step
    };
    for (const auto& row : rows) EXPECT_EQ(packColorRGBA5551(row.color), row.packed) << std::hex << row.packed;
}

TEST(ColorPacking, UnpackWidensEachChannel) {
    EXPECT_EQ(unpackRGBA5551(0xFFFF), (float4{1, 1, 1, 1}));
    EXPECT_EQ(unpackRGBA5551(0xF800), (float4{1, 0, 0, 0}));
    // 0x0843 holds 1 in each colour field and a set alpha bit. Widening copies the field's top
    // bits into the low three: 16 becomes 16 << 3 | 16 >> 2 = 132, and 31 reaches the full 255.
    EXPECT_EQ(unpackRGBA5551(0x0843), (float4{8.0f / 255, 8.0f / 255, 8.0f / 255, 1})); // 1 -> 0b00001000
    EXPECT_EQ(unpackRGBA5551(0x8000).x, 132.0f / 255); // 16 -> 0b10000100
    EXPECT_EQ(unpackRGBA8(0xFF00FF7F), (float4{1, 0, 1, 127.0f / 255}));
    EXPECT_EQ(unpackRGBA8(0x12345678), (float4{0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 0x78 / 255.0f}));
    for (uint32_t c : {0x00000000u, 0xFFFFFFFFu, 0x80402010u, 0x3366CCFFu}) EXPECT_EQ(packColorRGBA8(unpackRGBA8(c)), c);
    // The counter is 32 bits wide because a 16-bit one could never reach 0x10000. The step samples
    // 63 words, with the alpha bit alternating.
    for (uint32_t c = 0; c < 0x10000; c += 0x0421) EXPECT_EQ(packColorRGBA5551(unpackRGBA5551(uint16_t(c))), c);
}

// The top three bits are the exponent e and bits 2 to 12 the mantissa. The value is the mantissa
// shifted left by 6 - min(6, e), plus 0x40000 - (0x40000 >> e). For 0xA004, e is 5 and the
// mantissa 1: 0x3E000 + (1 << 1).
TEST(ColorPacking, DepthSamplesDecodeByExponent) {
    const struct {
        uint16_t sample;
        uint32_t value; // 18-bit depth
    } rows[] = {
        {0x0000, 0},
        {0x0004, 1 << 6},              // exponent 0: mantissa << 6
        {0x2000, 0x20000},             // exponent 1
        {0x2004, 0x20000 + (1 << 5)},
        {0x4000, 0x30000},             // exponent 2
        {0x6000, 0x38000},             // exponent 3
        {0x8000, 0x3C000},             // exponent 4
        {0xA000, 0x3E000},             // exponent 5
        {0xA004, 0x3E000 + 2},
        {0xC000, 0x3F000},             // exponent 6: no shift
        {0xC004, 0x3F001},
        {0xE000, 0x3F800},             // exponent 7
        {0xFFFC, 0x3FFFF},
        {0xFFFF, 0x3FFFF},             // the two low bits are not depth
    };
    for (const auto& row : rows) {
        // Exact equality works here because 18-bit integers fit a float without loss, which leaves
        // a single rounded division on both sides.
        EXPECT_EQ(decodeN64Depth(row.sample), float(row.value) / 262143.0f) << std::hex << row.sample;
    }
    EXPECT_EQ(decodeN64Depth(0xFFFF), 1.0f);
}

} // namespace
