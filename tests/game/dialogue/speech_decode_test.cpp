// The speech decoder's stages over synthetic main data, code tables built
// from small code lists and the standard's 22.05 kHz band layouts: Huffman
// regions, pairs and quadruples, scale factors, requantisation, reorder and
// alias reduction, the transforms against direct cosine sums, and the frame
// driver from the reservoir to the output block.
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "game/dialogue/speech.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "speech_fixture.h"
#include "support/bit_writer.h"
#include "support/library_copies.h"

namespace test {
namespace speech_decode_test {

namespace sg = game::speech_globals;
namespace ds = game::speech_state;

constexpr game::vaddr dec = sg::speech_decoder_state;

// Table 1: four short codes. Table 24: an escape value, and codes longer
// than the 8-bit lookup with gaps that leave the tree incomplete. Tables 32
// and 33: quadruples, the same bits giving other values in each.
const SpeechCode pair00{0b1, 1, 0, 0}, pair01{0b01, 2, 0, 1}, pair10{0b001, 3, 1, 0}, pair11{0b000, 3, 1, 1};
// Table 24's value 15 is an escape: extra bits follow the code and are added to 15. The 10-bit
// code does not fit the 8-bit lookup, so it has to be found by walking the tree.
const SpeechCode esc_x{0b1, 1, 15, 0}, esc_y{0b01, 2, 0, 15}, long75{0b0000000001, 10, 7, 5};
// A quadruple's value holds one bit per line, the highest for the first line. So 8 sets only the
// first of four lines, 1 only the last and 15 all of them, and each set line is followed by a sign
// bit in the data.
const SpeechCode quad0{0b1, 1, 0}, quad1{0b00, 2, 1}, quad8{0b011, 3, 8}, quad15{0b0100, 4, 15};
const SpeechCode quad_b6{0b1, 1, 0b0110}, quad_b9{0b0, 1, 0b1001};

SpeechHuffmanAssets test_tables() {
    // Table 24 has no code that begins 00001: after four zeros only the two 10-bit codes go on,
    // and both go on with zeros. BrokenTreesAndTablesStayBounded relies on that gap.
    return build_speech_huffman_assets({
        {1, {pair00, pair01, pair10, pair11}},
        {24, {esc_x, esc_y, {0b001, 3, 1, 1}, {0b0001, 4, 2, 3}, long75, {0b0000000000, 10, 3, 7}}},
        {32, {quad0, quad1, quad8, quad15, {0b0101, 4, 10}}},
        {33, {quad_b6, quad_b9}},
    });
}

// Runs single stages directly on the decoder's record: a test writes the fields a stage reads,
// calls it, and reads back the fields it leaves. No frame header or side information is parsed
// here.
class SpeechStages : public SpeechFixture {
protected:
    void SetUp() override {
        SpeechFixture::SetUp();
        plant_decoder(test_tables());
    }
    void set(game::RecordField<int32_t> f, int32_t v) { write_u32(dec + f, static_cast<uint32_t>(v)); }
    int32_t get(game::RecordField<int32_t> f) { return static_cast<int32_t>(read_u32(dec + f)); }
    // Puts the bits at the start of the buffer and the read position at bit 0. Bytes behind the
    // new data keep what an earlier call left there, so in_fill is what marks the end of the
    // delivered bits.
    void main_data(const BitWriter& w) {
        game::write_bytes(rdram, dec + ds::in_buf, w.data().data(), w.data().size());
        set(ds::in_fill, static_cast<int32_t>(w.data().size()));
        set(ds::main_bitpos, 0);
    }
    // A long-block granule with no scale-factor bits.
    void granule(int32_t big_values, std::array<int32_t, 3> tables, int32_t part2_3_length) {
        set(ds::big_values, big_values);
        for (uint32_t r = 0; r < 3; r++) set(ds::table_select[r], tables[r]);
        set(ds::part2_3_length, part2_3_length);
        set(ds::scalefac_compress, 0);
    }
    void huffman() { call(game::speech_huffman_decode, dec, 0u, 0u); }
    uint32_t mag(uint32_t i) { return read_u16(dec + ds::q_mag[i]); }
    uint32_t sign(uint32_t i) { return read_u8(dec + ds::q_sign[i]); }
    void fill_lines(uint16_t magnitude, uint8_t sign_byte) {
        for (uint32_t i = 0; i < 578; i++) {
            write_u16(dec + ds::q_mag[i], magnitude);
            write_u8(dec + ds::q_sign[i], sign_byte);
        }
    }
};

TEST_F(SpeechStages, PairsTableZeroRegionAndQuadruples) {
    fill_lines(9, 0);
    BitWriter w;
    // A sign bit follows only a nonzero value, with 1 for negative. The three pairs of region 0
    // therefore take 5, 1 and 3 bits, and the quadruples start at bit 9.
    put_code(w, pair11).put(1, 1).put(0, 1);  // lines 0, 1: -1, +1
    put_code(w, pair00);                      // lines 2, 3
    put_code(w, pair01).put(1, 1);            // lines 4, 5: 0, -1
    // Region 1 (lines 6, 7) has table 0: no bits.
    put_code(w, quad15).put(0b1010, 4);       // lines 8..11
    put_code(w, quad8).put(1, 1);             // lines 12..15
    put_code(w, quad1).put(0, 1);             // lines 16..19
    const int32_t bits = static_cast<int32_t>(w.bits());
    main_data(w);
    granule(4, {1, 0, 1}, bits);
    huffman();
    const uint32_t mags[20] = {1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1};
    const uint32_t signs[20] = {1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 20; i++) {
        EXPECT_EQ(mag(i), mags[i]) << i;
        if (mags[i] != 0) {
            EXPECT_EQ(sign(i), signs[i]) << i;
        }
    }
    for (uint32_t i = 20; i < 576; i++) ASSERT_EQ(mag(i), 0u) << i;
    // The count is the end of the last quadruple decoded: 8 lines of pairs and three quadruples
    // give 8 + 12 = 20, and the other 556 lines are zero.
    EXPECT_EQ(get(ds::nz_count), 20);
    EXPECT_EQ(get(ds::zero_count), 556);
    EXPECT_EQ(get(ds::main_bitpos), bits);
}

// The regions and the count1 lines are decoded through the pair and
// quadruple entries, so a replacement at either address is reached: each is
// handed the buffer, the position word (at the bit the region starts), its
// table and lines, and two words holding the first line's magnitude and sign
// addresses. An empty last region is still handed to its table's entry.
TEST_F(SpeechStages, PairsAndQuadruplesGoThroughTheirEntries) {
    // Serves both routines. The third member holds linbits for pairs and the end bit for
    // quadruples, whose end member is filled with 0 because that call has no such argument.
    struct Seen {
        uint32_t table, first, linbits_or_end_bit, end, position, magnitude, sign;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> pairs, quads;
    // The two words must be read when the call is entered, since the arguments are only the
    // addresses of those words and not the line addresses themselves.
    const auto words = [this](const test::DeclaredCall& d) {
        EXPECT_EQ(d.address("in_buf"), dec + ds::in_buf.offset);
        EXPECT_EQ(d.address("position"), dec + ds::main_bitpos.offset);
        return std::pair{read_u32(d.address("magnitudes")), read_u32(d.address("signs"))};
    };
    // Each replacement notes the call before it runs the real routine, so the position seen is
    // where the region begins, and the decoding after it goes on as usual.
    neighbours.fake(game::fn::huff_decode_pairs, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall d = neighbours.last(game::fn::huff_decode_pairs);
        // Inside this lambda sg is the sign address and hides the namespace alias of the same
        // name.
        const auto [m, sg] = words(d);
        pairs.push_back({d.u32("table"), d.u32("first"), d.u32("linbits"), d.u32("end"),
                         read_u32(dec + ds::main_bitpos), m, sg});
        game::huff_decode_pairs(r, c);
    });
    neighbours.fake(game::fn::huff_decode_quads, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall d = neighbours.last(game::fn::huff_decode_quads);
        const auto [m, sg] = words(d);
        quads.push_back({d.u32("table"), d.u32("first"), d.u32("end_bit"), 0, read_u32(dec + ds::main_bitpos), m, sg});
        game::huff_decode_quads(r, c);
    });
    write_u32(sg::speech_linbits_table + 4 * 1, 0);
    // Giving table 24 a count other than table 1's 0 shows that each call is handed the entry of
    // its own table, even for a region with no lines.
    write_u32(sg::speech_linbits_table + 4 * 24, 13);
    fill_lines(9, 0);
    BitWriter w;
    put_code(w, pair11).put(1, 1).put(0, 1);  // lines 0, 1: -1, +1 (5 bits)
    put_code(w, pair00);                      // lines 2, 3 (1 bit)
    put_code(w, pair01).put(1, 1);            // lines 4, 5: 0, -1 (3 bits)
    put_code(w, quad15).put(0b1010, 4);       // lines 8..11
    const uint32_t bits = w.bits();
    main_data(w);
    granule(4, {1, 0, 24}, static_cast<int32_t>(bits));
    huffman();
    const auto line = [](uint32_t i) { return std::pair{dec + ds::q_mag[i].offset, dec + ds::q_sign[i].offset}; };
    // Region 0 takes 5 + 1 + 3 = 9 bits, so the second call sees position 9. Region 1 has table 0
    // and makes no call, and the third region is handed first and end both 8.
    EXPECT_EQ(pairs, (std::vector<Seen>{{1, 0, 0, 6, 0, line(0).first, line(0).second},
                                        {24, 8, 13, 8, 9, line(8).first, line(8).second}}));
    EXPECT_EQ(quads, (std::vector<Seen>{{32, 8, bits, 0, 9, line(8).first, line(8).second}}));
    const uint32_t mags[12] = {1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1};
    for (uint32_t i = 0; i < 12; i++) EXPECT_EQ(mag(i), mags[i]) << i;
    EXPECT_EQ((std::vector<uint32_t>{sign(0), sign(1), sign(5), sign(8), sign(9), sign(10), sign(11)}),
              (std::vector<uint32_t>{1, 0, 1, 1, 0, 1, 0}));
    EXPECT_EQ(get(ds::nz_count), 12);
    EXPECT_EQ(get(ds::main_bitpos), static_cast<int32_t>(bits));
}

// A count1 table select of 1 reads the quadruples with table 33; table 32
// reads the same bits as other lines.
TEST_F(SpeechStages, TheCount1SelectTakesTheSecondQuadrupleTable) {
    fill_lines(9, 0);
    BitWriter w;
    put_code(w, quad_b6).put(0b10, 2);  // lines 0..3: 0, -1, +1, 0
    put_code(w, quad_b9).put(0b01, 2);  // lines 4..7: +1, 0, 0, -1
    const int32_t bits = static_cast<int32_t>(w.bits());
    main_data(w);
    granule(0, {0, 0, 0}, bits);
    set(ds::count1table_select, 1);
    huffman();
    const uint32_t mags[8] = {0, 1, 1, 0, 1, 0, 0, 1};
    const uint32_t signs[8] = {0, 1, 0, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(mag(i), mags[i]) << i;
        if (mags[i] != 0) {
            EXPECT_EQ(sign(i), signs[i]) << i;
        }
    }
    EXPECT_EQ(get(ds::nz_count), 8);
    EXPECT_EQ(get(ds::main_bitpos), bits);
}

TEST_F(SpeechStages, EscapesLongCodesAndTheMagnitudeClamp) {
    BitWriter w;
    // The extra bits come between the code and the sign. These three pairs take 6, 7 and 12 bits,
    // so one misplaced field would shift all that follows and miss the end position of 25.
    put_code(w, esc_x).put(0b1010, 4).put(1, 1);    // x = 15 + 10, negative
    put_code(w, esc_y).put(0b0011, 4).put(0, 1);    // y = 15 + 3
    put_code(w, long75).put(1, 1).put(0, 1);        // 10 bits: the tree
    const int32_t bits = static_cast<int32_t>(w.bits());
    main_data(w);
    granule(3, {24, 24, 24}, bits);
    huffman();
    EXPECT_EQ(mag(0), 25u);
    EXPECT_EQ(sign(0), 1u);
    EXPECT_EQ(mag(1), 0u);
    EXPECT_EQ(mag(2), 0u);
    EXPECT_EQ(mag(3), 18u);
    EXPECT_EQ(sign(3), 0u);
    EXPECT_EQ(mag(4), 7u);
    EXPECT_EQ(sign(4), 1u);
    EXPECT_EQ(mag(5), 5u);
    EXPECT_EQ(get(ds::main_bitpos), bits) << "every bit was taken in order";

    // 13 linbits can reach 8,206, past the x^(4/3) table.
    write_u32(sg::speech_linbits_table + 4 * 24, 13);
    BitWriter big;
    put_code(big, esc_x).put(0x1FFF, 13).put(0, 1);
    main_data(big);
    granule(1, {24, 24, 24}, static_cast<int32_t>(big.bits()));
    huffman();
    // The escape gives 15 + 8,191 = 8,206, which is cut to 8,191 so that the magnitude stays a
    // valid index for the later x^(4/3) lookup.
    EXPECT_EQ(mag(0), 8191u);
}

TEST_F(SpeechStages, RegionEndsFollowTheBandRows) {
    struct Case {
        const char* what;
        int32_t switching, block_type, mixed, big_values, region0, region1;
        uint32_t r1, r2;
    };
    const Case cases[] = {
        {"long, region 0 past big_values", 0, 0, 0, 10, 5, 0, 20, 20},
        {"long, three regions", 0, 0, 0, 100, 2, 3, 18, 44},
        {"no big values", 0, 0, 0, 0, 3, 3, 0, 0},
        {"short blocks", 1, 2, 0, 60, 0, 0, 36, 120},
        {"mixed blocks", 1, 2, 1, 60, 0, 0, 54, 120},
        {"start block", 1, 1, 0, 60, 0, 0, 54, 120},
        {"region counts past the row", 0, 0, 0, 288, 15, 7, 238, 576},
        {"big_values past 288", 0, 0, 0, 400, 15, 7, 238, 576},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill_lines(9, 0x55);
        // A granule has 576 lines, so more than 288 pairs cannot be used: the row with 400 must
        // give the same result as the one with 288.
        const uint32_t lines = 2 * static_cast<uint32_t>(std::min(c.big_values, 288));
        // Only the first and third regions take bits. With ends 18 and 44 and 200 lines that is
        // (18 + 200 - 44) / 2 = 87 pairs, and a wrong region end would leave the data too short or
        // too long for the lines checked below.
        const uint32_t pairs = (c.r1 + lines - c.r2) / 2;
        BitWriter w;
        for (uint32_t p = 0; p < pairs; p++) put_code(w, pair11).put(0, 2);
        main_data(w);
        granule(c.big_values, {1, 0, 1}, static_cast<int32_t>(w.bits()));
        set(ds::window_switching_flag, c.switching);
        set(ds::block_type, c.block_type);
        set(ds::mixed_block_flag, c.mixed);
        set(ds::region0_count, c.region0);
        set(ds::region1_count, c.region1);
        huffman();
        for (uint32_t i = 0; i < 576; i++) {
            // Table 0 in the middle region leaves zeros there, so the two region ends show as the
            // edges of a gap in a row of ones.
            const uint32_t expected = i < c.r1 || (i >= c.r2 && i < lines) ? 1 : 0;
            ASSERT_EQ(mag(i), expected) << i;
        }
        EXPECT_EQ(get(ds::nz_count), static_cast<int32_t>(lines));
        EXPECT_EQ(read_u8(dec + ds::q_sign[577]), 0x55) << "nothing written past the lines";
    }
}

TEST_F(SpeechStages, QuadruplesStopAtLine576BeforeTheEndBit) {
    fill_lines(0, 0);
    BitWriter w;
    put_code(w, pair00);
    for (int q = 0; q < 150; q++) put_code(w, quad15).put(0, 4);
    main_data(w);
    // One pair leaves the quadruples starting at line 2: the last covers 574..577.
    granule(1, {1, 1, 1}, static_cast<int32_t>(w.bits()) + 40);
    huffman();
    EXPECT_EQ(mag(575), 1u);
    // The last quadruple does write its two lines past the granule, which is why the line arrays
    // need 578 entries, yet nz_count is held to 576.
    EXPECT_EQ(mag(577), 1u);
    EXPECT_EQ(get(ds::nz_count), 576);
    EXPECT_EQ(get(ds::zero_count), 0);
    // The position moves to the end that part2_3_length gives, past the six unread quadruples and
    // 40 further bits, so that whatever follows the granule is found at its proper place.
    EXPECT_EQ(get(ds::main_bitpos), static_cast<int32_t>(w.bits()) + 40);
}

TEST_F(SpeechStages, BrokenTreesAndTablesStayBounded) {
    // Table 24's tree has gaps: after 0000 a 1 leads back to the same node,
    // so a run of ones keeps the walk there until it gives up.
    BitWriter w;
    // Four zeros lead to the gap and 28 ones hold the walk there. The granule claims 200 bits
    // although only 32 are delivered, and the decoder must still return with the pair at zero and
    // the position at 200.
    w.put(0, 4).put(0xFFFFFFF, 28);
    main_data(w);
    granule(1, {24, 24, 24}, 200);
    huffman();
    EXPECT_EQ(mag(0), 0u);
    EXPECT_EQ(get(ds::main_bitpos), 200);

    // A root whose children lie past the tree block: each code takes one bit.
    const game::vaddr trees = read_u32(sg::speech_huff_trees);
    // The index holds one address per table, each that of the table's root node. The root's first
    // two bytes are its child links, and nodes are 4 bytes apart, so a link of 0xF0 points 960
    // bytes further on.
    const game::vaddr root = read_u32(read_u32(sg::speech_huff_index) + 4 * 24);
    write_u8(root, 0xF0);
    write_u8(root + 1, 0xF0);
    // Checks the premise of this part: if the tree block were larger, the planted links would land
    // inside it and the case would test nothing.
    ASSERT_GT(root + 4 * 0xF0, trees + game::heap::data_size(rdram, trees));
    BitWriter zeros;
    zeros.put(0, 32);
    main_data(zeros);
    set(ds::in_fill, 0);  // and no reservoir: every bit reads as 0
    // Four pairs with four bits fit only if each broken code takes exactly one bit. All eight
    // lines are then zero but still count in nz_count.
    granule(4, {24, 24, 24}, 4);
    huffman();
    EXPECT_EQ(get(ds::nz_count), 8);
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(mag(i), 0u);
}

TEST_F(SpeechStages, ScaleFactorSelections) {
    struct Case {
        const char* what;
        uint32_t channel, extension, sfc;
        int32_t bits, preflag;
        std::vector<uint32_t> values;  // long factors from 0; 99 = left as it was
        std::vector<uint32_t> limits;
    };
    // Expands runs of count and value, then fills up to 23 entries with the marker 99. For {11,
    // 15}, {10, 7} that gives 21 factors, and the last two entries must be found untouched.
    const auto run = [](std::initializer_list<std::pair<uint32_t, uint32_t>> parts) {
        std::vector<uint32_t> v;
        for (const auto& [count, value] : parts) v.insert(v.end(), count, value);
        v.resize(23, 99);
        return v;
    };
    const Case cases[] = {
        {"sfc 0", 0, 0, 0, 0, 0, run({{21, 0}}), {}},
        {"sfc 399", 0, 0, 399, 74, 0, run({{11, 15}, {10, 7}}), {}},
        {"sfc 400", 0, 0, 400, 0, 0, run({{21, 0}}), {}},
        {"sfc 500", 0, 0, 500, 0, 1, run({{21, 0}}), {}},
        {"sfc 511", 0, 0, 511, 53, 1, run({{11, 7}, {10, 3}}), {}},
        {"intensity 359", 1, 1, 359, 98, 0, run({{7, 15}, {14, 31}}), {15, 15, 15, 15, 15, 15, 15, 31}},
        {"intensity 510 reads nothing", 1, 3, 510, 0, 7, run({}), {}},
        {"intensity rules are the second channel's", 0, 1, 359, 54, 0, run({{6, 15}, {5, 3}, {5, 1}, {5, 7}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A channel's factors take 248 bytes: 23 words for long bands, then three windows of 13
        // words, 23 + 39 = 62 words in all.
        const game::vaddr factors = dec + ds::scalefac + 248 * c.channel;
        for (uint32_t k = 0; k < 23; k++) write_u32(factors + 4 * k, 99);
        for (uint32_t k = 0; k < 32; k++) write_u32(dec + ds::lsf_is_limits[k], 77);
        BitWriter ones;
        // With 256 one bits, more than the 98 the longest case takes, each factor reads as the
        // largest value of its width and so shows that width: 15 for 4 bits, 7 for 3. Selection
        // 399 takes 11 * 4 + 10 * 3 = 74 bits.
        for (int i = 0; i < 8; i++) ones.put(0xFFFFFFFF, 32);
        main_data(ones);
        set(ds::mode_extension, static_cast<int32_t>(c.extension));
        set(ds::scalefac_compress[c.channel], static_cast<int32_t>(c.sfc));
        set(ds::preflag[c.channel], 7);
        call(game::speech_scalefactors_lsf, dec, 0u, c.channel);
        EXPECT_EQ(get(ds::main_bitpos), c.bits);
        EXPECT_EQ(get(ds::preflag[c.channel]), c.preflag);
        // Selection 510 on the second channel expects 99 in all the places and a preflag still at
        // 7, so a selection that reads nothing must also write nothing here.
        for (uint32_t k = 0; k < 23; k++) EXPECT_EQ(read_u32(factors + 4 * k), c.values[k]) << k;
        for (uint32_t k = 0; k < c.limits.size(); k++) EXPECT_EQ(read_u32(dec + ds::lsf_is_limits[k]), c.limits[k]) << k;
        if (c.limits.empty()) {
            EXPECT_EQ(read_u32(dec + ds::lsf_is_limits[0]), 77u) << "limits are the second channel's";
        }
        // The lowest bit of the selection is kept apart as the intensity scale: 359 gives 1 and
        // 510 gives 0.
        if (c.channel == 1) {
            EXPECT_EQ(get(ds::lsf_is_scale), static_cast<int32_t>(c.sfc & 1));
        }
    }
}

// The fields are read through bits_get; the bits past in_fill read as 0: a
// field that runs past it keeps the bits it has before the end, and one that
// starts past it is not read.
TEST_F(SpeechStages, ScaleFactorsReadNoBitPastTheDeliveredBytes) {
    // The replacement only passes the call on, and is there so that the reads are recorded and can
    // be counted.
    neighbours.fake(game::fn::bits_get, [](uint8_t* r, recomp_context* c) { game::bits_get(r, c); });
    const game::vaddr factors = dec + ds::scalefac;
    for (uint32_t k = 0; k < 23; k++) write_u32(factors + 4 * k, 99);
    BitWriter ones;
    for (int i = 0; i < 4; i++) ones.put(0xFFFFFFFF, 32);
    main_data(ones);
    set(ds::in_fill, 2);       // 16 bits delivered, stale ones after them
    set(ds::main_bitpos, 2);
    set(ds::scalefac_compress, 399);  // slen 4, 4, 3, 3
    call(game::speech_scalefactors_lsf, dec, 0u, 0u);
    // All 21 factors count in full, 11 * 4 + 10 * 3 = 74 bits, so the Huffman data is still looked
    // for at its right place.
    EXPECT_EQ(get(ds::main_bitpos), 2 + 74) << "the position moves past the fields read as 0";
    // The fourth runs from bit 14 to 18: its two delivered ones, then two 0s.
    const uint32_t want[6] = {15, 15, 15, 0b1100, 0, 0};
    for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(read_u32(factors + 4 * k), want[k]) << k;
    const auto reads = neighbours.calls_to(game::fn::bits_get);
    // The fields start at bits 2, 6, 10, 14 and then 18. Only the first four begin before bit 16,
    // and the fourth is still read at its full width of 4 before its missing bits are cleared.
    ASSERT_EQ(reads.size(), 4u);
    for (const test::DeclaredCall& r : reads) {
        EXPECT_EQ(r.words({"buffer", "position", "n"}), (std::vector<uint32_t>{dec + ds::in_buf, dec + ds::main_bitpos, 4}));
    }
}

TEST_F(SpeechStages, MixedBlockScaleFactorsReadLongThenShortFromBand3) {
    const game::vaddr factors = dec + ds::scalefac;
    for (uint32_t i = 0; i < 62; i++) write_u32(factors + 4 * i, 99);
    BitWriter w;
    // The values differ from field to field, so a factor stored in the wrong band or window shows.
    // The fields take 24 + 36 + 54 = 114 bits.
    for (uint32_t i = 0; i < 6; i++) w.put(i + 1, 4);               // long 0..5, slen 4
    for (uint32_t v = 0; v < 9; v++) w.put(v, 4);                   // bands 3..5, three windows each
    for (uint32_t v = 0; v < 18; v++) w.put(v % 8, 3);              // bands 6..11
    main_data(w);
    set(ds::scalefac_compress, 399);  // slen 4, 4, 3, 3
    set(ds::window_switching_flag, 1);
    set(ds::block_type, 2);
    set(ds::mixed_block_flag, 1);
    call(game::speech_scalefactors_lsf, dec, 0u, 0u);
    EXPECT_EQ(get(ds::main_bitpos), static_cast<int32_t>(w.bits()));
    for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(read_u32(factors + 4 * k), k + 1);
    // In the data the three windows of a band follow each other, but in memory each window has its
    // own row of 13 words after the 23 long factors. Window 2 of band 5 is therefore value 3 * 2 +
    // 2 = 8 of its run, stored at 92 + 104 + 20 bytes.
    const auto short_factor = [&](uint32_t window, uint32_t band) { return read_u32(factors + 92 + 52 * window + 4 * band); };
    // Bands 0 to 2 are covered by the six long factors, and band 12 has no factor in the data, so
    // neither neighbour of the range may be written.
    EXPECT_EQ(short_factor(0, 2), 99u);
    EXPECT_EQ(short_factor(0, 3), 0u);
    EXPECT_EQ(short_factor(2, 3), 2u);
    EXPECT_EQ(short_factor(0, 4), 3u);
    EXPECT_EQ(short_factor(2, 5), 8u);
    EXPECT_EQ(short_factor(1, 6), 1u);
    EXPECT_EQ(short_factor(2, 11), 17u % 8);
    EXPECT_EQ(short_factor(0, 12), 99u);
}

class SpeechRequantise : public SpeechStages {
protected:
    // The table is indexed by the attenuation in steps. A factor counts once with scalefac_scale
    // at 0 and twice with it at 1, so factor 2 then reads entry 4.
    float gain(uint32_t i) { return read_f32(sg::speech_sf_gain_table + 4 * i); }
    void short_factor(uint32_t window, uint32_t band, uint32_t v) { write_u32(dec + ds::scalefac + 92 + 52 * window + 4 * band, v); }
};

TEST_F(SpeechRequantise, GainsPerBandAndWindow) {
    test::watch_library_copies(neighbours);
    // Short bounds are given per window, so a band's lines in the granule start at three times its
    // bound. Band 3 runs from 36 to 54, with its windows at 36, 42 and 48.
    constexpr uint32_t sb[14] = {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192};
    constexpr uint32_t lb[23] = {0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
                                 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576};
    constexpr uint32_t pretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
    const auto long_band = [&](uint32_t i) { return static_cast<uint32_t>(std::upper_bound(lb, lb + 23, i) - lb) - 1; };
    const auto short_window = [&](uint32_t i) {
        for (uint32_t b = 0; b < 13; b++) {
            if (i < 3 * sb[b + 1]) return (i - 3 * sb[b]) / (sb[b + 1] - sb[b]);
        }
        return 0u;
    };
    const auto short_band = [&](uint32_t i) {
        uint32_t b = 0;
        while (b < 12 && i >= 3 * sb[b + 1]) b++;
        return b;
    };
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::function<float(uint32_t)> expected;
    };
    const Case cases[] = {
        {"gain 210", [] {}, [](uint32_t) { return 1.0f; }},
        {"gain 214", [&] { set(ds::global_gain, 214); }, [](uint32_t) { return 2.0f; }},
        {"scalefac_scale doubles the step",
         [&] {
             set(ds::scalefac_scale, 1);
             write_u32(dec + ds::scalefac, 2);
         },
         [&](uint32_t i) { return i < 6 ? gain(4) : 1.0f; }},
        {"preflag adds the long bands' pre-emphasis",
         [&] { set(ds::preflag, 1); },
         [&](uint32_t i) { return gain(pretab[long_band(i)]); }},
        {"preflag with scalefac_scale: the pre-emphasis and the factor doubled together",
         [&] {
             set(ds::preflag, 1);
             set(ds::scalefac_scale, 1);
             // Band 15 has pre-emphasis 2, so with the factor 1 it reads entry 2 * (2 + 1) = 6.
             // Adding the pre-emphasis without doubling it would read entry 4.
             write_u32(dec + ds::scalefac + 4 * 15, 1);
         },
         [&](uint32_t i) { return gain(2 * (pretab[long_band(i)] + (long_band(i) == 15 ? 1 : 0))); }},
        {"short blocks with scalefac_scale and a subblock gain in one window",
         [&] {
             set(ds::window_switching_flag, 1);
             set(ds::block_type, 2);
             set(ds::scalefac_scale, 1);
             set(ds::subblock_gain[2], 2);
             short_factor(2, 4, 3);
         },
         [&](uint32_t i) {
             // Only window 2 is lowered. Each step of subblock gain divides by 4, so 2 gives 1 /
             // 16 = 0.0625, and factor 3, doubled, adds table entry 6 in band 4 alone.
             if (short_window(i) != 2) return 1.0f;
             return (short_band(i) == 4 ? gain(6) : 1.0f) * 0.0625f;
         }},
        {"subblock gain of window 1",
         [&] {
             set(ds::window_switching_flag, 1);
             set(ds::block_type, 2);
             set(ds::subblock_gain[1], 1);
         },
         [&](uint32_t i) { return short_window(i) == 1 ? 0.25f : 1.0f; }},
        {"mixed block: long bands to 36, then short band 3",
         [&] {
             set(ds::window_switching_flag, 1);
             set(ds::block_type, 2);
             set(ds::mixed_block_flag, 1);
             write_u32(dec + ds::scalefac + 4 * 5, 1);
             short_factor(1, 3, 2);
         },
         [&](uint32_t i) { return i >= 30 && i < 36 ? gain(1) : i >= 42 && i < 48 ? gain(2) : 1.0f; }},
        {"lines past nz_count", [&] { set(ds::nz_count, 7); }, [](uint32_t i) { return i < 7 ? 1.0f : 0.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one record, so the factors and flags an earlier case set must go back to
        // their defaults before this one's setup runs.
        for (uint32_t i = 0; i < 62; i++) write_u32(dec + ds::scalefac + 4 * i, 0);
        for (const auto f : {ds::window_switching_flag, ds::block_type, ds::mixed_block_flag, ds::preflag, ds::scalefac_scale}) set(f, 0);
        for (uint32_t w = 0; w < 3; w++) set(ds::subblock_gain[w], 0);
        set(ds::global_gain, 210);
        set(ds::nz_count, 576);
        set(ds::zero_count, 0);
        for (uint32_t i = 0; i < 576; i++) {
            // 1^(4/3) is 1, so the output is the gain itself, with the sign taken from the line's
            // parity. The 5.0 left in xr would show through on a line the stage failed to write.
            write_u16(dec + ds::q_mag[i], 1);
            write_u8(dec + ds::q_sign[i], static_cast<uint8_t>(i & 1));
            write_f32(dec + ds::xr[i], 5.0f);
        }
        c.setup();
        neighbours.clear_calls();
        call(game::speech_requantise, dec, 0u, 0u);
        for (uint32_t i = 0; i < 576; i++) {
            const float e = c.expected(i);
            ASSERT_FLOAT_EQ(read_f32(dec + ds::xr[i]), (i & 1) != 0 && e != 0.0f ? -e : e) << i;
        }
        // The lines past nz_count are cleared with bzero, 4 bytes a line.
        const uint32_t nz = U32(get(ds::nz_count));
        EXPECT_EQ(test::library_copies(neighbours, stack_top),
                  nz < 576 ? std::vector<std::string>{test::library_clear(dec + ds::xr[nz], 4 * (576 - nz))}
                           : std::vector<std::string>{});
    }
}

TEST_F(SpeechRequantise, ZeroWidthBandsInTheDataEndTheWalk) {
    // The short bounds follow the 23 long ones, which take 46 bytes. With the bounds from 1 to 13
    // at zero no band has a width, so a walk that waits for a band to reach the current line would
    // not end by itself.
    for (uint32_t b = 1; b < 14; b++) write_u16(sg::speech_sfb_bounds + 46 + 2 * b, 0);
    set(ds::window_switching_flag, 1);
    set(ds::block_type, 2);
    set(ds::global_gain, 210);
    set(ds::nz_count, 576);
    for (uint32_t i = 0; i < 576; i++) write_u16(dec + ds::q_mag[i], 1);
    call(game::speech_requantise, dec, 0u, 0u);
    // Magnitude 1 at gain 210 gives 1.0 on each line, so the stage must still have covered the
    // whole granule.
    for (uint32_t i = 0; i < 576; i++) ASSERT_EQ(read_f32(dec + ds::xr[i]), 1.0f) << i;
}

class SpeechHybrid : public SpeechStages {
protected:
    float line(uint32_t i) { return read_f32(dec + ds::hybrid_in[i]); }
};

TEST_F(SpeechHybrid, AliasReductionCrossesSubbandBoundariesOfLongBlocksOnly) {
    const float cs0 = read_f32(sg::speech_alias_cs), ca0 = read_f32(sg::speech_alias_ca);
    struct Case {
        int32_t switching, block_type;
        bool reduced;
    };
    for (const Case c : {Case{0, 0, true}, Case{1, 1, true}, Case{1, 3, true}, Case{1, 2, false}}) {
        SCOPED_TRACE(c.block_type);
        for (uint32_t i = 0; i < 576; i++) write_f32(dec + ds::hybrid_in[i], i == 17 ? 3.0f : 0.0f);
        set(ds::window_switching_flag, c.switching);
        set(ds::block_type, c.block_type);
        call(game::speech_alias_reduce, dec, 0u, 0u);
        for (uint32_t i = 0; i < 576; i++) {
            const float e = !c.reduced ? (i == 17 ? 3.0f : 0.0f) : i == 17 ? 3.0f * cs0 : i == 18 ? 3.0f * ca0 : 0.0f;
            ASSERT_EQ(line(i), e) << i;
        }
    }
}

// Every line its own value, so each butterfly's two inputs, its eight
// coefficient pairs and its signs all show.
TEST_F(SpeechHybrid, AliasButterfliesTakeBothLinesOfEveryPairInTheirOrder) {
    float cs[8], ca[8];
    for (uint32_t k = 0; k < 8; k++) {
        cs[k] = read_f32(sg::speech_alias_cs + 4 * k);
        ca[k] = read_f32(sg::speech_alias_ca + 4 * k);
    }
    std::vector<float> want(576);
    for (uint32_t i = 0; i < 576; i++) {
        want[i] = static_cast<float>(i % 23) * 0.37f - 3.1f;
        write_f32(dec + ds::hybrid_in[i], want[i]);
    }
    set(ds::window_switching_flag, 0);
    call(game::speech_alias_reduce, dec, 0u, 0u);
    for (uint32_t s = 1; s < 32; s++) {
        for (uint32_t k = 0; k < 8; k++) {
            // Both inputs are saved first, because the second result needs the upper line's old
            // value after the first has replaced it.
            const float bu = want[18 * s - 1 - k], bd = want[18 * s + k];
            want[18 * s - 1 - k] = bu * cs[k] - bd * ca[k];
            want[18 * s + k] = bd * cs[k] + bu * ca[k];
        }
    }
    // The comparison is exact, so the stage has to form the same single-precision products and
    // sums as the lines above and not just a close result.
    for (uint32_t i = 0; i < 576; i++) ASSERT_EQ(line(i), want[i]) << i;
}

TEST_F(SpeechHybrid, ShortBlocksAreReorderedByTheList) {
    for (const int32_t mixed : {0, 1}) {
        SCOPED_TRACE(mixed);
        for (uint32_t i = 0; i < 576; i++) {
            // Each input line holds its own number, so an output value names the line it came
            // from, and the -1 in the output marks a line that was never written.
            write_f32(dec + ds::xr[i], static_cast<float>(i));
            write_f32(dec + ds::hybrid_in[i], -1.0f);
        }
        set(ds::window_switching_flag, 1);
        set(ds::block_type, 2);
        set(ds::mixed_block_flag, mixed);
        call(game::speech_reorder, dec, 0u);
        const uint32_t first = mixed != 0 ? 36 : 0;
        // Counts how often each input line arrives. 576 lines seen exactly once rule out a lost
        // line as well as a doubled one.
        std::vector<int> seen(576, 0);
        for (uint32_t i = 0; i < 576; i++) {
            const float v = line(i);
            ASSERT_GE(v, 0.0f) << i;
            seen[static_cast<uint32_t>(v)]++;
            // In a mixed block the first two subbands are long, so their 36 lines must stay in
            // place.
            if (i < first) {
                ASSERT_EQ(v, static_cast<float>(i));
            }
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 576) << "a permutation";
        // Line 3 x 24 + 2 x 8 + 7 (band 5, window 2, position 7) has frequency 31: subband 5.
        EXPECT_EQ(line(18 * 5 + 6 * 2 + 1), 95.0f);
    }
    set(ds::block_type, 1);
    // The switching and mixed flags are still set from the loop, so the block type alone has to
    // turn the reordering off.
    call(game::speech_reorder, dec, 0u);
    for (uint32_t i = 0; i < 576; i++) ASSERT_EQ(line(i), static_cast<float>(i)) << "other blocks are copied";
}

constexpr game::vaddr io = 0x80390000;  // input, output, overlap, window

class SpeechTransforms : public SpeechStages {
protected:
    std::vector<float> in = std::vector<float>(18), overlap = std::vector<float>(18), window = std::vector<float>(36);
    std::vector<float> out = std::vector<float>(18), carried = std::vector<float>(18);
    // The input lies at io, the output at 0x80, the overlap at 0x100 and the window at 0x200. The
    // overlap is both read and replaced by the routine, so carried is read from where overlap was
    // written.
    void run(bool long_block, uint32_t subband) {
        for (uint32_t i = 0; i < 18; i++) {
            write_f32(io + 4 * i, in[i]);
            write_f32(io + 0x100 + 4 * i, overlap[i]);
        }
        for (uint32_t i = 0; i < 36; i++) write_f32(io + 0x200 + 4 * i, window[i]);
        if (long_block) {
            call(game::speech_imdct_long, io, subband, io + 0x80, io + 0x100, io + 0x200);
        } else {
            // The short routine is handed no window, which is why its test forms the sine window
            // itself.
            call(game::speech_imdct_short, io, subband, io + 0x80, io + 0x100);
        }
        for (uint32_t i = 0; i < 18; i++) {
            out[i] = read_f32(io + 0x80 + 4 * i);
            carried[i] = read_f32(io + 0x100 + 4 * i);
        }
    }
    void randomise(unsigned seed) {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (float& v : in) v = d(gen);
        for (float& v : overlap) v = d(gen);
    }
};

TEST_F(SpeechTransforms, LongTransformMatchesTheCosineSum) {
    constexpr double pi = std::numbers::pi;
    // Type 2 is left out because short blocks go through the other routine. The windows lie one
    // after another by type, 36 floats each.
    for (const uint32_t type : {0u, 1u, 3u}) {
        for (uint32_t i = 0; i < 36; i++) window[i] = read_f32(sg::speech_imdct_windows + 4 * (36 * type + i));
        // An even and an odd subband are both needed, since only an odd one has its odd samples
        // negated.
        for (const uint32_t subband : {4u, 7u}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " subband " << subband);
            randomise(type * 31 + subband);
            const std::vector<float> x = in, p = overlap;
            run(true, subband);
            for (uint32_t i = 0; i < 36; i++) {
                double sum = 0;
                for (uint32_t k = 0; k < 18; k++) sum += x[k] * std::cos(pi / 72 * (2 * i + 19) * (2 * k + 1));
                const double windowed = sum * window[i];
                // The first 18 windowed values are added to the stored overlap and go out now. The
                // last 18 become the next overlap, and are kept without the sign change because
                // that belongs to the output alone.
                if (i < 18) {
                    const double expected = (windowed + p[i]) * ((subband & 1) != 0 && (i & 1) != 0 ? -1 : 1);
                    EXPECT_NEAR(out[i], expected, 1e-4) << i;
                } else {
                    EXPECT_NEAR(carried[i - 18], windowed, 1e-4) << i;
                }
            }
        }
    }
}

TEST_F(SpeechTransforms, ShortTransformMatchesTheCosineSum) {
    constexpr double pi = std::numbers::pi;
    for (const uint32_t subband : {2u, 3u}) {
        SCOPED_TRACE(subband);
        randomise(subband);
        const std::vector<float> y = in, p = overlap;
        run(false, subband);
        double z[36] = {};
        for (uint32_t w = 0; w < 3; w++) {
            for (uint32_t i = 0; i < 12; i++) {
                double sum = 0;
                for (uint32_t k = 0; k < 6; k++) sum += y[6 * w + k] * std::cos(pi / 24 * (2 * i + 7) * (2 * k + 1));
                // Each window's 12 values start 6 further on than the last, at 6, 12 and 18, so
                // neighbours overlap by half and are summed. The places 0 to 5 and 30 to 35
                // receive nothing.
                z[6 * w + 6 + i] += sum * std::sin(pi / 24 * (2 * i + 1));
            }
        }
        for (uint32_t i = 0; i < 18; i++) {
            EXPECT_NEAR(out[i], (z[i] + p[i]) * ((subband & 1) != 0 && (i & 1) != 0 ? -1 : 1), 1e-4) << i;
            EXPECT_NEAR(carried[i], z[i + 18], 1e-4) << i;
        }
        // These are places 30 to 35, past the third window's end at 29. The routine must store
        // exact zeros there, or old overlap would return in the next granule.
        for (uint32_t i = 12; i < 18; i++) EXPECT_EQ(carried[i], 0.0f);
    }
}

TEST_F(SpeechTransforms, ZeroInputGivesTheOverlapWithTheOddSampleRule) {
    for (uint32_t i = 0; i < 36; i++) window[i] = 1.0f;
    for (const bool long_block : {true, false}) {
        for (const uint32_t subband : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << long_block << " " << subband);
            std::fill(in.begin(), in.end(), 0.0f);
            // With no input the output is just the old overlap, so the values 1 to 18 show each
            // sample's place and sign. The overlap must be zero afterwards, or the same sound
            // would be added again.
            for (uint32_t i = 0; i < 18; i++) overlap[i] = static_cast<float>(i + 1);
            run(long_block, subband);
            for (uint32_t i = 0; i < 18; i++) {
                EXPECT_EQ(out[i], static_cast<float>(i + 1) * (subband == 1 && (i & 1) != 0 ? -1.0f : 1.0f)) << i;
                EXPECT_EQ(carried[i], 0.0f) << i;
            }
        }
    }
}

class SpeechFrameDriver : public SpeechStages {
protected:
    uint32_t decode() { return U32(call(game::speech_decode_frame, dec)); }
    // The reader is set both in the decoder's record and in the voice stream, so the stage under
    // test and the stream draw on the same planted clip.
    void reader_serves(const std::vector<uint8_t>& bytes) {
        plant_clip(bytes);
        write_u32(dec + ds::read_fn, game::fn::voice_stream_read.address);
        write_u32(dec + ds::read_handle, 0);
        call(game::voice_stream_set_reader, game::fn::voice_stream_read.address);
    }
    // A ring slot is 1,160 bytes: 8 bytes ahead of the samples and 576 samples of 2 bytes. They
    // are stored by time, 32 subbands for each of the 18 steps.
    int16_t sample(uint32_t slot, uint32_t t, uint32_t s) {
        return static_cast<int16_t>(read_u16(dec + ds::out_ring + 1160 * slot + 8 + 2 * (32 * t + s)));
    }
};

TEST_F(SpeechFrameDriver, TheReservoirMovesItsUpperHalfDownWhenNearlyFull) {
    reader_serves(std::vector<uint8_t>(1200, 0xAB));
    write_u8(dec + ds::in_buf + 4096, 0x11);
    // The marker sits at byte 6999, the last one filled. Together with the one at 4096 it shows
    // that all 2,904 upper bytes move down, in order.
    write_u8(dec + ds::in_buf + 4096 + 2903, 0x22);
    set(ds::in_fill, 7000);
    set(ds::main_bitpos, 40000);
    set(ds::main_len, 1200);
    set(ds::stream_pos, 50);
    // The result is the fill before the new bytes are added, that is, where this frame's data
    // begins. Since the move took away 4,096 bytes, the position must drop by 32,768 bits to name
    // the same data.
    EXPECT_EQ(static_cast<int32_t>(U32(call(game::speech_read_main_data, dec))), 2904);
    EXPECT_EQ(read_u8(dec + ds::in_buf), 0x11);
    EXPECT_EQ(read_u8(dec + ds::in_buf + 2903), 0x22);
    EXPECT_EQ(read_u8(dec + ds::in_buf + 2904), 0xAB);
    EXPECT_EQ(read_u8(dec + ds::in_buf + 4103), 0xAB);
    EXPECT_EQ(get(ds::in_fill), 4104);
    EXPECT_EQ(get(ds::main_bitpos), 40000 - 32768);
    EXPECT_EQ(get(ds::stream_pos), 1250);

    // The clip ends inside the next frame's data: the rest reads as zeros.
    write_u8(dec + ds::in_buf + 4104 + 1199, 0xEE);
    // The clip's 1,200 bytes are used up, so the whole frame is zero filled, replacing the stale
    // 0xEE. Nothing moves this time: 4104 + 1200 still fits, unlike 7000 + 1200 before.
    EXPECT_EQ(static_cast<int32_t>(U32(call(game::speech_read_main_data, dec))), 4104);
    EXPECT_EQ(read_u8(dec + ds::in_buf + 4104 + 1199), 0);
    EXPECT_EQ(get(ds::in_fill), 5304);
}

TEST_F(SpeechFrameDriver, UnreadableMainDataEndsTheClipAndUnderflowWaits) {
    // The clip is longer than any length asked for below, so the calls fail because of the length
    // and not because the bytes run out.
    reader_serves(std::vector<uint8_t>(9000, 0));
    struct Case {
        int32_t fill, main_len;
    };
    // Zero and negative lengths are refused, and so are lengths that do not fit: 100 + 8100 is too
    // much at once, and 5000 + 8000 still is after the move has left 904.
    for (const Case c : {Case{0, 0}, Case{0, -4}, Case{100, 8100}, Case{5000, 8000}}) {
        SCOPED_TRACE(testing::Message() << c.fill << " " << c.main_len);
        set_state(game::voice_state::playing);
        set(ds::in_fill, c.fill);
        set(ds::main_len, c.main_len);
        EXPECT_EQ(decode(), 0u);
        EXPECT_EQ(state(), game::voice_state::stopping);
        // A refused frame adds no bytes, but the move down happens before the refusal, so 5000
        // ends as 904.
        EXPECT_EQ(get(ds::in_fill), c.fill < 4096 ? c.fill : c.fill - 4096);
    }
    set_state(game::voice_state::playing);
    set(ds::in_fill, 10);
    set(ds::main_len, 20);
    set(ds::main_data_begin, 11);
    // The frame asks for 11 earlier bytes where 10 are held, so no block comes out. Its 20 bytes
    // are kept all the same, giving 30, because later frames may point back into them.
    EXPECT_EQ(decode(), 0u) << "the frame points back past the reservoir";
    EXPECT_EQ(state(), game::voice_state::playing);
    EXPECT_EQ(get(ds::in_fill), 30);
}

TEST_F(SpeechFrameDriver, EmptyGranulesCarryTheOverlapOutAndTruncateTo16Bits) {
    reader_serves(std::vector<uint8_t>(100, 0));
    set(ds::in_fill, 50);
    set(ds::main_len, 10);
    set(ds::main_data_begin, 0);
    set(ds::ring_index, 4);
    // With no lines decoded the transforms add nothing, so the output is exactly the overlap
    // planted below: overlap[18 * s + t] becomes the sample at time t of subband s.
    granule(0, {0, 0, 0}, 0);
    for (uint32_t i = 0; i < 576; i++) write_f32(dec + ds::overlap[i], 0.0f);
    // Samples are scaled by 2,048, so 16.0 becomes 32,768, one more than 16 bits can hold, and
    // wraps instead of being clamped.
    write_f32(dec + ds::overlap[18 * 2], 16.0f);
    write_f32(dec + ds::overlap[18 * 3 + 1], 1.0f);
    // This scales to -3.5. Truncation gives -3 where rounding down would give -4, and time 2 is
    // even, so the odd-sample sign rule does not apply.
    write_f32(dec + ds::overlap[18 * 5 + 2], -0.00048828125f * 3.5f);
    ASSERT_EQ(decode(), 1u);
    EXPECT_EQ(read_u32(dec + ds::out_ring + 1160 * 4), 0x00100000u);
    EXPECT_EQ(read_u32(dec + ds::out_ring + 1160 * 4 + 4), 0xFFF00000u);
    EXPECT_EQ(sample(4, 0, 2), -32768) << "16.0 wraps";
    EXPECT_EQ(sample(4, 1, 3), -2048) << "odd sample of an odd subband";
    EXPECT_EQ(sample(4, 2, 5), -3) << "truncated toward zero";
    EXPECT_EQ(sample(4, 0, 0), 0);
    EXPECT_EQ(read_f32(dec + ds::overlap[18 * 2]), 0.0f);
    // The second frame uses the same slot, so decoding does not advance the ring by itself. All
    // samples must be zero because the first frame used up the overlap.
    ASSERT_EQ(decode(), 1u);
    for (uint32_t i = 0; i < 576; i++) ASSERT_EQ(sample(4, i / 32, i % 32), 0) << i;
}

// The frame driver runs every stage through its routine's entry, in the
// order of its steps, so a mod's replacement of any stage is reached.
TEST_F(SpeechFrameDriver, TheStagesRunThroughTheirEntries) {
    std::vector<std::string> order;
    std::vector<std::pair<game::vaddr, game::vaddr>> transformed;  // input, overlap
    // The name and the body are copied into the replacement, which outlives this call, while the
    // list is held by reference so that all the stages write to one order.
    const auto spy = [&](const char* name, const auto& routine, recomp_func_t* body) {
        neighbours.fake(routine, [&order, name, body](uint8_t* r, recomp_context* c) {
            order.emplace_back(name);
            body(r, c);
        });
    };
    spy("main data", game::fn::speech_read_main_data, game::speech_read_main_data);
    spy("huffman", game::fn::speech_huffman_decode, game::speech_huffman_decode);
    spy("scale factors", game::fn::speech_scalefactors_lsf, game::speech_scalefactors_lsf);
    spy("requantise", game::fn::speech_requantise, game::speech_requantise);
    spy("reorder", game::fn::speech_reorder, game::speech_reorder);
    spy("alias", game::fn::speech_alias_reduce, game::speech_alias_reduce);
    neighbours.fake(game::fn::speech_imdct_long, [&](uint8_t* r, recomp_context* c) {
        order.emplace_back("long");
        // r4 and r7 are the first and fourth argument registers, here the input and the overlap.
        // The window is the fifth argument and is read through the declared call further down.
        transformed.emplace_back(U32(c->r4), U32(c->r7));
        game::speech_imdct_long(r, c);
    });
    reader_serves(std::vector<uint8_t>(100, 0));
    set(ds::in_fill, 50);
    set(ds::main_len, 10);
    set(ds::main_data_begin, 0);
    granule(0, {0, 0, 0}, 0);
    ASSERT_EQ(decode(), 1u);
    // No decoded lines: only subbands 0 and 1 are transformed.
    EXPECT_EQ(order, (std::vector<std::string>{"main data", "huffman", "scale factors", "requantise", "reorder", "alias",
                                               "long", "long"}));
    // A subband is 18 floats, so input and overlap both advance by 72 bytes from one call to the
    // next.
    const std::vector<std::pair<game::vaddr, game::vaddr>> expected = {
        {dec + ds::hybrid_in, dec + ds::overlap}, {dec + ds::hybrid_in + 72, dec + ds::overlap + 72}};
    EXPECT_EQ(transformed, expected);
    const test::DeclaredCall first = neighbours.calls_to(game::fn::speech_imdct_long).at(0);
    EXPECT_EQ(first.address("window"), sg::speech_imdct_windows);
    EXPECT_EQ(first.u32("subband"), 0u);
}

// Which subbands each granule transforms, with which routine and window, and
// how the rest carry their overlap out: the limit from nz_count at the
// boundaries where its other forms differ, short and mixed blocks, start and
// stop windows. A carried subband is copied out with bcopy and cleared with
// bzero, so a replacement of either reaches it.
TEST_F(SpeechFrameDriver, EachGranuleTransformsItsSubbandsAndCarriesTheRest) {
    struct Case {
        const char* what;
        // nz decides the limit for blocks that are not short: 36 lines fill two subbands, 37 reach
        // into a third and 55 into a fourth.
        int32_t switching, block_type, mixed, nz;
        uint32_t longs, long_window, shorts_to;  // long for s < longs, short for longs <= s < shorts_to
    };
    const Case cases[] = {
        {"36 lines: two subbands", 0, 0, 0, 36, 2, 0, 0},
        {"37 lines: three", 0, 0, 0, 37, 3, 0, 0},
        {"start window, 19 lines", 1, 1, 0, 19, 2, 1, 0},
        {"stop window, 55 lines", 1, 3, 0, 55, 4, 3, 0},
        {"short blocks: all 32 whatever nz_count", 1, 2, 0, 0, 0, 0, 32},
        {"mixed: two long of the normal window, then short", 1, 2, 1, 0, 2, 0, 32},
    };
    neighbours.fake(game::fn::bcopy, [](uint8_t* r, recomp_context* c) { game::bcopy(r, c); });
    neighbours.fake(game::fn::bzero, [](uint8_t* r, recomp_context* c) { game::bzero(r, c); });
    neighbours.fake(game::fn::speech_imdct_long, [](uint8_t* r, recomp_context* c) { game::speech_imdct_long(r, c); });
    neighbours.fake(game::fn::speech_imdct_short, [](uint8_t* r, recomp_context* c) { game::speech_imdct_short(r, c); });
    int32_t nz = 0;
    // Stands in for the decoding so that a case can name any nz_count without coded data. It reads
    // nz by reference, which lets the loop below set it before each decode.
    neighbours.fake(game::fn::speech_huffman_decode, [&nz](uint8_t* r, recomp_context*) {
        for (uint32_t i = 0; i < 578; i++) game::write_u16(r, dec + ds::q_mag[i], 0);
        game::write_u32(r, dec + ds::nz_count, static_cast<uint32_t>(nz));
        game::write_u32(r, dec + ds::zero_count, static_cast<uint32_t>(576 - nz));
    });
    reader_serves(std::vector<uint8_t>(1000, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(ds::in_fill, 50);
        set(ds::main_len, 10);
        set(ds::main_data_begin, 0);
        set(ds::window_switching_flag, c.switching);
        set(ds::block_type, c.block_type);
        set(ds::mixed_block_flag, c.mixed);
        nz = c.nz;
        neighbours.clear_calls();
        ASSERT_EQ(decode(), 1u);
        // The address of the output area is not known beforehand, so it is worked out from the
        // first transform. Until then it is 0, which also marks that no transform has been seen.
        game::vaddr area = 0;
        std::vector<std::string> seen, expected;
        // Turns an address into a subband number, so the expected text does not depend on where
        // the arrays lie.
        const auto subband = [](game::vaddr at, game::vaddr base) { return std::to_string((at - base) / 72); };
        for (const NeighbourCall& call : neighbours.calls()) {
            if (call.vram == game::fn::speech_imdct_long.address || call.vram == game::fn::speech_imdct_short.address) {
                const bool is_long = call.vram == game::fn::speech_imdct_long.address;
                const DeclaredCall d(is_long ? game::fn::speech_imdct_long.shape : game::fn::speech_imdct_short.shape, call);
                const uint32_t s = d.u32("subband");
                if (area == 0) area = d.address("out") - 72 * s;
                std::string line = (is_long ? "long " : "short ") + std::to_string(s) +
                                   " in " + subband(d.address("in"), dec + ds::hybrid_in) + " out " + subband(d.address("out"), area) +
                                   " overlap " + subband(d.address("overlap"), dec + ds::overlap);
                // A window is 36 floats or 144 bytes, so the quotient is the window's block type.
                if (is_long) line += " window " + std::to_string((d.address("window") - sg::speech_imdct_windows) / 144);
                seen.push_back(line);
            } else if (area == 0) {
                continue;  // the main data's reading and the requantisation's clear come first
            } else if (call.vram == game::fn::bcopy.address) {
                const DeclaredCall d(game::fn::bcopy.shape, call);
                seen.push_back("bcopy " + subband(d.address("source"), dec + ds::overlap) + " to " +
                               subband(d.address("destination"), area) + ", " + std::to_string(d.u32("length")));
            } else if (call.vram == game::fn::bzero.address) {
                const DeclaredCall d(game::fn::bzero.shape, call);
                seen.push_back("bzero " + subband(d.address("address"), dec + ds::overlap) + ", " + std::to_string(d.u32("length")));
            }
        }
        // The lists are compared in order, so subbands must go upwards, and a carried one must be
        // copied out before its overlap is cleared, or the copy would hold zeros.
        for (uint32_t s = 0; s < 32; s++) {
            const std::string n = std::to_string(s), places = " in " + n + " out " + n + " overlap " + n;
            if (s < c.longs) {
                expected.push_back("long " + n + places + " window " + std::to_string(c.long_window));
            } else if (s < c.shorts_to) {
                expected.push_back("short " + n + places);
            } else {
                expected.push_back("bcopy " + n + " to " + n + ", 72");
                expected.push_back("bzero " + n + ", 72");
            }
        }
        EXPECT_EQ(seen, expected);
    }
}

// Whole frames through the frame layer: header, side information and main
// data whose granule starts in its own frame.
class SpeechClips : public SpeechFrameDriver {
protected:
    void SetUp() override {
        SpeechFrameDriver::SetUp();
        // The frame length is 72 * bit rate / sample rate, here 72 * 40 / 20 = 144. Only the ratio
        // counts, so small numbers in the tables serve as well as real rates.
        write_u32(sg::speech_bitrate_table + 4 * 8, 40);
        write_u32(sg::speech_rate_table, 20);  // 144-byte frames
    }
    static void frame(BitWriter& w, uint32_t gain) {
        SpeechFrame f;
        f.big_values = 2;
        f.global_gain = gain;
        put_code(f.granule, pair11).put(0, 1).put(1, 1);
        put_code(f.granule, pair10).put(0, 1);
        put_speech_frame(w, f);
    }
};

TEST_F(SpeechClips, NFramesGiveNMinusOneBlocks) {
    constexpr int frames = 5;
    BitWriter w;
    // The gain grows by 4 per frame, which doubles the amplitude each time, so no two frames carry
    // the same level.
    for (int f = 0; f < frames; f++) frame(w, 200 + 4 * static_cast<uint32_t>(f));
    reader_serves(w.data());
    ASSERT_EQ(U32(call(game::speech_decoder_open, 0u, game::fn::voice_stream_read.address, static_cast<uint32_t>(w.data().size()))), dec);
    set_state(game::voice_state::playing);
    constexpr game::vaddr out = 0x80398000;
    std::vector<uint32_t> results;
    // One call more than there are frames: the first gives no block, the next four give one each,
    // and the sixth finds the end and sets the stopping state.
    for (int f = 0; f <= frames; f++) results.push_back(U32(call(game::speech_decoder_next_frame, dec, out, out + 4)));
    EXPECT_EQ(results, (std::vector<uint32_t>{0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(state(), game::voice_state::stopping);
    // The last block: lines 0..2 of the granule reach subband 0 only.
    const game::vaddr block = read_u32(out);
    EXPECT_EQ(block, dec + ds::out_ring + 1160 * 5);
    EXPECT_EQ(get(ds::nz_count), 4);
    bool subband0 = false, others = false;
    for (uint32_t t = 0; t < 18; t++) {
        for (uint32_t s = 0; s < 32; s++) {
            const int16_t v = static_cast<int16_t>(read_u16(block + 8 + 2 * (32 * t + s)));
            (s == 0 ? subband0 : others) |= v != 0;
        }
    }
    EXPECT_TRUE(subband0);
    EXPECT_FALSE(others);
}

} // namespace speech_decode_test
} // namespace test
