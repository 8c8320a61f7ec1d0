/*
 * Checks the ADPCM decode command against a plain C++ decoder. A test prepares a task, plants the
 * codebook and frames in DMEM, dispatches, and then compares the samples in DMEM and the saved
 * state in console memory with the reference. The planting has to come between the preparation and
 * the dispatch. The reference keeps its last two outputs between calls, just as the command
 * carries its state from one run to the next.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sample_task.h"

namespace adpcm_decode_test {

using test::command;
using test::op_adpcm_decode;

// The odd start puts the frames' halfwords off their natural alignment.
constexpr uint32_t in_offset = 3;      // frames at DMEM 0x503
constexpr uint32_t out_offset = 0x300; // state at 0x800, samples from 0x820
constexpr uint32_t state_at = 0x300000, loop_at = 0x300100;

using Book = std::vector<std::array<int16_t, 16>>; // per predictor: row A, then row B

// The textbook decoder: a 4-bit nibble shifted left by the scale (by 12 from
// scale 12 on), predicted in Q11 from the two outputs before, the sum taken
// in 32 bits. `reversed` reads the nibbles of each halfword low first.
struct Reference {
    const Book& book;
    bool reversed = false;
    int16_t prev2 = 0, prev1 = 0;

    // A frame is 9 bytes and gives 16 samples: a header with the scale in its high nibble and the
    // predictor in its low one, then 8 bytes of nibbles. An incomplete frame at the end is left
    // out.
    std::vector<int16_t> decode(const std::vector<uint8_t>& frames) {
        std::vector<int16_t> out;
        for (size_t f = 0; f + 9 <= frames.size(); f += 9) {
            const int scale = frames[f] >> 4;
            const auto& rows = book[frames[f] & 15];
            int x[16];
            for (int i = 0; i < 16; i++) {
                const int halfword = frames[f + 1 + 2 * (i / 4)] << 8 | frames[f + 2 + 2 * (i / 4)];
                const int k = reversed ? 3 - i % 4 : i % 4;
                // For the bytes 0x78 0x10 the halfword is 0x7810, and k = 0 picks 7, then k = 1
                // picks 8, which stands for -8.
                const int nibble = (halfword >> (12 - 4 * k)) & 15;
                const int value = nibble >= 8 ? nibble - 16 : nibble;
                x[i] = value * (1 << (scale < 12 ? scale : 12));
            }
            for (int g = 0; g < 16; g += 8) {
                int16_t y[8];
                for (int i = 0; i < 8; i++) {
                    // The sum is unsigned so that it wraps at 32 bits, since signed overflow is
                    // undefined in C++. The factor 2048 is 1.0 in Q11.
                    uint32_t sum = (uint32_t)(rows[i] * prev2) + (uint32_t)(rows[8 + i] * prev1) + 2048u * (uint32_t)x[g + i];
                    // Row B also weighs the earlier inputs of the same group of eight: for i = 2
                    // this adds rows[9] * x[g] and rows[8] * x[g + 1].
                    for (int j = 0; j < i; j++) sum += (uint32_t)(rows[8 + i - 1 - j] * x[g + j]);
                    y[i] = test::saturate((int64_t)(int32_t)sum >> 11);
                }
                // The group's last two outputs predict the next group, and they stay in the struct
                // for the next call.
                prev2 = y[6], prev1 = y[7];
                out.insert(out.end(), y, y + 8);
            }
        }
        return out;
    }
};

class AdpcmDecode : public test::SampleTask {
protected:
    std::mt19937 rng{1234};

    // With range 4096 the coefficients reach 2.0 in Q11. With 32767 they are large enough to make
    // the sums wrap and the outputs saturate.
    Book random_book(int predictors, int range) {
        std::uniform_int_distribution<int> value(-range, range);
        Book book(predictors);
        for (auto& rows : book)
            for (auto& c : rows) c = (int16_t)value(rng);
        return book;
    }
    std::vector<uint8_t> random_frames(int count, int predictors) {
        std::vector<uint8_t> frames;
        for (int f = 0; f < count; f++) {
            frames.push_back((uint8_t)((rng() % 16) << 4 | rng() % predictors));
            for (int i = 0; i < 8; i++) frames.push_back((uint8_t)rng());
        }
        return frames;
    }
    // After prepare(): codebook at 0x400, frames at the input.
    void place(const Book& book, const std::vector<uint8_t>& frames) {
        // A predictor takes 32 bytes, so eight of them fill 0x400 to 0x4FF and end just before the
        // input area.
        for (size_t p = 0; p < book.size(); p++)
            for (uint32_t i = 0; i < 16; i++) game::dmem_store_u16(0x400 + 32 * (uint32_t)p + 2 * i, 0, (uint16_t)book[p][i]);
        for (size_t i = 0; i < frames.size(); i++) game::dmem_byte(0x500 + in_offset + (uint32_t)i) = frames[i];
    }
    static test::Command decode(uint32_t flags, uint32_t bytes) {
        return command(op_adpcm_decode, state_at, flags << 28 | bytes << 16 | in_offset << 12 | out_offset);
    }
};

// Frames of every scale and predictor, over two commands that carry the
// decoder state through console memory; also with the nibble order the
// constants reverse.
TEST_F(AdpcmDecode, MatchesTheTextbookDecoderAcrossCommands) {
    test::on_every_vector_path([&] {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(reversed);
            // Each mask is paired with the factor that lifts its nibble to the top four bits:
            // 0x000F * 4096 and 0x00F0 * 256 are both 0xF000.
            const test::Lanes reversed_fields = {0x000F, 0x00F0, 0x0F00, 0xF000, 4096, 256, 16, 1};
            set_data_vector(0x030, reversed ? reversed_fields : test::nibble_fields);
            for (int range : {4096, 32767}) {
                const Book book = random_book(8, range);
                Reference reference{book, reversed};
                // Flag 1 starts from zero, and flag 0 then goes on from the state the first
                // command saved. The same reference object serves both, so its history carries
                // over too. The 320 bytes are 160 samples, or 10 frames.
                for (uint32_t flags : {1u, 0u}) {
                    const std::vector<uint8_t> frames = random_frames(10, 8);
                    prepare({decode(flags, 320)});
                    place(book, frames);
                    ASSERT_EQ(dispatch(), game::exit_break);
                    const std::vector<int16_t> want = reference.decode(frames);
                    EXPECT_EQ(get(0x820, 160), want);
                    EXPECT_EQ(get_console(state_at, 16), std::vector<int16_t>(want.end() - 16, want.end()));
                }
            }
        }
    });
}

TEST_F(AdpcmDecode, FlagsChooseTheStartAndCountsRoundUpToFrames) {
    enum class From { zero, own, loop };
    // A frame gives 32 bytes of output, so 33 bytes need 2 frames and 1 byte needs 1. A count of 0
    // decodes nothing but still copies the chosen start state to the output and saves it: with
    // flag 2 the loop state replaces the decoder's own.
    struct Case {
        uint32_t flags, bytes;
        From from;
        int frames;
    };
    const Case cases[] = {{1, 0, From::zero, 0}, {1, 32, From::zero, 1}, {0, 33, From::own, 2},
                          {0, 1, From::own, 1},  {2, 32, From::loop, 1}, {0, 0, From::own, 0},
                          {2, 0, From::loop, 0}};
    std::vector<int16_t> own(16), loop(16);
    for (int i = 0; i < 16; i++) own[i] = (int16_t)(100 + i), loop[i] = (int16_t)(-300 - i);
    // Console memory right after the 32-byte state is the game's, not the decoder's.
    const std::vector<int16_t> beyond = {0x1357, -0x2468};
    const Book book = random_book(8, 4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " bytes " << c.bytes);
        put_console(state_at, own);
        put_console(state_at + 32, beyond);
        put_console(loop_at, loop);
        const std::vector<uint8_t> frames = random_frames(3, 8);
        prepare({command(test::op_set_loop, 0, loop_at), decode(c.flags, c.bytes)});
        place(book, frames);
        // The fill covers the state and three frames, while at most two are decoded, so the byte
        // after the last sample is still 0xEE if nothing ran over.
        for (uint32_t i = 0; i < 32 * 3 + 32; i++) game::dmem_byte(0x800 + i) = 0xEE;
        ASSERT_EQ(dispatch(), game::exit_break);

        std::vector<int16_t> start = c.from == From::own ? own : c.from == From::loop ? loop : std::vector<int16_t>(16);
        // Only the last two of the 16 state samples feed the prediction.
        Reference reference{book, false, start[14], start[15]};
        std::vector<int16_t> all = start;
        const std::vector<int16_t> decoded = reference.decode(std::vector<uint8_t>(frames.begin(), frames.begin() + 9 * c.frames));
        all.insert(all.end(), decoded.begin(), decoded.end());
        EXPECT_EQ(get(0x800, all.size()), all);
        EXPECT_EQ(game::dmem_byte(0x800 + 2 * (uint32_t)all.size()), 0xEE) << "nothing past the last frame";
        EXPECT_EQ(get_console(state_at, 16), std::vector<int16_t>(all.end() - 16, all.end()));
        EXPECT_EQ(get_console(state_at + 32, 2), beyond) << "only the 32 bytes of the state are written";
        EXPECT_EQ(get_console(loop_at, 16), loop) << "the loop state is only read";
    }
}

// With no prediction (zero codebook, the sample weight alone) the outputs are
// the scaled nibbles: scales 12 to 15 leave them at 12 bits up.
TEST_F(AdpcmDecode, ScalesTwelveAndUpSkipScaling) {
    const Book book(1);
    for (uint32_t scale = 0; scale < 16; scale++) {
        SCOPED_TRACE(scale);
        prepare({decode(1, 32)});
        // The bytes give 7, -8, 1, 0, -1 at the start and -8, -1 at the end. At scale 3 the first
        // two become 56 and -64; from scale 12 on they are 28672 and -32768, which just fits 16
        // bits.
        place(book, {(uint8_t)(scale << 4), 0x78, 0x10, 0xF0, 0, 0, 0, 0, 0x8F});
        ASSERT_EQ(dispatch(), game::exit_break);
        const int shift = scale < 12 ? (int)scale : 12;
        const std::vector<int16_t> out = get(0x820, 16);
        EXPECT_EQ(out[0], (int16_t)(7 * (1 << shift)));
        EXPECT_EQ(out[1], (int16_t)(-8 * (1 << shift)));
        EXPECT_EQ(out[2], (int16_t)(1 << shift));
        EXPECT_EQ(out[4], (int16_t)(-1 * (1 << shift)));
        EXPECT_EQ(out[14], (int16_t)(-8 * (1 << shift)));
        EXPECT_EQ(out[15], (int16_t)(-1 * (1 << shift)));
    }
}

} // namespace adpcm_decode_test
