/*
 * Checks how the microcode walks a command list: reading it in chunks of 40 commands, dispatching
 * on the opcode, stopping at the end of the list and handing over to an overlay. Commands with a
 * visible effect, a save to its own slot or a loop address left at DMEM 0xFFC, show which of them
 * ran. The speech and resume tests call the bodies directly with a state of their own, because the
 * hand-over can't be seen through dispatch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_task.h"
#include "game/rsp/dmem.h"

namespace command_list_test {

using test::Command;
using test::command;

using test::op_save_buffer, test::op_load_overlay1, test::op_set_address, test::op_set_loop;

class CommandList : public test::AudioTask {
protected:
    // Command i saves 8 bytes of DMEM 0x500 to its own slot of console memory.
    static std::vector<Command> numbered_saves(uint32_t count) {
        std::vector<Command> list;
        for (uint32_t i = 0; i < count; i++) {
            // Saves 8 bytes at offset 0, which is DMEM 0x500.
            list.push_back(command(op_save_buffer, 8 << 12, scratch_at + 8 * i));
        }
        return list;
    }
    // data_pattern(0x500) is 0x03, so a written slot differs from one cleared to zero.
    bool slot_written(uint32_t i) { return read_u8(kseg0(scratch_at + 8 * i)) == data_pattern(0x500); }
};

TEST_F(CommandList, RunsEveryCommandChunkByChunk) {
    // One command, exactly one chunk, one command over, and two full chunks plus one.
    for (uint32_t count : {1u, 40u, 41u, 81u}) {
        SCOPED_TRACE(count);
        // The 82nd slot lets the longest list, 81 commands, be checked for running past its end.
        std::vector<uint8_t> zero(8 * 82);
        game::write_bytes(rdram, kseg0(scratch_at), zero.data(), zero.size());
        EXPECT_EQ(run(numbered_saves(count)), game::exit_break);
        for (uint32_t i = 0; i < count; i++) {
            ASSERT_TRUE(slot_written(i)) << "command " << i;
        }
        EXPECT_FALSE(slot_written(count)) << "nothing runs past the list";
        // The last chunk went to the start of the chunk buffer; what follows
        // it there is left from the chunk before.
        const uint32_t last = count - 1, first_of_last_chunk = last - last % 40;
        // The chunk buffer starts at 0x2C0, so 0x2C4 is the second word of its first command. With
        // 81 commands the last chunk starts at command 80, and with 40 at command 0.
        EXPECT_EQ(game::dmem_load_u32(0x2C4, 0), scratch_at + 8 * first_of_last_chunk);
        if (count == 41) {
            EXPECT_EQ(game::dmem_load_u32(0x2CC, 0), scratch_at + 8 * 1);
        }
    }
}

// A negative list size still reads a whole first chunk, never one transfer
// of billions of bytes, and the list counts as used up after it.
TEST_F(CommandList, NegativeListSizeRunsOneChunk) {
    std::vector<Command> list;
    for (uint32_t i = 0; i < 41; i++) {
        // Every command overwrites DMEM 0xFFC, so the value left there names the last one run:
        // command 39 leaves 0x1138.
        list.push_back(command(op_set_loop, 0, 0x1000 + 8 * i));
    }
    // The size is -8 as a signed number, though the list in memory holds 41 commands.
    prepare(list, 0xFFFFFFF8);
    EXPECT_EQ(dispatch(), game::exit_break);
    EXPECT_EQ(game::dmem_load_u32(0xFFC, 0), 0x1000u + 8 * 39) << "the 40th command was the last";
}

TEST_F(CommandList, StartUpMakesTheDescriptorsAddresses) {
    ASSERT_EQ(run({command(op_set_loop, 0, 0)}), game::exit_break);
    // The addition carries: 0x2001F8 + 0x1B8 is 0x2003B0, where a bitwise OR would give 0x2001F8.
    EXPECT_EQ(game::dmem_load_u32(0x000, 0), text_at + 0x1B8);
    EXPECT_EQ(game::dmem_load_u32(0x008, 0), text_at + 0xF70);
    EXPECT_EQ(game::dmem_load_u32(0xFF8, 0), data_at);
}

TEST_F(CommandList, OpcodeBitSevenIsIgnored) {
    // The opcode byte is 0x88 and has to run as opcode 8.
    ASSERT_EQ(run({{0x80000000 | op_set_address << 24, 0xFFABCDE8}}), game::exit_break);
    EXPECT_EQ(game::dmem_load_u32(0xFF4, 0), 0xABCDE8u);
}

TEST_F(CommandList, UnknownHandlerEndsTheTaskWithARegisterDump) {
    // This must come before run, which copies the image into DMEM. The table's 0x0BAD is reported
    // as IMEM address 0x1BAD.
    poke_data_u16(0x010, 0x0BAD); // opcode 0's handler
    testing::internal::CaptureStdout();
    const uint32_t result = run({command(op_set_loop, 0, 0x123458), {0x00001234, 0x56789ABC}});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, game::exit_unhandled_jump_target);
    // Searching backwards from position 0 makes this a test of how the output starts. The source
    // position after it is matched by file name only, so the line within that file may change.
    EXPECT_EQ(printed.rfind("Unhandled jump target 0x1BAD in microcode fennik_audio_ucode, coming from [", 0), 0u)
        << printed;
    EXPECT_NE(printed.find("[game/rsp/bodies.cpp:"), std::string::npos) << printed;
    // r26 and r25 hold the two words of the failing command, r29 its address in the chunk buffer,
    // and r28 is list_at plus the 16 bytes of the list.
    const std::string dump =
        "]\nRegister dump: r0  = 00000000 r1  = 000002C0 r2  = 00110000 r3  = 0000000F r4  = 00000000 "
        "r5  = 000010DC r6  = 00000000 r7  = 00000000\n"
        "               r8  = 00000000 r9  = 00000000 r10 = 00000000 r11 = 00000000 r12 = 00000000 "
        "r13 = 00000000 r14 = 00000000 r15 = 00000000\n"
        "               r16 = 00000000 r17 = 00000000 r18 = 00000000 r19 = 00000000 r20 = 00000000 "
        "r21 = 00000000 r22 = 00000000 r23 = 00000000\n"
        "               r24 = 00000FA0 r25 = 56789ABC r26 = 00001234 r27 = 00000000 r28 = 00110010 "
        "r29 = 000002C8 r30 = 00000008 r31 = 00000000\n";
    EXPECT_NE(printed.find(dump), std::string::npos) << printed;
    EXPECT_EQ(game::dmem_load_u32(0xFFC, 0), 0x123458u) << "the command before it ran";
}

// load_overlay1 stops the base body for the code load; the overlay 0 body
// later resumes at the data reload and goes on with the next command.
TEST_F(CommandList, SpeechCommandHandsOverAndComesBack) {
    const uint32_t frame_buffer = 0x123440, synthesis_state = 0x2468A0;
    prepare({command(op_set_address, 0, synthesis_state), command(op_load_overlay1, 0x1E, frame_buffer),
             command(op_set_loop, 0, 0x13570)});
    game::rsp_ucode_state state{};
    ASSERT_EQ(game::audio_ucode_base_body(rdram, &state), game::exit_swap_overlay);
    // The code load the base body asks for is overlay 1's: text offset 0xF70 to IMEM 0x1238, as in
    // the second descriptor.
    EXPECT_EQ(state.dma_mem_address, 0x1238u);
    EXPECT_EQ(state.dma_dram_address, text_at + 0xF70);
    EXPECT_EQ(state.resume_address, 0x1194u);
    EXPECT_EQ(state.resume_delay_slot, 1);
    EXPECT_EQ(state.jump_target, 0x1224u);
    // Register n is kept at gpr[n - 1].
    EXPECT_EQ(state.gpr[25 - 1], frame_buffer);
    EXPECT_EQ(state.gpr[26 - 1], op_load_overlay1 << 24 | 0x1E);
    EXPECT_EQ(state.gpr[29 - 1], 0x2C8u) << "command pointer";
    EXPECT_EQ(game::dmem_load_u32(0xFF4, 0), synthesis_state);

    // The synthesis borrows the data area and loads overlay 0 back with the
    // data reload as its return.
    for (uint32_t a = 0x010; a < 0x2C0; a++) {
        // The range spares the descriptors below 0x010, which start-up has already turned into
        // addresses, and the chunk buffer at 0x2C0, where the third command still waits.
        game::dmem_byte(a) = 0xEE;
    }
    // Overlay 1's body isn't run here, so the test sets its return target by hand and leaves the
    // rest of the state as the base body left it.
    state.jump_target = 0x11F0;
    EXPECT_EQ(game::audio_ucode_overlay0_body(rdram, &state), game::exit_break);
    EXPECT_EQ(game::dmem_load_u32(0xFFC, 0), 0x13570u) << "the next command ran";
    for (uint32_t a = 0x010; a < 0x2C0; a++) {
        ASSERT_EQ(game::dmem_byte(a), read_u8(kseg0(data_at + a))) << "DMEM " << std::hex << a;
    }
}

TEST_F(CommandList, OverlayBodiesRefuseUnknownResumePoints) {
    struct Case {
        uint32_t address;
        uint8_t delay_slot;
        const char* report;
    };
    // Neither pair matches the 0x1194 with delay slot 1 that the base body leaves when it hands
    // over.
    const Case cases[] = {
        {0x1490, 1, "Unhandled resume target 0x1490 (delay slot: 1) in microcode fennik_audio_ucode\n"},
        {0x1238, 0, "Unhandled resume target 0x1238 (delay slot: 0) in microcode fennik_audio_ucode\n"},
    };
    for (game::rsp_body* body : {game::audio_ucode_overlay0_body, game::audio_ucode_overlay1_body}) {
        for (const Case& c : cases) {
            game::rsp_ucode_state state{};
            state.resume_address = c.address;
            state.resume_delay_slot = c.delay_slot;
            testing::internal::CaptureStdout();
            EXPECT_EQ(body(rdram, &state), game::exit_unhandled_resume_target);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), c.report);
        }
    }
}

} // namespace command_list_test
