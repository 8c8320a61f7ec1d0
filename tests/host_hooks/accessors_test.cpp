/*
 * Checks the helpers through which host hooks reach the game's registers and memory. The memory
 * tests pair a hook accessor with the fixture's own reads and writes, so both must agree on
 * address and byte order. The register test compares raw 64-bit values instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/hooks/accessors.h"
#include "host/hooks/game_ram.h"
#include "support/console_fixture.h"

namespace {

using HookAccessors = test::ConsoleFixture;

TEST_F(HookAccessors, RegistersTakeWordsSignExtendedAsTheConsoleDoes) {
    fennik::set_reg(ctx.r15, 1200);
    EXPECT_EQ(ctx.r15, 0x4B0u);
    // A word with bit 31 set fills the upper half with ones; 1200 above leaves it zero.
    fennik::set_reg(ctx.r15, static_cast<uint32_t>(-1));
    EXPECT_EQ(ctx.r15, ~0ull);
    fennik::set_reg(ctx.r15, 0x80123456);
    EXPECT_EQ(ctx.r15, 0xFFFFFFFF80123456ull);
    EXPECT_EQ(fennik::reg_word(ctx.r15), 0x80123456u);
}

// A word sits at its plain offset, a halfword's offset is XORed with 2 and a byte's with 3:
// 0xCC354 becomes 0xCC356, 0xCBDD4 becomes 0xCBDD7.
TEST_F(HookAccessors, GameVariablesSitWhereTheByteOrderRulePutsThem) {
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&fennik::guest<uint16_t>(rdram, 0x800CC354)), rdram + 0xCC356);
    EXPECT_EQ(&fennik::guest<uint8_t>(rdram, 0x800CBDD4), rdram + 0xCBDD7);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&fennik::guest<uint32_t>(rdram, 0x800BE628)), rdram + 0xBE628);

    // Written in place, the game reads the same values.
    fennik::guest<uint16_t>(rdram, 0x800CC354) = 0xBEEF;
    fennik::guest<int8_t>(rdram, 0x800CBDD4) = -2;
    EXPECT_EQ(read_u16(0x800CC354), 0xBEEFu);
    EXPECT_EQ(read_u8(0x800CBDD4), 0xFEu);
}

TEST_F(HookAccessors, FloatsAtABaseAndOffset) {
    fennik::write_guest_float(rdram, 0x80200010, -8, 2.5f);
    EXPECT_EQ(read_f32(0x80200008), 2.5f);
    write_f32(0x80200104, -7.25f);
    EXPECT_EQ(fennik::read_guest_float(rdram, 0x80200100, 4), -7.25f);
}

TEST_F(HookAccessors, AViewFloatIsTruncatedTowardZero) {
    const uint32_t records = 0x80210000;
    write_u32(fennik::game_ram::viewports, records);
    const uint32_t view1 = records + fennik::game_ram::viewport_record_size;
    // Values beyond int32_t clamp to its limits and NaN gives 0; a bare C++ cast of these would be
    // undefined.
    const struct {
        float stored;
        int32_t expected;
    } cases[] = {
        {319.9f, 319},
        {-2.7f, -2},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {3.0e10f, std::numeric_limits<int32_t>::max()},
        {-3.0e10f, std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        write_f32(view1 + 0x2C, c.stored);
        EXPECT_EQ(fennik::game_view_int(rdram, 1, 0x2C), c.expected);
    }
}

TEST_F(HookAccessors, CommandsAreWrittenAsTheGameWouldAndTheCursorMoves) {
    uint32_t cursor = 0x80300000;
    // The result is the address of the command's second word, 0x80300004, while the cursor moves a
    // full 8 bytes to 0x80300008.
    EXPECT_EQ(fennik::write_gbi_command(rdram, &cursor, 0xE7000000, 0), 0x80300004u);
    EXPECT_EQ(fennik::write_gbi_command(rdram, &cursor, 0x64000002, 0x04004000), 0x8030000Cu);
    EXPECT_EQ(cursor, 0x80300010u);
    EXPECT_EQ(read_u32(0x80300000), 0xE7000000u);
    EXPECT_EQ(read_u32(0x80300008), 0x64000002u);
    EXPECT_EQ(read_u32(0x8030000C), 0x04004000u);
    // The renderer reads the same bytes the game would have written.
    EXPECT_EQ(rdram[0x300008 + 3], 0x64);
}

} // namespace
