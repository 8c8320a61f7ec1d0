/*
 * Runs cartridge transfers through the recompiled game calls and through the runtime's own
 * functions, and compares console memory with a patterned ROM image. The fixture installs the
 * image, a save type and a message queue at fixed console addresses before each test, and drops
 * the image afterwards. A transfer is observed from two sides: the bytes it leaves in console
 * memory, and the completion message, which is seen only once delivered() has pumped the external
 * messages into the queue. Cases that end the program run in a child process, so the fixture's own
 * state outlives them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "osemu/messages.h"
#include "osemu/threads.h"
#include "platform/memory.h"
#include "recomp/pi.h"
#include "recomp/run_state.h"
#include "recomp/save_memory.h"
#include "support/console_fixture.h"

namespace pi_test {

constexpr game::vaddr target = 0x80100000;
constexpr game::vaddr io_message = 0x80300000;
constexpr game::vaddr queue = 0x80300100;
constexpr game::vaddr queue_slots = 0x80300200;
constexpr game::vaddr handles = 0x80800000;

std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++) {
        // The multiplier 7 is odd, so 256 neighbouring bytes all differ, and the added page number
        // shifts the sequence from one page to the next: byte 0 is 1 and byte 256 is 2. A copy
        // that is off by one page therefore still shows.
        bytes[i] = (uint8_t)(i * 7 + (i >> 8) + 1);
    }
    return bytes;
}

class CartridgeDma : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        // The runtime's handles live just above the console's 8 MiB.
        ASSERT_TRUE(platform::protect_memory(rdram + ram_size, 1u << 20, platform::Protection::read_write));
        // Messages left over from an earlier test would otherwise turn up in this test's queue,
        // where the result of delivered() is compared as an exact list.
        osemu::drain_external_messages();
        osemu::message_queue_create(rdram, (int32_t)queue, (int32_t)queue_slots, 8);
        image = pattern(0x2000);
        // The runtime gets its own copy, so image remains the reference for the comparisons.
        recomp::set_rom(std::vector<uint8_t>(image));
        recomp::set_save_type(recomp::SaveMemoryType::eeprom_16k);
    }

    void TearDown() override {
        recomp::set_rom({});
        ConsoleFixture::TearDown();
    }

    // pi_start_dma_recomp as the game calls it: the last three arguments on
    // the console stack.
    void start_dma(uint32_t direction, uint32_t cart_address, game::vaddr ram, uint32_t size, uint32_t priority = 0) {
        // Priority goes before direction here, the reverse of this helper's parameters.
        call(pi_start_dma_recomp, io_message, priority, direction, cart_address, ram, size, queue);
    }

    // Pumps the external messages into the console queue, then empties it without blocking (flag
    // 0), so the result is in arrival order. Each message is received into the word at 0x80300300,
    // clear of the queue's 8 slots, which end at 0x80300220. Because the queue is emptied, a
    // second call returns only what arrived since.
    std::vector<uint32_t> delivered() {
        osemu::deliver_external_messages(rdram);
        std::vector<uint32_t> messages;
        constexpr game::vaddr out = 0x80300300;
        while (osemu::message_receive(rdram, (int32_t)queue, (int32_t)out, 0) == 0) {
            messages.push_back(read_u32(out));
        }
        return messages;
    }

    // Reads in the console's byte order, so the result compares directly with image however the
    // host arranges rdram.
    std::vector<uint8_t> console_bytes(game::vaddr from, size_t count) {
        std::vector<uint8_t> bytes(count);
        game::read_bytes(rdram, from, bytes.data(), count);
        return bytes;
    }

    std::vector<uint8_t> image;
};

TEST_F(CartridgeDma, AddressFormsReadTheSameBytesAndTheRecordKeepsTheGamesAddress) {
    // The same place is named as a bare offset, as an uncached segment address and as a bus
    // address: 0xB0000450 without its top three bits is 0x10000450, which is offset 0x450 of the
    // image.
    for (uint32_t cart_address : {0x00000450u, 0xB0000450u, 0x10000450u}) {
        SCOPED_TRACE(cart_address);
        // Cleared on each pass, or the bytes of the previous address form would satisfy the
        // comparison.
        game::write_bytes(rdram, target, std::vector<uint8_t>(64).data(), 64);
        write_u8(io_message + 3, 0xEE); // the byte after the priority is padding
        start_dma(0, cart_address, target, 64, 0x3C);
        EXPECT_EQ(console_bytes(target, 64), std::vector<uint8_t>(image.begin() + 0x450, image.begin() + 0x450 + 64));
        EXPECT_EQ(read_u16(io_message + 0), 11);
        EXPECT_EQ(read_u8(io_message + 2), 0x3C);
        EXPECT_EQ(read_u8(io_message + 3), 0xEE);
        EXPECT_EQ(read_u32(io_message + 4), queue);
        EXPECT_EQ(read_u32(io_message + 8), target);
        EXPECT_EQ(read_u32(io_message + 12), cart_address);
        EXPECT_EQ(read_u32(io_message + 16), 64u);
        // The completion message is the address of the record itself, and it arrives exactly once.
        EXPECT_EQ(delivered(), std::vector<uint32_t>{io_message});
        EXPECT_EQ(ctx.r2, 0u);
    }
}

TEST_F(CartridgeDma, BytesLandInTheWindowsXor3Order) {
    recomp::read_cartridge(rdram, game::reg_of(target), recomp::rom_bus_base, 8);
    for (uint32_t i = 0; i < 8; i++) {
        // Indexes rdram directly, without the console-order helpers: within each word the host
        // index is the console index with its low two bits flipped, so byte 0 is at 0x100003 and
        // byte 5 at 0x100006.
        EXPECT_EQ(rdram[(0x100000 + i) ^ 3], image[i]) << i;
    }
    EXPECT_EQ(rdram[0x100003], image[0]);
}

// Every alignment of target and source, and lengths around the 4- and
// 16-byte steps of the copy, against a byte-by-byte reference.
TEST_F(CartridgeDma, AnyAlignmentAndLengthMatchesAByteCopy) {
    const uint32_t counts[] = {0, 1, 2, 3, 4, 5, 15, 16, 17, 31, 32, 33, 100, 1000};
    for (uint32_t dst = 0; dst < 4; dst++) {
        for (uint32_t src = 0; src < 4; src++) {
            for (uint32_t count : counts) {
                SCOPED_TRACE(testing::Message() << dst << " " << src << " " << count);
                const game::vaddr to = target + dst;
                // Four guard bytes on each side of the destination show a copy that starts early
                // or runs long. With a count of 0 the two guards touch, and nothing may change.
                std::vector<uint8_t> guard(count + 8, 0xEE);
                game::write_bytes(rdram, to - 4, guard.data(), guard.size());
                recomp::read_cartridge(rdram, game::reg_of(to), recomp::rom_bus_base + 0x100 + src, count);
                EXPECT_EQ(console_bytes(to, count),
                          std::vector<uint8_t>(image.begin() + 0x100 + src, image.begin() + 0x100 + src + count));
                EXPECT_EQ(console_bytes(to - 4, 4), std::vector<uint8_t>(4, 0xEE));
                EXPECT_EQ(console_bytes(to + count, 4), std::vector<uint8_t>(4, 0xEE));
            }
        }
    }
}

TEST_F(CartridgeDma, ReadsPastTheImageGiveZeros) {
    const uint32_t size = (uint32_t)image.size();
    // from_image is how many leading bytes still come from the image. The first case starts at
    // 0x1FF0 of 0x2000, so 16 bytes are real and 16 are zeros; the last has a range that crosses
    // offset 0x10000000.
    struct Case {
        uint32_t offset, count, from_image;
    } cases[] = {{size - 16, 32, 16}, {size, 8, 0}, {size + 1000, 8, 0}, {0x0FFFFFF0, 32, 0}};
    EXPECT_EQ(recomp::cartridge_overrun_note(), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // The 0xEE fill proves that the zeros are written and not merely left there, and the odd
        // address takes the copy off its aligned path.
        game::write_bytes(rdram, target + 1, std::vector<uint8_t>(c.count, 0xEE).data(), c.count);
        recomp::read_cartridge(rdram, game::reg_of(target + 1), recomp::rom_bus_base + c.offset, c.count);
        std::vector<uint8_t> expected(c.count, 0);
        // The offset is clamped to the image size because forming an iterator past the end is
        // undefined; for the cases beyond the image this copies nothing.
        std::copy(image.begin() + std::min<size_t>(c.offset, size), image.begin() + std::min<size_t>(c.offset, size) + c.from_image,
                  expected.begin());
        EXPECT_EQ(console_bytes(target + 1, c.count), expected);
    }
    // A game that stops later is told of the first read past the end.
    EXPECT_EQ(recomp::cartridge_overrun_note(),
              " Before it, the game read past the cartridge's end (0x20 bytes at offset 0x1FF0, beyond its 0x2000 "
              "bytes): the ROM is incomplete, dump the whole cartridge again.");
    recomp::set_rom(std::vector<uint8_t>(image));
    EXPECT_EQ(recomp::cartridge_overrun_note(), "") << "a new cartridge image starts without one";
    recomp::set_rom({});
    game::write_u32(rdram, target, 0xFFFFFFFF);
    recomp::read_cartridge_word(rdram, game::reg_of(target), recomp::rom_bus_base);
    EXPECT_EQ(read_u32(target), 0u);
}

TEST_F(CartridgeDma, TransferToAnUnknownRegionStillCompletes) {
    write_u32(target, 0x12345678);
    testing::internal::CaptureStderr();
    // The address lies below both the SRAM at 0x08000000 and the cartridge. The last argument is
    // the direction, 0 to read and 1 to write. Both must still post their message, since a game
    // waiting on the queue would otherwise never wake.
    recomp::do_dma(rdram, (int32_t)queue, 77, game::reg_of(target), 0x04000000, 16, 0);
    recomp::do_dma(rdram, (int32_t)queue, 78, game::reg_of(target), 0x04000000, 16, 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[WARN] PI DMA read from unknown region, phys address 0x04000000\n"), std::string::npos);
    EXPECT_NE(log.find("[WARN] PI DMA write to unknown region, phys address 0x04000000\n"), std::string::npos);
    EXPECT_EQ(read_u32(target), 0x12345678u);
    EXPECT_EQ(delivered(), (std::vector<uint32_t>{77, 78}));
}

// A completion is a cartridge-read signal, which the host does not retry: a
// queue that is full when it arrives loses it, as on the console.
TEST_F(CartridgeDma, ACompletionToAFullQueueIsLost) {
    osemu::set_external_message_retry_mask({true, true, true, false, false, false, true});
    osemu::mark_game_thread(); // the game's own send is stored at once
    // Recreates the queue with a single slot, which the next send fills.
    osemu::message_queue_create(rdram, (int32_t)queue, (int32_t)queue_slots, 1);
    osemu::message_send(rdram, (int32_t)queue, 0x51, 0);
    start_dma(0, 0x450, target, 4);
    testing::internal::CaptureStderr(); // the first loss of a run is told; not judged here
    EXPECT_EQ(delivered(), std::vector<uint32_t>{0x51});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(osemu::pending_external_messages(), 0) << "not kept to be retried";
    // The slot is free by now, so a completion that had been held back would appear here.
    EXPECT_EQ(delivered(), std::vector<uint32_t>{});
    // The mask outlives the fixture's queue, so it is put back for the tests that follow.
    osemu::set_external_message_retry_mask({});
}

// The game reaches SRAM only through a handle; the transfer itself is the same.
TEST_F(CartridgeDma, SramTransfersNeedASaveTypeThatAllowsThem) {
    recomp::set_save_type(recomp::SaveMemoryType::sram);
    // The buffer outlives each test and keeps the bytes other suites wrote
    // (they may run first); emptying it first makes every byte zero.
    recomp::resize_save_memory(0);
    recomp::resize_save_memory(0x8000);
    write_bytes(target, {1, 2, 3, 4, 5});
    recomp::do_dma(rdram, (int32_t)queue, 1, game::reg_of(target), 0x08000010, 5, 1);
    write_bytes(target + 0x100, {9, 9, 9, 9, 9, 9});
    // The read starts one byte before the written range, at 0x0F against 0x10, so a leading zero
    // followed by 1 to 5 checks the offset in both directions.
    recomp::do_dma(rdram, (int32_t)queue, 2, game::reg_of(target + 0x100), 0x0800000F, 6, 0);
    EXPECT_EQ(console_bytes(target + 0x100, 6), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(delivered(), (std::vector<uint32_t>{1, 2}));

    recomp::set_save_type(recomp::SaveMemoryType::eeprom_16k);
    EXPECT_EXIT(recomp::do_dma(rdram, (int32_t)queue, 1, game::reg_of(target), 0x08000000, 4, 0), testing::ExitedWithCode(1),
                "Attempted to use SRAM saving with other save type\nExiting with exit status '1'. Function do_dma");
}

TEST_F(CartridgeDma, WritesTowardTheCartridgeEndTheProgram) {
    EXPECT_EXIT(start_dma(1, 0x00000000, target, 4), testing::ExitedWithCode(1), "ROM DMA write unimplemented");
}

TEST_F(CartridgeDma, HandlesAndTheExtendedCalls) {
    call(cart_rom_init_recomp);
    EXPECT_EQ(ctx.r2, game::reg_of(handles));
    EXPECT_EQ(read_u8(handles + 4), 0);
    EXPECT_EQ(read_u32(handles + 12), 0xB0000000u);
    call(drive_rom_init_recomp);
    // The drive's handle follows the cartridge's at a distance of 0x5C bytes. In both, the byte at
    // 4 tells them apart and the word at 12 is the base address.
    EXPECT_EQ(ctx.r2, game::reg_of(handles + 0x5C));
    EXPECT_EQ(read_u8(handles + 0x5C + 4), 1);
    EXPECT_EQ(read_u32(handles + 0x5C + 12), 0xA6000000u);

    // The cartridge handle's base and offset 0 name bus address 0x10000000.
    call(epi_read_io_recomp, handles, 0, target);
    // The word is big-endian: the image starts 1, 8, 15, 22, which gives 0x01080F16.
    EXPECT_EQ(read_u32(target), (uint32_t)image[0] << 24 | image[1] << 16 | image[2] << 8 | image[3]);
    // The drive's region is below the cartridge: nothing is read.
    write_u32(target, 0xCAFEF00D);
    call(epi_read_io_recomp, handles + 0x5C, 0, target);
    EXPECT_EQ(read_u32(target), 0xCAFEF00Du);

    // For this call the game fills in the record itself. Its cartridge address is relative to the
    // handle's base, so 0x200 reads from offset 0x200 of the image.
    write_u32(io_message + 4, queue);
    write_u32(io_message + 8, target);
    write_u32(io_message + 12, 0x200);
    write_u32(io_message + 16, 16);
    call(epi_start_dma_recomp, handles, io_message, 0);
    EXPECT_EQ(console_bytes(target, 16), std::vector<uint8_t>(image.begin() + 0x200, image.begin() + 0x210));
    EXPECT_EQ(delivered(), std::vector<uint32_t>{io_message});
}

TEST_F(CartridgeDma, TasksNeverYield) {
    // A nonzero start value shows that the call really writes its result.
    ctx.r2 = 5;
    call(sp_task_yielded_recomp, 0x80200000);
    EXPECT_EQ(ctx.r2, 0u);
}

TEST_F(CartridgeDma, RawDmaStubsEndTheProgramWithTheirName) {
    // The group (.|\n)* lets the pattern skip over the lines between the two quoted parts of the
    // message.
    EXPECT_EXIT(call(osEPiRawStartDma_recomp), testing::ExitedWithCode(1),
                "Stub `osEPiRawStartDma_recomp` function called!\nMost games do not call this function directly(.|\n)*"
                "bye and good luck!\nExiting with exit status '1'. Function osEPiRawStartDma_recomp");
}

} // namespace pi_test
