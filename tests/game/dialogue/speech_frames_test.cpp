// The speech decoder's frame layer over synthetic clips served through the
// player's reader and a faked DMA routine; the frame routine is faked to
// consume each frame's main data.
#include <string>

#include "game/dialogue/speech.h"
#include "game/frame.h"
#include "speech_fixture.h"
#include "support/bit_writer.h"

namespace test {
namespace {

namespace sg = game::speech_globals;
namespace ds = game::speech_state;

constexpr game::vaddr dec = sg::speech_decoder_state;
constexpr uint32_t text_hook = 0x80380000;
constexpr game::vaddr scratch = 0x80390000;

// The header and side-information choices that a test varies. The defaults give a mono frame of
// 144 bytes without text; bitrate index 8 is the one bitrate entry that SetUp fills.
struct Frame {
    uint32_t sampling_frequency = 0;
    uint32_t mode = 3;
    uint32_t padding = 0;
    uint32_t text = 0;
    uint32_t window_switching = 0;
    uint32_t bitrate_index = 8;
};

class SpeechFrames : public SpeechFixture {
protected:
    void SetUp() override {
        SpeechFixture::SetUp();
        // Frame length is 72 * 40 / 20 = 144 bytes plus padding. The three rate entries are equal,
        // so a different sampling_frequency changes the header but not the length.
        write_u32(sg::speech_bitrate_table + 4 * 8, 40);
        for (uint32_t i = 0; i < 3; i++) write_u32(sg::speech_rate_table + 4 * i, 20);
        // The frame routine: consumes the frame's main data and yields a block.
        neighbours.fake(game::fn::speech_decode_frame, [](uint8_t* r, recomp_context* c) {
            const uint32_t main_len = game::read_u32(r, dec + ds::main_len);
            // Reading through the decoder's own read_fn moves the stream past the main data, so
            // that the next header search begins where the frame ends.
            game::call_address(r, c, game::read_u32(r, dec + ds::read_fn), 0u, scratch, main_len, -1);
            c->r2 = 1;
        });
        neighbours.fake(text_hook, [this](uint8_t* r, recomp_context* c) {
            std::string s;
            // The limit of 300 keeps an unterminated text from running on through memory.
            for (uint32_t i = 0; i < 300 && game::read_u8(r, U32(c->r5) + i) != 0; i++) s += static_cast<char>(game::read_u8(r, U32(c->r5) + i));
            texts.push_back({U32(c->r4), s, U32(c->r6)});
        });
        call(game::speech_decoder_set_print_hook, text_hook);
    }
    // A header, mono or stereo side information and zeroed main data.
    static void frame(BitWriter& w, const Frame& f) {
        w.bytes({0xFF, 0xF3}).put(f.bitrate_index, 4).put(f.sampling_frequency, 2).put(f.padding, 1).put(0, 1);
        w.put(f.mode, 2).put(1, 2).put(f.text, 1).put(0, 1).put(0, 2);
        const unsigned channels = f.mode == 3 ? 1 : 2;
        w.put(0x5A, 8).put(0, channels == 1 ? 1 : 2);
        for (unsigned c = 0; c < channels; c++) {
            // The field values differ from one another, so a field read from the wrong place shows
            // up in a test.
            w.put(0x123, 12).put(0x101, 9).put(210, 8).put(0x1F0, 9).put(f.window_switching, 1);
            // Both branches write 22 bits, so a channel takes 39 + 22 + 2 = 63 bits either way.
            // With the 9 bits before it, mono side information is 72 bits or 9 bytes; stereo is 10
            // + 126 = 136 bits or 17 bytes.
            if (f.window_switching) w.put(2, 2).put(1, 1).put(7, 5).put(9, 5).put(1, 3).put(2, 3).put(3, 3);
            else w.put(3, 5).put(4, 5).put(5, 5).put(6, 4).put(5, 3);
            w.put(1, 1).put(1, 1);
        }
        // What is left of the frame after header and side information: 131 bytes for mono without
        // padding, 123 for stereo.
        const unsigned main_len = 144 + f.padding - 4 - (channels == 1 ? 9 : 17);
        for (unsigned i = 0; i < main_len; i++) w.put(0, 8);
    }
    // Returns the decoder's address, or 0 when the clip is refused. The clip is planted first
    // because opening already reads from it.
    uint32_t open(const std::vector<uint8_t>& clip) {
        plant_clip(clip);
        return U32(call(game::speech_decoder_open, 0u, 0x151F3C4Cu, static_cast<uint32_t>(clip.size())));
    }
    // The two scratch words receive the block's address and a second result; they hold the latest
    // call's values only.
    uint32_t next() { return U32(call(game::speech_decoder_next_frame, dec, scratch + 0x1000, scratch + 0x1004)); }
    int32_t get(game::RecordField<int32_t> f) { return static_cast<int32_t>(read_u32(dec + f)); }

    struct Text {
        uint32_t handle;
        std::string text;
        uint32_t length;
    };
    std::vector<Text> texts;
};

TEST_F(SpeechFrames, BitsAcrossByteBoundaries) {
    const uint8_t bytes[] = {0xA5, 0x3C, 0xF0, 0x0F, 0x96, 0x69, 0xC3, 0x5A};
    game::write_bytes(rdram, scratch, bytes, sizeof bytes);
    uint64_t all = 0;
    for (const uint8_t b : bytes) all = all << 8 | b;
    for (uint32_t position = 0; position < 32; position++) {
        // The furthest read ends at bit 31 + 25 = 56, inside the 64 bits of the pattern. Counting
        // starts at 1 because a shift by 64 would be undefined.
        for (uint32_t n = 1; n <= 25; n++) {
            write_u32(scratch + 0x100, position);
            // The left shift drops the bits before position and the right shift keeps the top n:
            // position 4 and n 8 give 0x53 from 0xA53C.
            const uint32_t expected = static_cast<uint32_t>((all << position) >> (64 - n));
            EXPECT_EQ(U32(call(game::bits_get, scratch, scratch + 0x100, n)), expected) << position << " " << n;
            EXPECT_EQ(read_u32(scratch + 0x100), position + n);
        }
    }
}

TEST_F(SpeechFrames, FillerIsSkippedAndTheFirstFrameIsRead) {
    BitWriter w;
    // Neither byte is 0xFF, so no sync pattern can start in the filler.
    w.bytes({0xF3, 0xF3});
    frame(w, {.padding = 1});
    // Non-zero values planted beforehand show that opening clears the overlap of an earlier clip.
    for (uint32_t i = 0; i < 576; i++) write_f32(dec + ds::overlap[i], 1.0f);
    EXPECT_EQ(open(w.data()), dec);
    // Two filler bytes, the header and the mono side information: the stream stands at 15, the
    // start of the main data.
    EXPECT_EQ(get(ds::stream_pos), 2 + 4 + 9);
    EXPECT_EQ(get(ds::seek_arg), 0);
    EXPECT_EQ(read_f32(dec + ds::overlap[575]), 0.0f);
    EXPECT_EQ(get(ds::nch), 1);
    EXPECT_EQ(get(ds::mode_extension), 1);
    EXPECT_EQ(get(ds::main_data_begin), 0x5A);
    EXPECT_EQ(get(ds::part2_3_length), 0x123);
    EXPECT_EQ(get(ds::big_values), 0x101);
    EXPECT_EQ(get(ds::global_gain), 210);
    EXPECT_EQ(get(ds::scalefac_compress), 0x1F0);
    EXPECT_EQ(get(ds::table_select[2]), 5);
    EXPECT_EQ(get(ds::region0_count), 6);
    EXPECT_EQ(get(ds::region1_count), 5);
    EXPECT_EQ(get(ds::count1table_select), 1);
    EXPECT_EQ(get(ds::main_len), 72 * 40 / 20 + 1 - 4 - 9);
    EXPECT_EQ(read_u32(dec + ds::decode_frame_fn), game::fn::speech_decode_frame.address);
}

// Opening and the next-frame routine search through speech_header_search's
// entry, and the header and side information are read through bits_get's:
// a mod's replacement of either is what the decoder reaches.
TEST_F(SpeechFrames, SearchesAndHeaderBitsGoThroughTheirEntries) {
    std::vector<int32_t> offsets;
    // The fake notes the offset argument and then runs the real search, so decoding goes on as
    // usual.
    neighbours.fake(game::fn::speech_header_search, [&](uint8_t* r, recomp_context* c) {
        offsets.push_back(S32(c->r5));
        game::speech_header_search(r, c);
    });
    std::vector<uint32_t> widths;
    neighbours.fake(game::fn::bits_get, [&](uint8_t* r, recomp_context* c) {
        widths.push_back(U32(c->r6));
        game::bits_get(r, c);
    });
    BitWriter w;
    frame(w, {});
    frame(w, {});
    ASSERT_EQ(open(w.data()), dec);
    // Twelve header fields, then the side information's: main_data_begin first.
    ASSERT_GE(widths.size(), 13u);
    // The twelve header widths add up to 20 bits; the other 12 of the 32 are the sync pattern,
    // which is not read through bits_get.
    EXPECT_EQ((std::vector<uint32_t>(widths.begin(), widths.begin() + 13)),
              (std::vector<uint32_t>{1, 2, 1, 4, 2, 1, 1, 2, 2, 1, 1, 2, 8}));
    EXPECT_EQ(next(), 1u);
    EXPECT_EQ(next(), 1u);
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 0, -1}));
}

TEST_F(SpeechFrames, WindowSwitchingSideInformation) {
    // A window-switching granule carries no region counts, so a planted 11 shows whether the
    // decoder writes the field anyway.
    write_u32(dec + ds::region0_count, 11);
    BitWriter w;
    frame(w, {.window_switching = 1});
    ASSERT_EQ(open(w.data()), dec);
    EXPECT_EQ(get(ds::block_type), 2);
    EXPECT_EQ(get(ds::mixed_block_flag), 1);
    EXPECT_EQ(get(ds::table_select[0]), 7);
    EXPECT_EQ(get(ds::table_select[1]), 9);
    // Only two table numbers are in the stream for such a granule; the third reads as 0.
    EXPECT_EQ(get(ds::table_select[2]), 0);
    EXPECT_EQ(get(ds::subblock_gain[2]), 3);
    EXPECT_EQ(get(ds::region0_count), 11) << "left as it was";
    EXPECT_EQ(get(ds::scalefac_scale), 1);
}

TEST_F(SpeechFrames, ClipsThatCannotOpen) {
    struct Start {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Start starts[] = {
        {"MPEG-1", {0xFF, 0xFB, 0x50, 0xC4}}, {"CRC", {0xFF, 0xF2, 0x50, 0xC4}}, {"layer code 3", {0xFF, 0xFF, 0x50, 0xC4}},
        {"not a frame", {0x00, 0xFF, 0xF3}},   {"empty", {}},                       {"short header", {0xFF, 0xF3, 0x50}},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(open(s.bytes), 0u);
        EXPECT_EQ(get(ds::first_seen), 0) << "a refused header fixes nothing";
    }
    BitWriter short_side;
    frame(short_side, {});
    std::vector<uint8_t> cut = short_side.data();
    // Eight of the nine side-information bytes: the header is complete but the read after it falls
    // short.
    cut.resize(4 + 8);
    EXPECT_EQ(open(cut), 0u);
    // Entry 0 is the rate that this clip's header selects, and the frame length is divided by it.
    write_u32(sg::speech_rate_table, 0);
    EXPECT_EQ(open(short_side.data()), 0u) << "a rate of 0 ends the clip";
}

TEST_F(SpeechFrames, TheFirstHeaderFixesLaterClips) {
    BitWriter first, other_rate, other_mode;
    frame(first, {});
    frame(other_rate, {.sampling_frequency = 1});
    frame(other_mode, {.mode = 0});
    ASSERT_EQ(open(first.data()), dec);
    EXPECT_EQ(open(other_rate.data()), 0u);
    EXPECT_EQ(open(other_mode.data()), 0u);
    // The refused clips in between have not replaced what the first header fixed.
    EXPECT_EQ(open(first.data()), dec);
}

TEST_F(SpeechFrames, FramesTextsAndTheEnd) {
    BitWriter w;
    frame(w, {.text = 1});
    // The text follows the frame's main data directly, and its terminator is counted in the length
    // of 4.
    w.bytes({'a', 'b', 'c', 0});
    frame(w, {});
    ASSERT_EQ(open(w.data()), dec);
    EXPECT_EQ(next(), 1u);
    // Blocks lie 1160 bytes apart, 8 bytes ahead of 576 16-bit samples, so the first one returned
    // is in slot 1 of the ring.
    EXPECT_EQ(read_u32(scratch + 0x1000), dec + ds::out_ring + 1160);
    EXPECT_EQ(read_u32(scratch + 0x1004), 1u);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].handle, 0u);
    EXPECT_EQ(texts[0].text, "abc");
    EXPECT_EQ(texts[0].length, 4u);
    EXPECT_EQ(next(), 1u) << "the search goes on after the text";
    // Set to playing so that the change to stopping at the clip's end can be seen.
    set_state(game::voice_state::playing);
    EXPECT_EQ(next(), 0u);
    EXPECT_EQ(state(), game::voice_state::stopping);
    // The call that found the end has moved the ring on too.
    EXPECT_EQ(get(ds::ring_index), 3);
}

TEST_F(SpeechFrames, TextsAreBoundedAndTerminated) {
    BitWriter w;
    frame(w, {.text = 1});
    // No terminator is written: the decoder has to stop at 255 characters and add its own, which
    // makes the length 256. The hook would collect up to 300, so a longer text would be noticed.
    for (int i = 0; i < 300; i++) w.put('x', 8);
    ASSERT_EQ(open(w.data()), dec);
    EXPECT_EQ(next(), 1u);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, std::string(255, 'x'));
    EXPECT_EQ(texts[0].length, 256u);
}

} // namespace
} // namespace test
