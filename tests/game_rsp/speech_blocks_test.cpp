// Blocks of the real speech decoder, from a synthetic clip, synthesised by
// the microcode's speech command. The synthesis window here is the synthetic
// data image's, so only the hand-over is checked, not the samples.
#include <gtest/gtest.h>

#include <vector>

#include "audio_task.h"
#include "game/dialogue/speech.h"
#include "support/speech_codes.h"

namespace speech_blocks_test {

namespace sg = game::speech_globals;
using test::command;
using test::op_set_address;

// The synthesis of a block runs in overlay 1.
constexpr uint32_t op_synthesise = test::op_load_overlay1;
constexpr uint32_t reader_at = 0x80700000;
constexpr game::vaddr dec = sg::speech_decoder_state;

class SpeechBlocks : public test::AudioTask {
protected:
    void SetUp() override {
        AudioTask::SetUp();
        enter_game_routines();
        enter(reader_at, test::read_served_speech_clip);
        test::plant_speech_decoder_data(rdram);
        // Table 1 codes the value pairs (0,0), (0,1), (1,0) and (1,1) in one, two, three and three
        // bits, so the code 000 the test puts in each frame decodes to a pair of ones.
        const test::SpeechHuffmanAssets tables = test::build_speech_huffman_assets(
            {{1, {{0b1, 1, 0, 0}, {0b01, 2, 0, 1}, {0b001, 3, 1, 0}, {0b000, 3, 1, 1}}}, {32, {{0b1, 1, 0}, {0b0, 1, 15}}}});
        test::plant_speech_tables(rdram, &ctx, tables, kseg0(scratch_at + 0x10000), kseg0(scratch_at + 0x20000));
        write_u32(sg::speech_bitrate_table + 4 * 8, 40);
        write_u32(sg::speech_rate_table, 20);  // 144-byte frames
        write_u32(sg::voice_stream + game::voice_stream_record::state.offset, game::voice_state::playing);
    }
};

TEST_F(SpeechBlocks, DecodedBlocksRunThroughTheSpeechCommand) {
    test::BitWriter clip;
    for (uint32_t f = 0; f < 4; f++) {
        test::SpeechFrame frame;
        frame.big_values = 2;
        frame.global_gain = 230;
        frame.granule.put(0b000, 3).put(f & 1, 1).put(0, 1).put(0b000, 3).put(0, 2);  // lines 0..3
        test::put_speech_frame(clip, frame);
    }
    test::serve_speech_clip(clip.data());
    ASSERT_EQ(U32(call(game::speech_decoder_open, 0u, reader_at, static_cast<uint32_t>(clip.data().size()))), dec);
    const game::vaddr words = kseg0(scratch_at);
    const uint32_t state_at = scratch_at + 0x1000;
    // The 1,088 bytes hold two rings of 17 rows of 16 halfwords. They are cleared once, before the
    // loop, because each block continues from the state the previous one left.
    for (uint32_t i = 0; i < 1088; i += 4) write_u32(kseg0(state_at + i), 0);
    int blocks = 0;
    for (int f = 0; f < 4; f++) {
        if (U32(call(game::speech_decoder_next_frame, dec, words, words + 4)) == 0) continue;
        blocks++;
        // The decoder stores a kseg0 address in the first word, while the command takes a physical
        // one.
        const uint32_t block = read_u32(words) - 0x80000000u;
        // 580 halfwords are the block's two scale words (4) and its 576 subband samples. They are
        // copied before the run, since the output is written over the block from its first byte.
        std::vector<uint16_t> decoded(580);
        for (uint32_t i = 0; i < 580; i++) decoded[i] = read_u16(kseg0(block + 2 * i));
        ASSERT_EQ(run({command(op_set_address, 0, state_at), command(op_synthesise, 0, block)}), game::exit_break);
        // The 576 output samples take the block's place.
        bool sound = false, replaced = false;
        for (uint32_t i = 0; i < 576; i++) {
            sound |= read_u16(kseg0(block + 2 * i)) != 0;
            replaced |= read_u16(kseg0(block + 2 * i)) != decoded[i];
        }
        EXPECT_TRUE(sound) << "block " << blocks;
        EXPECT_TRUE(replaced) << "block " << blocks;
    }
    // One of the four calls hands over no block. The count also keeps the test from passing with
    // every call skipped.
    EXPECT_EQ(blocks, 3);
}

} // namespace speech_blocks_test
