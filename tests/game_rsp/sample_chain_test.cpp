#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sample_task.h"

namespace sample_chain_test {

using test::command;

// One voice as the game plays it, chunk by chunk: a hand-made ADPCM note
// (a 4-bit sine of period 32 with no prediction) decoded, resampled by 1.5
// with linear taps and mixed into the main left mix, one task per chunk.
class SampleChain : public test::SampleTask {
protected:
    static constexpr uint32_t frames_at = 0x300000, codebook_at = 0x310000, output_at = 0x320000;
    static constexpr uint32_t decoder_at = 0x330000, resampler_at = 0x330100, mixer_at = 0x330200;
    static constexpr double source_period = 32.0;
    static constexpr uint32_t pitch = 0xC000; // 0x8000 is 1: 1.5 source samples per output
    static constexpr int chunks = 8;

    void SetUp() override {
        SampleTask::SetUp();
        for (uint32_t r = 0; r < 64; r++) {
            const double f = r / 64.0;
            poke_data_u16(test::tap_table + 8 * r, 0);
            poke_data_u16(test::tap_table + 8 * r + 2, 0);
            poke_data_u16(test::tap_table + 8 * r + 4, (uint16_t)std::lround((1 - f) * 32767));
            poke_data_u16(test::tap_table + 8 * r + 6, (uint16_t)std::lround(f * 32767));
        }
        for (uint32_t f = 0; f < 200; f++) {
            write_u8(kseg0(frames_at + 9 * f), 11 << 4); // scale 11, predictor 0
            for (uint32_t i = 0; i < 16; i += 2) {
                const auto nibble = [&](uint32_t n) {
                    return (uint8_t)(std::lround(7 * std::sin(2 * M_PI * (n + 0.5) / source_period)) & 15);
                };
                write_u8(kseg0(frames_at + 9 * f + 1 + i / 2), (uint8_t)(nibble(16 * f + i) << 4 | nibble(16 * f + i + 1)));
            }
        }
        for (uint32_t i = 0; i < 32; i++) write_u8(kseg0(codebook_at + i), 0);
    }
};

TEST_F(SampleChain, ANoteRendersItsResampledPitch) {
    uint32_t next = 0, decoded_frames = 0, fraction = 0;
    for (int chunk = 0; chunk < chunks; chunk++) {
        // Decode the frames up to the last sample this chunk's 184 outputs
        // reach; the decoder's state area still holds the frame before, where
        // the resampler's input may begin.
        const uint32_t consumed = (fraction + 2 * pitch * 184) >> 16;
        const uint32_t frames = (next + consumed + 15) / 16 - decoded_frames;
        const uint32_t source = frames_at + 9 * decoded_frames, skew = source & 7;
        const uint32_t input = 0x420 + 2 * (next - 16 * decoded_frames);
        const bool first = chunk == 0;
        std::vector<test::Command> list = {
            command(test::op_load_codebook, 32, codebook_at),
            command(test::op_load_buffer, (9 * frames + skew) << 12, source),
            command(test::op_adpcm_decode, decoder_at, (first ? 1u : 0u) << 28 | frames * 32 << 16 | skew << 12 | 0x400),
            command(test::op_resample, resampler_at, (first ? 1u : 0u) << 30 | pitch << 14 | input << 2),
            command(test::op_clear_buffer, 0x4E0, 368),
        };
        if (first) {
            list.push_back(command(test::op_set_volume, 6 << 16 | 0x4000, 0x7FFC0000));
            list.push_back(command(test::op_set_volume, 4 << 16, 0));
            list.push_back(command(test::op_set_volume, 0 << 16 | 0x4000, 0));
        }
        list.push_back(command(test::op_envelope_mix, first ? 0x10000u : 0u, mixer_at));
        list.push_back(command(test::op_save_buffer, 368 << 12 | 0x4E0, output_at + 368 * chunk));
        ASSERT_EQ(run(list), game::exit_break) << "chunk " << chunk;
        next += consumed;
        fraction = (fraction + 2 * pitch * 184) & 0xFFFF;
        decoded_frames += frames;
    }

    const std::vector<int16_t> out = get_console(output_at, 184 * chunks);
    std::vector<double> rising;
    for (size_t n = 1; n < out.size(); n++) {
        if (out[n - 1] < 0 && out[n] >= 0) rising.push_back((double)(n - 1) + (double)-out[n - 1] / (out[n] - out[n - 1]));
    }
    ASSERT_GE(rising.size(), 60u);
    const double period = (rising.back() - rising.front()) / (double)(rising.size() - 1);
    // A sample lost or repeated at any chunk boundary would move this by 0.015.
    EXPECT_NEAR(period, source_period / 1.5, 0.005);
    int peak = 0;
    for (int16_t v : out) peak = std::max(peak, std::abs((int)v));
    EXPECT_GT(peak, 2000) << "the note is audible";
}

} // namespace sample_chain_test
