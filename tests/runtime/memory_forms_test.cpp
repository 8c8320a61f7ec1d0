/*
 * Pins down how the memory macros and the unaligned load and store helpers map console addresses
 * onto host memory. The first tests compare single accesses with fixed values. The UnalignedForms
 * tests plant one byte pattern in both console memory and a big-endian model, then work out from
 * the model what each left or right form must give at every offset.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "support/console_fixture.h"

namespace memory_forms_test {

using MemoryForms = test::ConsoleFixture;

// 0x80000000 sign-extended to 64 bits, the form in which a MIPS register holds that address; the
// offsets in the tests below are added to it.
constexpr gpr ram_base = 0xFFFFFFFF80000000ULL;

// Where each access form lands in the host window, relative to rdram.
TEST_F(MemoryForms, ByteAndHalfwordAddressesAreSwizzled) {
    struct Case {
        int offset;
        int host_offset;
    };
    // Within a word the byte offset is XORed with 3, so console byte 1 lies at host byte 2.
    // Clearing the word first means a store to the wrong place leaves a zero where 0x5A is
    // expected.
    for (Case c : {Case{0, 3}, Case{1, 2}, Case{2, 1}, Case{3, 0}}) {
        std::memset(rdram, 0, 4);
        MEM_B(c.offset, ram_base) = 0x5A;
        EXPECT_EQ(rdram[c.host_offset], 0x5A) << "byte at +" << c.offset;
    }
    // Halfwords swap places within the word, offset XOR 2, while the two bytes of each stay in
    // host order; that is why a plain memcpy reads back 0x1234.
    for (Case c : {Case{0, 2}, Case{2, 0}}) {
        std::memset(rdram, 0, 4);
        MEM_H(c.offset, ram_base) = 0x1234;
        uint16_t host;
        std::memcpy(&host, rdram + c.host_offset, 2);
        EXPECT_EQ(host, 0x1234) << "halfword at +" << c.offset;
    }
}

// The first word has the top bit set in every byte, so a signed form fills the upper bits with
// ones and an unsigned form with zeros. The second word has positive parts, where even the signed
// forms must leave the upper bits zero.
TEST_F(MemoryForms, LoadsExtendBySignednessOfTheForm) {
    write_u32(0x80000100, 0xF1F2F3F4);
    EXPECT_EQ((gpr)MEM_W(0x100, ram_base), 0xFFFFFFFFF1F2F3F4ULL);
    EXPECT_EQ((gpr)MEM_WU(0x100, ram_base), 0x00000000F1F2F3F4ULL);
    EXPECT_EQ((gpr)MEM_H(0x100, ram_base), 0xFFFFFFFFFFFFF1F2ULL);
    EXPECT_EQ((gpr)MEM_HU(0x102, ram_base), 0xF3F4ULL);
    EXPECT_EQ((gpr)MEM_B(0x101, ram_base), 0xFFFFFFFFFFFFFFF2ULL);
    EXPECT_EQ((gpr)MEM_BU(0x103, ram_base), 0xF4ULL);
    write_u32(0x80000104, 0x01027F03);
    EXPECT_EQ((gpr)MEM_W(0x104, ram_base), 0x01027F03ULL);
    EXPECT_EQ((gpr)MEM_H(0x106, ram_base), 0x7F03ULL);
    EXPECT_EQ((gpr)MEM_B(0x106, ram_base), 0x7FULL);
}

// All three stores share the two words from 0x200 on. The halfword keeps 0x5678 of 0x12345678, and
// the byte store right behind it must not disturb that halfword.
TEST_F(MemoryForms, StoresTakeTheLowBits) {
    MEM_W(0x200, ram_base) = (int32_t)0xAABBCCDDEEFF0011ULL;
    MEM_H(0x204, ram_base) = (int16_t)0x12345678;
    MEM_B(0x206, ram_base) = (int8_t)0x9A;
    EXPECT_EQ(read_u32(0x80000200), 0xEEFF0011u);
    EXPECT_EQ(read_u16(0x80000204), 0x5678u);
    EXPECT_EQ(read_u8(0x80000206), 0x9Au);
}

TEST_F(MemoryForms, DoublewordHighHalfSitsAtTheLowerAddress) {
    SD(0x0123456789ABCDEFULL, 0x300, ram_base);
    EXPECT_EQ(read_u32(0x80000300), 0x01234567u);
    EXPECT_EQ(read_u32(0x80000304), 0x89ABCDEFu);
    EXPECT_EQ(LD(0x300, ram_base), 0x0123456789ABCDEFULL);
}

// The offset is signed: 0x80001000 - 4 gives 0x80000FFC, below the base register.
TEST_F(MemoryForms, NegativeOffsetsAndRegisterBases) {
    const gpr base = game::reg_of(0x80001000);
    MEM_W(-4, base) = 0x11223344;
    EXPECT_EQ(read_u32(0x80000FFC), 0x11223344u);
}

// The console's own big-endian view: a plain byte array the forms must agree with.
struct BigEndianModel {
    std::array<uint8_t, 16> bytes{};
    uint64_t read(size_t at, size_t n) const {
        uint64_t v = 0;
        for (size_t i = 0; i < n; i++) v = (v << 8) | bytes[at + i];
        return v;
    }
};

// Keeps a model of 16 bytes beside console memory at base. A test applies the helper to memory and
// the expected change to the model, then compares all 16 bytes, so stray writes within that range
// show up too.
class UnalignedForms : public test::ConsoleFixture {
protected:
    static constexpr game::vaddr base = 0x80000400;
    BigEndianModel model;
    // Resets both sides to the same pattern, 0x10, 0x21, 0x32 and so on. The last value, 0x10F, is
    // cut to 0x0F, so all 16 bytes still differ and a misplaced byte can't go unnoticed.
    void plant() {
        for (size_t i = 0; i < model.bytes.size(); i++) model.bytes[i] = static_cast<uint8_t>(0x10 + i * 0x11);
        game::write_bytes(rdram, base, model.bytes.data(), model.bytes.size());
    }
    void expect_memory_matches_model() {
        for (size_t i = 0; i < model.bytes.size(); i++) {
            EXPECT_EQ(read_u8(base + i), model.bytes[i]) << "byte " << i;
        }
    }
};

TEST_F(UnalignedForms, WordLeftAndRightAtEveryOffset) {
    plant();
    const gpr initial = 0xFFFFFFFFAABBCCDDULL;
    for (unsigned k = 0; k < 4; k++) {
        // lwl: bytes k..3 become the high bytes; the register's low bytes stay.
        uint32_t expect_l = 0;
        // With k=1 the model supplies 0x21, 0x32, 0x43 and the register its lowest byte 0xDD,
        // giving 0x213243DD. The result is then sign-extended from 32 bits.
        for (unsigned i = 0; i < 4; i++) {
            uint8_t b = i < 4 - k ? model.bytes[k + i] : (uint8_t)(initial >> (8 * (3 - i)));
            expect_l = (expect_l << 8) | b;
        }
        EXPECT_EQ(do_lwl(rdram, initial, k, game::reg_of(base)), (gpr)(int64_t)(int32_t)expect_l) << "lwl k=" << k;
        // lwr: bytes 0..k become the low bytes; the register's high bytes stay.
        uint32_t expect_r = 0;
        // With k=1 the register keeps 0xAA, 0xBB and memory supplies 0x10, 0x21, giving
        // 0xAABB1021.
        for (unsigned i = 0; i < 4; i++) {
            uint8_t b = i >= 3 - k ? model.bytes[i - (3 - k)] : (uint8_t)(initial >> (8 * (3 - i)));
            expect_r = (expect_r << 8) | b;
        }
        EXPECT_EQ(do_lwr(rdram, initial, k, game::reg_of(base)), (gpr)(int64_t)(int32_t)expect_r) << "lwr k=" << k;
    }
}

TEST_F(UnalignedForms, WordStoresWriteOnlyTheConsolesBytes) {
    const uint32_t value = 0xA1B2C3D4;
    for (unsigned k = 0; k < 4; k++) {
        plant();
        do_swl(rdram, k, game::reg_of(base), value);
        // The register's high bytes go to k..3: for k=1, bytes 1 to 3 become 0xA1, 0xB2, 0xC3 and
        // byte 0 stays.
        for (unsigned i = k; i < 4; i++) model.bytes[i] = (uint8_t)(value >> (8 * (3 - (i - k))));
        expect_memory_matches_model();

        // Plants again because the left store has changed both sides.
        plant();
        do_swr(rdram, k, game::reg_of(base), value);
        // The register's low bytes go to 0..k: for k=1, bytes 0 and 1 become 0xC3, 0xD4.
        for (unsigned i = 0; i <= k; i++) model.bytes[i] = (uint8_t)(value >> (8 * (k - i)));
        expect_memory_matches_model();
    }
}

TEST_F(UnalignedForms, DoublewordLeftAndRightAtEveryOffset) {
    const uint64_t initial = 0x0102030405060708ULL;
    const uint64_t value = 0xF0E1D2C3B4A59687ULL;
    for (unsigned k = 0; k < 8; k++) {
        plant();
        uint64_t expect_l = 0, expect_r = 0;
        // Same rule as for words, over eight bytes and without sign extension. With k=2, ldr keeps
        // 0x0102030405 from the register and appends 0x10, 0x21, 0x32. Both loads run before the
        // stores, while memory still holds the planted pattern.
        for (unsigned i = 0; i < 8; i++) {
            expect_l = (expect_l << 8) | (i < 8 - k ? model.bytes[k + i] : (uint8_t)(initial >> (8 * (7 - i))));
            expect_r = (expect_r << 8) | (i >= 7 - k ? model.bytes[i - (7 - k)] : (uint8_t)(initial >> (8 * (7 - i))));
        }
        EXPECT_EQ(do_ldl(rdram, initial, k, game::reg_of(base)), expect_l) << "ldl k=" << k;
        EXPECT_EQ(do_ldr(rdram, initial, k, game::reg_of(base)), expect_r) << "ldr k=" << k;

        do_sdl(rdram, k, game::reg_of(base), value);
        for (unsigned i = k; i < 8; i++) model.bytes[i] = (uint8_t)(value >> (8 * (7 - (i - k))));
        expect_memory_matches_model();

        plant();
        do_sdr(rdram, k, game::reg_of(base), value);
        for (unsigned i = 0; i <= k; i++) model.bytes[i] = (uint8_t)(value >> (8 * (k - i)));
        expect_memory_matches_model();
    }
}

TEST_F(UnalignedForms, WorkedExample) {
    write_u32(base, 0x11223344);
    // The upper half is zero here, so the 0xFFFFFFFF in the lwr result at offset 0 comes from
    // sign-extending the merged word, whose top byte is 0xAA.
    const gpr initial = 0xAABBCCDD;
    const gpr b = game::reg_of(base);
    EXPECT_EQ(do_lwl(rdram, initial, 0, b), 0x11223344ULL);
    EXPECT_EQ(do_lwl(rdram, initial, 1, b), 0x223344DDULL);
    EXPECT_EQ(do_lwl(rdram, initial, 3, b), 0x44BBCCDDULL);
    EXPECT_EQ(do_lwr(rdram, initial, 0, b), 0xFFFFFFFFAABBCC11ULL);
    EXPECT_EQ(do_lwr(rdram, initial, 3, b), 0x11223344ULL);
    // The usual pair loads the whole word.
    EXPECT_EQ(do_lwr(rdram, do_lwl(rdram, 0, 0, b), 3, b), 0x11223344ULL);
}

} // namespace memory_forms_test
