/*
 * Runs the audio commands that move, clear or store data, one or two to a list, and compares the
 * bytes they leave in DMEM or console memory with expected values. prepare overwrites DMEM below
 * 0xF80 with the data image, so a test places its DMEM input between prepare and dispatch. Buffer
 * offsets in the load, save, clear and move commands count from DMEM 0x500.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "audio_task.h"
#include "game/rsp/dmem.h"

namespace buffer_commands_test {

using test::command;

using test::op_clear_buffer, test::op_load_buffer, test::op_save_buffer, test::op_set_address, test::op_set_volume,
    test::op_move_buffer, test::op_load_codebook, test::op_interleave, test::op_set_loop;

class BufferCommands : public test::AudioTask {
protected:
    // Console bytes at `at`: 0x40, 0x41, ...
    void fill_console(uint32_t at, uint32_t count) {
        for (uint32_t i = 0; i < count; i++) write_u8(kseg0(at + i), (uint8_t)(0x40 + i));
    }
};

TEST_F(BufferCommands, LoadBufferSizes) {
    struct Case {
        uint32_t size, offset, source;
        uint32_t from; // the console address really read
    };
    // The size is exact to the byte, while the console address is rounded down to a multiple of 8
    // and loses its top byte: scratch_at + 5 reads from scratch_at. In the last case 0x500 + 0xFF8
    // is 0x14F8, which wraps to DMEM 0x4F8.
    const Case cases[] = {{0, 0x20, scratch_at, scratch_at},
                          {1, 0x20, scratch_at, scratch_at},
                          {24, 0x21, scratch_at + 5, scratch_at},
                          {16, 0xFF8, 0xFF000000 | scratch_at, scratch_at}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        fill_console(c.from, 32);
        for (uint32_t i = 0; i < 4096; i++) game::dmem_byte(i) = 0;
        prepare({command(op_load_buffer, c.size << 12 | c.offset, c.source)});
        const uint32_t at = (0x500 + c.offset) & 0xFFF;
        // Has to follow prepare, which leaves the data pattern here. With zeros in place, a load
        // that writes past its size shows up.
        for (uint32_t i = 0; i < 32; i++) game::dmem_byte(at + i) = 0;
        ASSERT_EQ(dispatch(), game::exit_break);
        for (uint32_t i = 0; i < 32; i++) {
            EXPECT_EQ(game::dmem_byte(at + i), i < c.size ? 0x40 + i : 0) << "byte " << i;
        }
    }
}

TEST_F(BufferCommands, SaveBufferSizesAndAlignment) {
    struct Case {
        uint32_t size, destination;
        uint32_t to; // the console address really written
    };
    const Case cases[] = {{0, scratch_at, scratch_at}, {1, scratch_at, scratch_at}, {20, scratch_at + 3, scratch_at}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> zero(32);
        // Zeros from the console address really written, so both a missing byte and one saved past
        // the size are seen.
        game::write_bytes(rdram, kseg0(c.to), zero.data(), zero.size());
        prepare({command(op_save_buffer, c.size << 12 | 0x40, c.destination)});
        // DMEM 0x540 is the buffer base 0x500 plus the command's offset 0x40.
        for (uint32_t i = 0; i < 32; i++) game::dmem_byte(0x540 + i) = (uint8_t)(0x80 + i);
        ASSERT_EQ(dispatch(), game::exit_break);
        for (uint32_t i = 0; i < 32; i++) {
            EXPECT_EQ(read_u8(kseg0(c.to + i)), i < c.size ? 0x80 + i : 0) << "byte " << i;
        }
    }
}

TEST_F(BufferCommands, ClearBufferRoundsUpToWholeBlocks) {
    struct Case {
        uint32_t count, cleared;
    };
    // The count rounds up to a multiple of 16, so 17 clears 32 bytes, and a count of 0 still
    // clears one block.
    for (const Case& c : {Case{0, 16}, Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{0x40, 0x40}}) {
        SCOPED_TRACE(c.count);
        game::dmem_byte(0x600) = 0; // the data pattern has zero bytes; make the expectation exact
        prepare({command(op_clear_buffer, 0x100, c.count)});
        std::vector<uint32_t> want;
        for (uint32_t a = 0x600; a < 0x600 + c.cleared; a++) {
            if (game::dmem_byte(a) != 0) want.push_back(a);
        }
        std::array<uint8_t, 4096> before;
        // This copies DMEM as the host stores it, in host-order words. On a little-endian host the
        // byte at DMEM address a is therefore at index a ^ 3, for example 0x600 at 0x603.
        std::memcpy(before.data(), rsp_dmem, 4096);
        ASSERT_EQ(dispatch(), game::exit_break);
        // The range takes in 16 bytes on either side of the cleared area, which must keep their
        // old values.
        for (uint32_t a = 0x5F0; a < 0x600 + c.cleared + 16; a++) {
            const bool inside = a >= 0x600 && a < 0x600 + c.cleared;
            EXPECT_EQ(game::dmem_byte(a), inside ? 0 : before[a ^ 3]) << std::hex << a;
        }
    }
}

TEST_F(BufferCommands, MoveBufferCopiesAscendingBlocks) {
    // The source is DMEM 0x600 and the destination 0x608, so the 32 bytes overlap. The first block
    // puts 0 to 15 at 0x608 to 0x617; the second then reads 0x610 to 0x61F, whose first half now
    // holds 8 to 15 and whose second half still holds 24 to 31.
    prepare({command(op_move_buffer, 0x100, 0x108 << 16 | 32)});
    for (uint32_t i = 0; i < 48; i++) game::dmem_byte(0x600 + i) = (uint8_t)i;
    ASSERT_EQ(dispatch(), game::exit_break);
    // The second block is read after the first one was written over it.
    const std::vector<uint8_t> want = {0,  1,  2,  3,  4,  5,  6,  7,                          // untouched
                                       0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                       8,  9,  10, 11, 12, 13, 14, 15,                         // repeated
                                       24, 25, 26, 27, 28, 29, 30, 31,                         // from the source
                                       40, 41, 42, 43, 44, 45, 46, 47};
    for (uint32_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(game::dmem_byte(0x600 + i), want[i]) << "byte " << i;
    }

    // A count below one block still moves one block; offsets wrap DMEM.
    prepare({command(op_move_buffer, 0x200, 0xAF8u << 16 | 1)});
    for (uint32_t i = 0; i < 16; i++) game::dmem_byte(0x700 + i) = (uint8_t)(0xC0 + i);
    ASSERT_EQ(dispatch(), game::exit_break);
    // The destination is 0x500 + 0xAF8 = 0xFF8, so the last 8 bytes land at DMEM 0x000 to 0x007;
    // dmem_byte wraps its address in the same way.
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(game::dmem_byte(0xFF8 + i), 0xC0 + i);
    }
}

TEST_F(BufferCommands, InterleaveMakesOneStereoFrame) {
    prepare({command(op_interleave, 0, 0)});
    // Each channel is 184 samples, or 0x170 bytes, so the left input at 0x9E0 ends where the right
    // one starts, at 0xB50.
    for (uint32_t i = 0; i < 184; i++) {
        game::dmem_store_u16(0x9E0 + 2 * i, 0, 0x1000 + i);
        game::dmem_store_u16(0xB50 + 2 * i, 0, 0x2000 + i);
    }
    // The output takes 184 * 4 = 0x2E0 bytes from 0x500, which makes 0x7E0 the first halfword past
    // it.
    game::dmem_store_u16(0x7E0, 0, 0xBEEF);
    ASSERT_EQ(dispatch(), game::exit_break);
    for (uint32_t i = 0; i < 184; i++) {
        ASSERT_EQ(game::dmem_load_u16(0x500 + 4 * i, 0), 0x1000 + i) << "left " << i;
        ASSERT_EQ(game::dmem_load_u16(0x502 + 4 * i, 0), 0x2000 + i) << "right " << i;
    }
    EXPECT_EQ(game::dmem_load_u16(0x7E0, 0), 0xBEEF);
}

TEST_F(BufferCommands, SetVolumeFlagsChooseTheGroups) {
    struct Case {
        uint32_t flags;
        std::vector<uint32_t> halfwords; // DMEM addresses written, with values 0x1111, 0x2222, 0x3333 in turn
    };
    // The first group is written whatever the flags. Bit 2 adds the second group, and bit 1 adds
    // the third only together with bit 2, so 0x02 alone acts like 0x00.
    const Case cases[] = {
        {0x00, {0xFE0, 0xFE2, 0xFE4}},
        {0x02, {0xFE0, 0xFE2, 0xFE4}},
        {0x04, {0xFE0, 0xFE2, 0xFE4, 0xFE6, 0xFE8, 0xFEA}},
        {0x06, {0xFE0, 0xFE2, 0xFE4, 0xFE6, 0xFE8, 0xFEA, 0xFF0, 0xFEC, 0xFEE}},
        {0xF9, {0xFE0, 0xFE2, 0xFE4}},
        {0xFF, {0xFE0, 0xFE2, 0xFE4, 0xFE6, 0xFE8, 0xFEA, 0xFF0, 0xFEC, 0xFEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        prepare({command(op_set_volume, c.flags << 16 | 0x1111, 0x22223333)});
        for (uint32_t a = 0xFE0; a < 0xFF0; a++) game::dmem_byte(a) = 0;
        ASSERT_EQ(dispatch(), game::exit_break);
        std::array<uint16_t, 9> want{};
        want[8] = list_at >> 16; // 0xFF0 still holds the task's list address
        for (size_t i = 0; i < c.halfwords.size(); i++) {
            // Each group takes the three values in turn. For flags 0x06, 0xFEC is entry 7, so it
            // gets 0x1111 * (7 % 3 + 1) = 0x2222 at want[6].
            want[(c.halfwords[i] - 0xFE0) / 2] = (uint16_t)(0x1111 * (i % 3 + 1));
        }
        for (uint32_t a = 0xFE0; a < 0xFF2; a += 2) {
            EXPECT_EQ(game::dmem_load_u16(a, 0), want[(a - 0xFE0) / 2]) << std::hex << a;
        }
    }
}

TEST_F(BufferCommands, ParameterWordsKeepTwentyFourBits) {
    // Both addresses are odd, so the expected values also show that nothing is rounded when they
    // are stored.
    ASSERT_EQ(run({command(op_set_loop, 0, 0xFF123457), command(op_set_address, 0, 0x80ABCDEF)}),
              game::exit_break);
    EXPECT_EQ(game::dmem_load_u32(0xFFC, 0), 0x123457u);
    EXPECT_EQ(game::dmem_load_u32(0xFF4, 0), 0xABCDEFu);
}

TEST_F(BufferCommands, LoadCodebookFillsTheCoefficientArea) {
    fill_console(scratch_at, 48);
    ASSERT_EQ(run({command(op_load_codebook, 0, scratch_at)}), game::exit_break);
    for (uint32_t i = 0; i < 0x100; i++) {
        ASSERT_EQ(game::dmem_byte(0x400 + i), data_pattern(0x400 + i)) << "a count of 0 loads nothing";
    }
    // The address scratch_at + 4 is rounded down to scratch_at, so the first byte loaded is 0x40
    // and not 0x44.
    prepare({command(op_load_codebook, 32, scratch_at + 4)});
    ASSERT_EQ(dispatch(), game::exit_break);
    for (uint32_t i = 0; i < 32; i++) {
        EXPECT_EQ(game::dmem_byte(0x400 + i), 0x40 + i);
    }
    // The first byte past the 32 loaded still has the image's pattern.
    EXPECT_EQ(game::dmem_byte(0x420), data_pattern(0x420));
}

} // namespace buffer_commands_test
