/*
 * Checks how an RSP task is set up, run and judged, using a fake microcode in place of a real one.
 * The lookup returns it for task type 2; it takes a snapshot of DMEM and returns the exit reason
 * the test chose. DMEM starts filled with 0xAA, so bytes that were never written can be told
 * apart.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "recomp/rsp.h"
#include "support/console_fixture.h"

namespace rsp_test {

constexpr game::vaddr task_address = 0x80200000;
constexpr game::vaddr ucode_text = 0x80300000;
constexpr game::vaddr ucode_data = 0x80310000;

// The fake microcode keeps what it found in DMEM and returns what the test chose.
uint8_t dmem_seen[recomp::dmem_size];
uint32_t text_seen;
int32_t exit_reason;

int32_t fake_ucode(uint8_t*, uint32_t ucode_address) {
    // A snapshot shows DMEM as the microcode finds it on entry, independent of what happens to it
    // later.
    std::memcpy(dmem_seen, recomp::rsp_dmem, sizeof(dmem_seen));
    text_seen = ucode_address;
    return exit_reason;
}

recomp::RspUcodeFunc* lookup(const OSTask* task) {
    return task->type == 2 ? fake_ucode : nullptr;
}

class RspTaskRunner : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        recomp::set_rsp_microcode_lookup(lookup);
        exit_reason = 1;
        std::memset(recomp::rsp_dmem, 0xAA, recomp::dmem_size);
        for (uint32_t i = 0; i < 16; i++) {
            // Gives each word of the record its own value, such as 0x03030303 for word 3; the type
            // and two addresses then replace words 0, 4 and 6.
            write_u32(task_address + 4 * i, 0x01010101u * i);
        }
        write_u32(task_address + 0x00, 2);
        write_u32(task_address + 0x10, ucode_text);
        // Not a multiple of 8: the runner reads from the multiple below.
        write_u32(task_address + 0x18, ucode_data + 5);
        for (uint32_t i = 0; i < 0x1000; i++) {
            write_u8(ucode_data + i, (uint8_t)(i * 13 + 7));
        }
    }

    OSTask* task() { return reinterpret_cast<OSTask*>(rdram + (task_address - 0x80000000)); }
    // Wraps the address at 4 KiB and flips its low two bits, because DMEM keeps each word in host
    // order.
    uint8_t dmem_byte(const uint8_t* dmem, uint32_t address) { return dmem[(address & 0xFFF) ^ 3]; }
};

TEST_F(RspTaskRunner, PreparesDmemAndRunsTheMicrocode) {
    EXPECT_TRUE(recomp::run_rsp_task(rdram, task()));
    EXPECT_EQ(text_seen, ucode_text);
    for (uint32_t i = 0; i < 16; i++) {
        uint32_t word;
        // The 64-byte record fills the top of DMEM, 0xFC0 to 0xFFF. Whole words need no index
        // flip.
        std::memcpy(&word, dmem_seen + 0xFC0 + 4 * i, 4);
        EXPECT_EQ(word, read_u32(task_address + 4 * i)) << i;
    }
    for (uint32_t a = 0; a < 0xF80; a++) {
        ASSERT_EQ(dmem_byte(dmem_seen, a), read_u8(ucode_data + a)) << a;
    }
    // Between the data and the task record DMEM is not written.
    EXPECT_EQ(dmem_byte(dmem_seen, 0xF80), 0xAA);
    EXPECT_EQ(dmem_byte(dmem_seen, 0xFBF), 0xAA);
}

TEST_F(RspTaskRunner, AnUnexpectedExitIsAFailedTask) {
    // The fixture's value 1 is the exit that counts as success.
    exit_reason = 3;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(recomp::run_rsp_task(rdram, task()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RSP ucode 2 exited unexpectedly. exit_reason: 3\n");
}

TEST_F(RspTaskRunner, ATaskWithoutMicrocodeLeavesDmemAlone) {
    write_u32(task_address, 7);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(recomp::run_rsp_task(rdram, task()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No registered RSP ucode for 7 (returned `nullptr`)\n");
    for (uint32_t i = 0; i < recomp::dmem_size; i++) {
        ASSERT_EQ(recomp::rsp_dmem[i], 0xAA) << i;
    }
    EXPECT_EQ(recomp::get_rsp_callbacks().run_task, &recomp::run_rsp_task);
}

TEST_F(RspTaskRunner, DmaToDmemWrapsAndAlignsTheSource) {
    // The length is one less than the byte count, so 3 copies four bytes, to 0xFFE, 0xFFF, 0x000
    // and 0x001. The source offset of 3 is rounded down to the start of the data.
    recomp::dma_rdram_to_dmem(rdram, 0xFFE, (ucode_data & 0xFFFFFF) + 3, 3);
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(dmem_byte(recomp::rsp_dmem, 0xFFE + i), read_u8(ucode_data + i)) << i;
    }
    EXPECT_EQ(dmem_byte(recomp::rsp_dmem, 0x002), 0xAA);
    // A length of 0xFFFFFFFF + 1 copies nothing.
    recomp::dma_rdram_to_dmem(rdram, 0x100, ucode_data & 0xFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(dmem_byte(recomp::rsp_dmem, 0x100), 0xAA);
}

} // namespace rsp_test
