/*
 * Checks the DMEM accessors and the two DMA directions byte by byte. DMEM is kept as host-order
 * words but addressed as big-endian bytes, and addresses wrap at 4 KiB. The tests therefore write
 * through one access width and read back through another, then run each DMA case both ways with
 * the same addresses and length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/rsp/dmem.h"
#include "support/console_fixture.h"

namespace dmem_test {

using game::dmem_byte;

TEST(Dmem, AlignedWordsAreHostIntegers) {
    game::dmem_store_u32(0x120, 0, 0x11223344);
    uint32_t host;
    // Reads the raw storage: on a little-endian host the byte at DMEM 0x120 is really at index
    // 0x123.
    std::memcpy(&host, &rsp_dmem[0x120], 4);
    EXPECT_EQ(host, 0x11223344u);
    EXPECT_EQ(dmem_byte(0x120), 0x11);
    EXPECT_EQ(dmem_byte(0x123), 0x44);
}

TEST(Dmem, AccessesWrapAndNeedNoAlignment) {
    for (uint32_t a : {0xFFEu, 0xFFFu, 0x000u, 0x001u}) {
        // Gives 0xAE, 0xAF, 0xA0 and 0xA1 in address order, so the word at 0xFFE runs over the end
        // into 0x000 and 0x001.
        dmem_byte(a) = (uint8_t)(0xA0 + (a & 0xF));
    }
    EXPECT_EQ(game::dmem_load_u32(0xFFE, 0), 0xAEAFA0A1u);
    EXPECT_EQ(game::dmem_load_u32(0x1FFC, 0x2), 0xAEAFA0A1u) << "offset + base, masked";
    EXPECT_EQ(game::dmem_load_s16(0xFFF, 0), (int32_t)(int16_t)0xAFA0);

    game::dmem_store_u32(0xFFD, 0, 0x01020304);
    EXPECT_EQ(dmem_byte(0xFFD), 0x01);
    EXPECT_EQ(dmem_byte(0x000), 0x04);
    // 0x3 + 0xFFC is 0xFFF, so the halfword is split between the last byte and the first.
    game::dmem_store_u16(0x3, 0xFFC, 0x8001);
    EXPECT_EQ(dmem_byte(0xFFF), 0x80);
    EXPECT_EQ(dmem_byte(0x000), 0x01);
    EXPECT_EQ(game::dmem_load_s16(0xFFF, 0), -32767);
}

// Every address, with offset + base past 4 KiB: halfwords and words are
// their big-endian bytes, whichever way the access takes them.
TEST(Dmem, HalfwordsAndWordsAtEveryAddressAreTheirBytes) {
    for (uint32_t a = 0; a < 4096; a++) {
        // A multiple of 4 KiB, from 0 to 0x3000, which must drop out of the address: a = 2 gives
        // 0x13C6 & 0x3000 = 0x1000.
        const uint32_t base = (a * 0x9E3) & 0x3000;
        // The top bit is always set, so the signed load has to extend the sign at every address.
        const uint16_t half = (uint16_t)(0x8000 | a * 7);
        game::dmem_store_u16(a, base, half);
        ASSERT_EQ(dmem_byte(a), half >> 8) << "halfword at " << a;
        ASSERT_EQ(dmem_byte(a + 1), half & 0xFF) << "halfword at " << a;
        ASSERT_EQ(game::dmem_load_s16(a, base), (int16_t)half) << "halfword at " << a;
        // Offset and base are swapped here, as only their sum may matter.
        ASSERT_EQ(game::dmem_load_u16(base, a), half) << "halfword at " << a;

        const uint32_t word = 0x80000001u ^ a * 0x01010101u;
        game::dmem_store_u32(base, a, word);
        for (uint32_t i = 0; i < 4; i++) {
            ASSERT_EQ(dmem_byte(a + i), (word >> (24 - 8 * i)) & 0xFF) << "word at " << a << " byte " << i;
        }
        ASSERT_EQ(game::dmem_load_u32(a, base), word) << "word at " << a;
    }
}

class Dma : public test::ConsoleFixture {};

struct DmaCase {
    const char* name;
    uint32_t mem, dram, length_minus_1;
    uint32_t from;   // physical address the bytes really come from or go to
    uint32_t copied; // bytes moved
};

// Console memory holds byte i at physical i (low byte); DMEM starts cleared.
TEST_F(Dma, LengthAndAddressRules) {
    // The length is one less than the byte count, so 0xFFFFFFFF wraps to 0 bytes. Rounding the
    // console address down doesn't lengthen the copy: 0x1005 with 15 still moves 16 bytes, from
    // 0x1000.
    const DmaCase cases[] = {
        {"length value 0xFFFFFFFF copies nothing", 0x100, 0x1000, 0xFFFFFFFF, 0x1000, 0},
        {"length value 0 copies one byte", 0x100, 0x1000, 0, 0x1000, 1},
        {"console address forced to a multiple of 8", 0x100, 0x1005, 15, 0x1000, 16},
        {"console address kept to 24 bits", 0x100, 0x05001008, 7, 0x1008, 8},
        {"unaligned DMEM side", 0x103, 0x1010, 12, 0x1010, 13},
        {"aligned DMEM side with a tail", 0x104, 0x1010, 12, 0x1010, 13},
        {"DMEM wraps", 0xFFA, 0x1020, 11, 0x1020, 12},
        {"aligned DMEM side wraps in whole words", 0xFF8, 0x1020, 17, 0x1020, 18},
    };
    for (const DmaCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t i = 0; i < 64; i++) {
            write_u8(0x80000000 + c.from + i, (uint8_t)(0x40 + i));
        }
        std::memset(rsp_dmem, 0, sizeof rsp_dmem);
        game::rsp_dma_rdram_to_dmem(rdram, c.mem, c.dram, c.length_minus_1);
        for (uint32_t i = 0; i < 4096; i++) {
            // The distance from the start of the copy, modulo 4 KiB. With mem 0xFFA, DMEM 0x003 is
            // index 9 and should hold 0x49.
            const uint32_t index = (i - c.mem) & 0xFFF;
            const uint8_t want = index < c.copied ? (uint8_t)(0x40 + index) : 0;
            ASSERT_EQ(dmem_byte(i), want) << "DMEM " << std::hex << i;
        }

        for (uint32_t i = 0; i < 4096; i++) {
            // Numbers DMEM from c.mem onwards, so console byte i should receive 0x90 + i even when
            // the copy wraps.
            dmem_byte(i) = (uint8_t)(0x90 + ((i - c.mem) & 0xFFF));
        }
        for (uint32_t i = 0; i < 64; i++) {
            // Clears the source pattern, so the bytes found afterwards can only come from the copy
            // back.
            write_u8(0x80000000 + c.from + i, 0);
        }
        game::rsp_dma_dmem_to_rdram(rdram, c.mem, c.dram, c.length_minus_1);
        for (uint32_t i = 0; i < 64; i++) {
            const uint8_t want = i < c.copied ? (uint8_t)(0x90 + i) : 0;
            ASSERT_EQ(read_u8(0x80000000 + c.from + i), want) << "console byte " << i;
        }
    }
}

} // namespace dmem_test
