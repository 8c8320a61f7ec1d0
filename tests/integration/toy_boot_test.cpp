/*
 * Boots the toy, waits until it reports itself done, then checks that its EEPROM blocks reached
 * the save file and that its result words hold the expected values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toy_boot_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ToyBoot = test::ToyBootFixture;

TEST_F(ToyBoot, RunsOnConsoleThreadsAndItsEepromWritesReachTheSaveFile) {
    boot();
    ASSERT_TRUE(eventually([&] { return console_word(toy::result::done) == 1; }));
    const Bytes image = toy::make_image();
    const Bytes written(image.begin() + toy::cartridge_offset, image.begin() + toy::cartridge_offset + 8 * toy::block_count);
    // The whole file is compared, so the bytes after the toy's blocks must be zero and the size
    // exactly 2048.
    Bytes expected_file(2048, 0);
    std::copy(written.begin(), written.end(), expected_file.begin());
    const std::filesystem::path save_file = folder / "saves" / "toy.bin";
    std::string file;
    // The result is dropped on purpose: on a timeout the comparison after the shutdown fails and
    // shows the bytes.
    eventually([&] {
        file = test::read_text(save_file);
        return file == std::string(expected_file.begin(), expected_file.end());
    });
    shut_down();

    EXPECT_EQ(Bytes(file.begin(), file.end()), expected_file);
    EXPECT_GE(read_u32(toy::result::retraces), 2u);
    EXPECT_EQ(read_u32(toy::result::probe), 2u);
    EXPECT_EQ(read_u32(toy::result::main_priority), (uint32_t)toy::main_thread_priority);
    EXPECT_EQ(read_u32(toy::result::dma_message), toy::result::io_message);
    EXPECT_EQ(read_u16(toy::result::io_message), 11u);
    Bytes read_back(8);
    game::read_bytes(rdram, toy::result::read_back, read_back.data(), 8);
    // Bytes 16 to 23 are the third eight-byte block.
    EXPECT_EQ(read_back, Bytes(written.begin() + 16, written.begin() + 24));
}

} // namespace
