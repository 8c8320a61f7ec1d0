// The speech synthesis command through the microcode entry: the hand-over
// between the bodies, the frame buffer and synthesis state in console memory,
// the chunked steps and what DMEM holds afterwards.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "audio_task.h"
#include "game/rsp/dmem.h"
#include "game/rsp/mp3_synthesis.h"

namespace mp3_synthesis_test {

using test::Command;
using test::command;

using test::op_load_overlay1, test::op_set_address, test::op_set_loop;
// A frame is 8 header bytes and 18 slots of 64 bytes, 8 + 0x480 = 0x488. The output is also 18
// times 64 bytes and is written from the start of the frame, so the last 8 input bytes stay behind
// it.
constexpr uint32_t state_bytes = 1088, frame_bytes = 0x488, pcm_bytes = 0x480;

// Holds the addresses and fillers for one channel. A synthesis overwrites both its frame and its
// rings, so a test that repeats a run has to fill both again with the same seeds.
class Mp3Synthesis : public test::AudioTask {
protected:
    static constexpr uint32_t state_at = scratch_at;             // the channel's two V rings
    static constexpr uint32_t frame_at = scratch_at + 0x1000;    // its frame buffer
    static constexpr uint32_t header_scale = 0x00014000;         // 1.25

    void SetUp() override {
        AudioTask::SetUp();
        // Tables the synthesis loads to DMEM 0x010-0x89F: transform factors
        // as fractions, window coefficients small enough to keep sums apart
        // from saturation most of the time.
        std::mt19937 random(11);
        // These 40 halfwords take the full 16-bit range, while the window values below stay within
        // -0x1000 to 0x1000.
        for (uint32_t a = 0x010; a < 0x060; a += 2) poke_data_u16(table(a), (uint16_t)random());
        for (uint32_t a = 0x060; a < 0x8A0; a += 2) {
            poke_data_u16(table(a), (uint16_t)((int)(random() % 0x2001) - 0x1000));
        }
    }
    // Turns a DMEM address into the offset of the same table entry in the microcode data, where
    // the tables start at 0x2C0, behind the part that normally fills the low data area.
    static uint32_t table(uint32_t dmem) { return dmem - game::synthesis_tables + 0x2C0; }

    // Random subband samples in a frame buffer, with both multipliers given.
    void fill_frame(uint32_t at, uint32_t seed, uint32_t scale_a = header_scale, uint32_t scale_b = 0x0000C000) {
        std::mt19937 random(seed);
        write_u32(kseg0(at), scale_a);
        write_u32(kseg0(at + 4), scale_b);
        for (uint32_t i = 8; i < frame_bytes; i += 2) {
            write_u16(kseg0(at + i), (uint16_t)((int)(random() % 8001) - 4000));
        }
    }
    // Ring values stay within -1000 to 1000, and the local generator makes them repeatable like
    // those of the frame.
    void fill_state(uint32_t seed) {
        std::mt19937 random(seed);
        for (uint32_t i = 0; i < state_bytes; i += 2) {
            write_u16(kseg0(state_at + i), (uint16_t)((int)(random() % 2001) - 1000));
        }
    }
    std::vector<uint8_t> bytes(uint32_t at, uint32_t count) {
        std::vector<uint8_t> out(count);
        for (uint32_t i = 0; i < count; i++) out[i] = read_u8(kseg0(at + i));
        return out;
    }
    // The state address travels in a command of its own, which has to come before the synthesis
    // command. That one carries the position in its first word and the frame address in its
    // second.
    uint32_t synthesize(uint32_t low_byte, uint32_t frame, uint32_t state = state_at) {
        return run({command(op_set_address, 0, state), command(op_load_overlay1, low_byte, frame)});
    }
};

TEST_F(Mp3Synthesis, ZeroSamplesAndZeroRingsGiveZeros) {
    for (uint32_t i = 0; i < state_bytes; i++) write_u8(kseg0(state_at + i), 0);
    for (uint32_t i = 0; i < frame_bytes; i++) write_u8(kseg0(frame_at + i), 0);
    write_u32(kseg0(frame_at), 0x00010000);
    write_u32(kseg0(frame_at + 4), 0x00010000);
    // A marker right behind the frame, to show that neither the transfers nor the output run past
    // its 0x488 bytes.
    write_u32(kseg0(frame_at + frame_bytes), 0x77777777);
    ASSERT_EQ(synthesize(0x0C, frame_at), game::exit_break);
    EXPECT_EQ(bytes(frame_at, pcm_bytes), std::vector<uint8_t>(pcm_bytes, 0));
    EXPECT_EQ(bytes(state_at, state_bytes), std::vector<uint8_t>(state_bytes, 0));
    EXPECT_EQ(read_u32(kseg0(frame_at + pcm_bytes)), 0u) << "input left behind the output";
    EXPECT_EQ(read_u32(kseg0(frame_at + frame_bytes)), 0x77777777u);
}

// Only w0 bits 4-1 name the position.
TEST_F(Mp3Synthesis, PositionComesFromBitsOneToFour) {
    struct Case {
        uint32_t low_byte, same_as;
        bool same;
    };
    // Masking with 0x1E turns 0x21 and 0xE1 into 0 and 0x3F into 0x1E. The last case differs in
    // bit 1 and has to give another result, which shows that the comparison can tell positions
    // apart.
    const Case cases[] = {{0x21, 0x00, true}, {0x3F, 0x1E, true}, {0xE1, 0x00, true}, {0x02, 0x00, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.low_byte);
        std::vector<uint8_t> results[2];
        for (int i = 0; i < 2; i++) {
            // Both runs need identical input, and the first one has replaced the frame with output
            // and moved the rings on.
            fill_frame(frame_at, 5);
            fill_state(6);
            ASSERT_EQ(synthesize(i == 0 ? c.low_byte : c.same_as, frame_at), game::exit_break);
            results[i] = bytes(frame_at, pcm_bytes);
            const std::vector<uint8_t> rings = bytes(state_at, state_bytes);
            results[i].insert(results[i].end(), rings.begin(), rings.end());
        }
        EXPECT_EQ(results[0] == results[1], c.same);
    }
}

// Two commands for one channel, the second at the position 18 steps on,
// continue the filter bank as one run of 36 steps would: the steps are run
// here one by one on DMEM for comparison.
TEST_F(Mp3Synthesis, TwoCommandsContinueOneRun) {
    // 0x800 is more than the 0x488 bytes of a frame, so the two frames do not overlap.
    const uint32_t second_frame = frame_at + 0x800;
    const uint32_t position = 0x08;
    fill_frame(frame_at, 1);
    fill_frame(second_frame, 2);
    fill_state(3);
    // Copies are taken before anything runs, since the commands further down write over these
    // areas.
    const std::vector<uint8_t> frames[2] = {bytes(frame_at, frame_bytes), bytes(second_frame, frame_bytes)};
    const std::vector<uint8_t> rings = bytes(state_at, state_bytes);

    prepare({});
    // Loads by hand what the command would bring in: 0x890 bytes of tables for DMEM 0x010-0x89F,
    // then the rings and the header.
    for (uint32_t i = 0; i < 0x890; i++) game::dmem_byte(0x010 + i) = read_u8(kseg0(data_at + 0x2C0 + i));
    for (uint32_t i = 0; i < state_bytes; i++) game::dmem_byte(game::synthesis_ring0 + i) = rings[i];
    // One header serves all 36 steps because both frames were filled with the same default
    // multipliers.
    for (uint32_t i = 0; i < 8; i++) game::dmem_byte(game::synthesis_header + i) = frames[0][i];
    std::vector<uint8_t> expected;
    uint32_t current = game::synthesis_ring0, other = game::synthesis_ring1, p = position;
    for (uint32_t step = 0; step < 36; step++) {
        // Step 20 is slot 2 of the second frame, at byte 8 + 64 * 2 = 136.
        const uint8_t* slot = &frames[step / 18][8 + 64 * (step % 18)];
        for (uint32_t i = 0; i < 64; i++) game::dmem_byte(game::synthesis_input + i) = slot[i];
        game::synthesis_step(p, current, other, game::synthesis_input, game::synthesis_output, false);
        for (uint32_t i = 0; i < 64; i++) expected.push_back(game::dmem_byte(game::synthesis_output + i));
        // The rings trade roles after each step. 18 is even, so a command ends with ring 0 current
        // again and the next one can start from the same stored layout.
        std::swap(current, other);
        // The position runs 8, 6, 4, 2, 0, 0x1E and so on. The unsigned subtraction wraps below
        // zero and the mask brings it back into range.
        p = (p - 2) & 0x1E;
    }
    std::vector<uint8_t> expected_rings(state_bytes);
    // Has to be read before the commands run, because they use the same DMEM.
    for (uint32_t i = 0; i < state_bytes; i++) expected_rings[i] = game::dmem_byte(game::synthesis_ring0 + i);

    ASSERT_EQ(synthesize(position, frame_at), game::exit_break);
    // 18 steps of 2 are 0x24, so the second command starts at (8 - 0x24) & 0x1E = 4, where the
    // loop above stood after its first 18 steps.
    ASSERT_EQ(synthesize((position - 0x24) & 0x1E, second_frame), game::exit_break);
    std::vector<uint8_t> actual = bytes(frame_at, pcm_bytes);
    const std::vector<uint8_t> second = bytes(second_frame, pcm_bytes);
    actual.insert(actual.end(), second.begin(), second.end());
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(bytes(state_at, state_bytes), expected_rings);
    // Guards against a match of two silent runs.
    EXPECT_NE(expected, std::vector<uint8_t>(expected.size(), 0));
}

TEST_F(Mp3Synthesis, UnalignedFrameAddressIsRoundedDown) {
    fill_frame(frame_at, 8);
    fill_state(9);
    ASSERT_EQ(synthesize(0x10, frame_at), game::exit_break);
    const std::vector<uint8_t> aligned = bytes(frame_at, pcm_bytes);
    const std::vector<uint8_t> aligned_rings = bytes(state_at, state_bytes);

    fill_frame(frame_at, 8);
    fill_state(9);
    // Markers on both sides of the frame catch a transfer that starts too early or ends too late
    // because of the odd address.
    write_u32(kseg0(frame_at - 4), 0xA5A5A5A5);
    write_u32(kseg0(frame_at + frame_bytes), 0xA5A5A5A5);
    // The set top byte and the offset of 5 both have to drop out: the transfer works on 24-bit
    // addresses in units of 8 bytes, so this names frame_at again.
    ASSERT_EQ(synthesize(0x10, 0xFF000000 | (frame_at + 5)), game::exit_break);
    EXPECT_EQ(bytes(frame_at, pcm_bytes), aligned);
    EXPECT_EQ(bytes(state_at, state_bytes), aligned_rings);
    EXPECT_EQ(read_u32(kseg0(frame_at - 4)), 0xA5A5A5A5u);
    EXPECT_EQ(read_u32(kseg0(frame_at + frame_bytes)), 0xA5A5A5A5u);
}

// After the synthesis the dispatcher goes on with the parked chunk, the
// data area is the microcode data's again and the task words are kept.
TEST_F(Mp3Synthesis, LaterCommandsRunOnRestoredMemory) {
    // An unusual first multiplier, so that the check of 0xFF0 can recognise it.
    fill_frame(frame_at, 4, 0x00012345);
    fill_state(4);
    const std::vector<Command> list = {command(op_set_address, 0, state_at), command(op_load_overlay1, 0x04, frame_at),
                                       command(op_set_loop, 0, 0x4567F8)};
    ASSERT_EQ(run(list), game::exit_break);
    EXPECT_EQ(game::dmem_load_u32(0xFFC, 0), 0x4567F8u) << "the command after the synthesis ran";
    // This range lies inside the 0x010-0x89F that the synthesis tables covered, so it matches only
    // if the data was loaded again afterwards.
    for (uint32_t a = 0x010; a < 0x2C0; a++) {
        ASSERT_EQ(game::dmem_byte(a), read_u8(kseg0(data_at + a))) << "DMEM " << std::hex << a;
    }
    // The command words from 0x2C0 on were under the tables as well. Without their return the
    // dispatcher could not have read the third command.
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(game::dmem_load_u32(0x2C0 + 8 * i, 0), list[i].w0);
        EXPECT_EQ(game::dmem_load_u32(0x2C4 + 8 * i, 0), list[i].w1);
    }
    EXPECT_EQ(game::dmem_load_u32(0xFF0, 0), 0x00012345u) << "scale_a";
    EXPECT_EQ(game::dmem_load_u32(0xFF4, 0), state_at);
    EXPECT_EQ(game::dmem_load_u32(0xFF8, 0), data_at);
    // The rings went back over the parked chunk.
    for (uint32_t i = 0; i < state_bytes; i++) {
        ASSERT_EQ(read_u8(kseg0(state_at + i)), game::dmem_byte(game::synthesis_ring0 + i)) << i;
    }
}

// The bodies named as they run: every speech command goes to the overlay 1
// body and comes back through the overlay 0 body.
std::vector<std::string> trail;

// The body is a template argument so that each wrapper is a separate function with the signature
// run_ucode_bodies takes. The name is recorded before the body runs, so the trail shows the order
// of entry.
template <game::rsp_body* Body>
game::rsp_exit_reason recorded(uint8_t* rdram, game::rsp_ucode_state* state) {
    const char* name = Body == game::audio_ucode_base_body       ? "base"
                       : Body == game::audio_ucode_overlay0_body ? "overlay 0"
                                                                 : "overlay 1";
    trail.push_back(name);
    return Body(rdram, state);
}

TEST_F(Mp3Synthesis, BodiesAlternateForEachSpeechCommand) {
    fill_frame(frame_at, 1);
    fill_frame(frame_at + 0x800, 2);
    fill_state(3);
    // The second channel's rings and frame each sit 0x800 further on, clear of the first
    // channel's. Only the order of the bodies and the last command are checked here, not the
    // samples.
    prepare({command(op_set_address, 0, state_at), command(op_load_overlay1, 0x00, frame_at),
             command(op_set_address, 0, state_at + 0x800), command(op_load_overlay1, 0x00, frame_at + 0x800),
             command(op_set_loop, 0, 0x2468)});
    trail.clear();
    // Overlay 0 comes first and overlay 1 second, so the index matches the overlay's number.
    game::rsp_body* const overlays[] = {recorded<game::audio_ucode_overlay0_body>,
                                        recorded<game::audio_ucode_overlay1_body>};
    EXPECT_EQ(game::run_ucode_bodies(rdram, text_at, recorded<game::audio_ucode_base_body>, overlays),
              game::exit_break);
    // The base body appears once. After the second synthesis control stays in overlay 0, which
    // also runs the final loop command.
    EXPECT_EQ(trail, (std::vector<std::string>{"base", "overlay 1", "overlay 0", "overlay 1", "overlay 0"}));
    EXPECT_EQ(game::dmem_load_u32(0xFFC, 0), 0x2468u);
}

// The top of the slot repeats overlay 0, so the envelope mixer and mix run
// while the speech overlay is loaded.
TEST_F(Mp3Synthesis, OverlayOneBodyRunsTheRepeatedOverlayZeroCommands) {
    for (uint32_t target : {0x1D40u, 0x1FA4u}) {
        SCOPED_TRACE(target);
        fill_frame(frame_at, 1);
        prepare({command(op_set_address, 0, state_at), command(op_load_overlay1, 0, frame_at)});
        game::rsp_ucode_state state{};
        // The base body runs up to the speech command and asks for the overlay, leaving a state
        // the overlay 1 body can be entered with. Only the jump target is then replaced.
        ASSERT_EQ(game::audio_ucode_base_body(rdram, &state), game::exit_swap_overlay);
        state.jump_target = target;
        // A body reports an unknown target both by its result and by a printed line, so the output
        // is captured and checked too.
        testing::internal::CaptureStdout();
        EXPECT_NE(game::audio_ucode_overlay1_body(rdram, &state), game::exit_unhandled_jump_target);
        EXPECT_EQ(testing::internal::GetCapturedStdout().find("Unhandled jump target"), std::string::npos);
    }
}

// Only the synthesis' own start is code of the overlay 1 body in the slot;
// the command entries there lead into the middle of it.
TEST_F(Mp3Synthesis, OverlayOneBodyEntries) {
    struct Case {
        uint32_t target;
        uint32_t result;
    };
    const Case cases[] = {{0x1224, game::exit_swap_overlay}, {0x1240, game::exit_unhandled_jump_target}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        fill_frame(frame_at, 1);
        prepare({command(op_set_address, 0, state_at), command(op_load_overlay1, 0, frame_at)});
        game::rsp_ucode_state state{};
        ASSERT_EQ(game::audio_ucode_base_body(rdram, &state), game::exit_swap_overlay);
        state.jump_target = c.target;
        testing::internal::CaptureStdout();
        EXPECT_EQ(game::audio_ucode_overlay1_body(rdram, &state), c.result);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (c.result == game::exit_swap_overlay) {
            EXPECT_EQ(printed, "");
            // The finished synthesis asks for overlay 0 to be loaded at 0x1238. The distance to
            // text_at fits a text that starts at 0x1080: 0x1238 - 0x1080 = 0x1B8.
            EXPECT_EQ(state.dma_mem_address, 0x1238u);
            EXPECT_EQ(state.dma_dram_address, text_at + 0x1B8) << "overlay 0 from the slot on";
            EXPECT_EQ(state.jump_target, 0x11F0u);
            EXPECT_EQ(state.resume_address, 0x1194u);
            EXPECT_EQ(state.resume_delay_slot, 1);
        } else {
            // rfind with position 0 matches only at the start of the output, so text may follow
            // the message but not come before it.
            EXPECT_EQ(printed.rfind("Unhandled jump target 0x1240 in microcode fennik_audio_ucode", 0), 0u) << printed;
        }
    }
}

} // namespace mp3_synthesis_test
