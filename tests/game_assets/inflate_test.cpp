#include <gtest/gtest.h>
#include <zlib.h>

#include <utility>
#include <vector>

#include "game/kernel/inflate.h"
#include "support/cartridge_fixture.h"

namespace inflate_test {

using game::vaddr;
using test::Bytes;

constexpr vaddr dst = 0x80100000;
constexpr vaddr src = 0x80400000;

// Writes deflate fields least significant bit first; Huffman codes go in
// most significant bit first, as RFC 1951 stores them.
class BitWriter {
public:
    void bits(uint32_t value, uint32_t n) {
        for (uint32_t i = 0; i < n; i++) put((value >> i) & 1);
    }
    void code(uint32_t code, uint32_t n) {
        for (uint32_t i = n; i-- > 0;) put((code >> i) & 1);
    }
    // Fixed-Huffman symbols.
    void literal(uint32_t sym) {
        if (sym < 144) code(0x30 + sym, 8);
        else if (sym < 256) code(0x190 + sym - 144, 9);
        else if (sym < 280) code(sym - 256, 7);
        else code(0xC0 + sym - 280, 8);
    }
    void distance_code(uint32_t d) { code(d, 5); }
    Bytes done() {
        Bytes out = bytes_;
        if (n_ % 8 != 0) out.push_back(cur_);
        for (int i = 0; i < 4; i++) out.push_back(0);
        return out;
    }

private:
    void put(uint32_t bit) {
        cur_ |= static_cast<uint8_t>(bit << (n_ % 8));
        if (++n_ % 8 == 0) {
            bytes_.push_back(cur_);
            cur_ = 0;
        }
    }
    Bytes bytes_;
    uint8_t cur_ = 0;
    uint32_t n_ = 0;
};

Bytes with_short_header(const Bytes& stream) {
    Bytes out = {0x11, 0x72};
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

Bytes with_word_header(const Bytes& stream, uint32_t word = 0x00000834) {
    Bytes out = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

Bytes stored_block(const Bytes& data, bool last = true) {
    const uint16_t len = static_cast<uint16_t>(data.size());
    Bytes out = {static_cast<uint8_t>(last ? 1 : 0), static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8),
                 static_cast<uint8_t>(~len), static_cast<uint8_t>(~len >> 8)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A prefix code from its code lengths, the codes given as RFC 1951 assigns
// them (shorter codes first, in symbol order within a length).
class PrefixCode {
public:
    explicit PrefixCode(std::vector<uint32_t> lengths) : lengths_(std::move(lengths)), codes_(lengths_.size()) {
        uint32_t count[17] = {}, next[17] = {};
        for (uint32_t l : lengths_) {
            if (l != 0) count[l]++;
        }
        for (uint32_t bits = 1, code = 0; bits <= 16; bits++) next[bits] = code = (code + count[bits - 1]) << 1;
        for (size_t n = 0; n < lengths_.size(); n++) {
            if (lengths_[n] != 0) codes_[n] = next[lengths_[n]]++;
        }
    }
    void put(BitWriter& w, uint32_t symbol) const { w.code(codes_.at(symbol), lengths_.at(symbol)); }

private:
    std::vector<uint32_t> lengths_, codes_;
};

// One code-length symbol of a dynamic block's header and its extra bits.
struct LengthStep {
    uint32_t symbol, extra = 0;
};

// A dynamic block's header: nl literal/length and nd distance code lengths,
// told by `steps` under the code-length code of the 19 lengths `cl` (by
// symbol), all 19 of them stored.
void dynamic_header(BitWriter& w, uint32_t nl, uint32_t nd, const std::vector<uint32_t>& cl,
                    const std::vector<LengthStep>& steps) {
    static const uint32_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    w.bits(1, 1);
    w.bits(2, 2);
    w.bits(nl - 257, 5);
    w.bits(nd - 1, 5);
    w.bits(19 - 4, 4);
    for (uint32_t symbol : order) w.bits(cl[symbol], 3);
    const PrefixCode code(cl);
    for (const LengthStep& step : steps) {
        code.put(w, step.symbol);
        if (step.symbol >= 16) w.bits(step.extra, step.symbol == 16 ? 2 : step.symbol == 17 ? 3 : 7);
    }
}

std::vector<uint32_t> lengths_of(size_t n, std::initializer_list<std::pair<uint32_t, uint32_t>> set) {
    std::vector<uint32_t> out(n);
    for (const auto& [symbol, length] : set) out[symbol] = length;
    return out;
}

// "abca" in a block whose nd distance lengths (11 or more) are all 0, under
// a code-length code of three 2-bit codes (one pattern left over), whose
// first symbol repeats the previous length before any was decoded.
Bytes literals_without_distance_codes(uint32_t nd = 11) {
    BitWriter w;
    std::vector<uint32_t> cl(19);
    cl[2] = cl[16] = cl[18] = 2;
    dynamic_header(w, 257, nd, cl, {{16, 0}, {18, 83}, {2}, {2}, {2}, {18, 127}, {18, 7}, {2}, {18, nd - 11}});
    const PrefixCode literals(lengths_of(257, {{'a', 2}, {'b', 2}, {'c', 2}, {256, 2}}));
    for (uint32_t symbol : std::initializer_list<uint32_t>{'a', 'b', 'c', 'a', 256}) literals.put(w, symbol);
    return w.done();
}

// "abca" as above, the lengths of 'a' to 'c' followed by a run of zeros
// (`run` 17 or 18) and a repeat of the previous length: after a run that is
// 0, so the three lengths it repeats are 0.
Bytes a_repeat_after_a_run_of_zeros(uint32_t run) {
    BitWriter w;
    std::vector<uint32_t> cl(19);
    cl[2] = cl[16] = cl[17] = cl[18] = 2;
    std::vector<LengthStep> steps = {{18, 86}, {2}, {2}, {2}, {run, 0}, {16, 0}, {18, 127}};
    const std::vector<LengthStep> rest = run == 17 ? std::vector<LengthStep>{{18, 1}} : std::vector<LengthStep>{{17, 1}};
    steps.insert(steps.end(), rest.begin(), rest.end());
    steps.insert(steps.end(), {{2}, {18, 0}});
    dynamic_header(w, 257, 11, cl, steps);
    const PrefixCode literals(lengths_of(257, {{'a', 2}, {'b', 2}, {'c', 2}, {256, 2}}));
    for (uint32_t symbol : std::initializer_list<uint32_t>{'a', 'b', 'c', 'a', 256}) literals.put(w, symbol);
    return w.done();
}

// 'a' and a copy of 3 at the one distance code, of length 1; `distance_bit`
// 1 is the code's unused pattern.
Bytes copy_at_the_one_distance_code(uint32_t distance_bit) {
    BitWriter w;
    std::vector<uint32_t> cl(19);
    cl[18] = 1;
    cl[1] = cl[2] = 2;
    dynamic_header(w, 258, 1, cl, {{18, 86}, {1}, {18, 127}, {18, 9}, {2}, {2}, {1}});
    const PrefixCode literals(lengths_of(258, {{'a', 1}, {256, 2}, {257, 2}}));
    literals.put(w, 'a');
    literals.put(w, 257);  // length 3
    w.bits(distance_bit, 1);
    literals.put(w, 256);
    return w.done();
}

class Inflate : public test::CartridgeFixture {
protected:
    uint32_t run(const Bytes& block, vaddr at = src, vaddr to = dst, vaddr area = test::test_work_area) {
        put_bytes(at, block);
        return static_cast<uint32_t>(call(game::inflate, at, to, area));
    }
};

struct StreamCase {
    const char* name;
    int level;
    int strategy;
    bool text;
    size_t size;
};

class InflateZlib : public Inflate, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(InflateZlib, DecodesZlibStreamsWithEitherHeader) {
    const StreamCase& c = GetParam();
    const Bytes data = c.text ? test::text_bytes(c.size, 7) : test::random_bytes(c.size, 7);
    const Bytes stream = test::deflate_raw(data, c.level, c.strategy);
    for (const Bytes& block : {with_short_header(stream), with_word_header(stream)}) {
        write_u32(dst, 0xDEADBEEF);
        ASSERT_EQ(run(block), data.size());
        EXPECT_EQ(read_bytes(dst, data.size()), data);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, InflateZlib,
                         ::testing::Values(StreamCase{"stored_random", 0, Z_DEFAULT_STRATEGY, false, 70000},
                                           StreamCase{"fast_text", 1, Z_DEFAULT_STRATEGY, true, 50000},
                                           StreamCase{"best_text", 9, Z_DEFAULT_STRATEGY, true, 120000},
                                           StreamCase{"best_random", 9, Z_DEFAULT_STRATEGY, false, 30000},
                                           StreamCase{"fixed_text", 9, Z_FIXED, true, 40000},
                                           StreamCase{"fixed_random", 9, Z_FIXED, false, 20000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Inflate, MixedBlocksDecodeWhole) {
    const Bytes a = test::random_bytes(3000, 1), b = test::text_bytes(5000, 2), c = test::text_bytes(9000, 3);
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 0, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(64 * 1024);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const auto feed = [&](const Bytes& part, int flush) {
        z.next_in = const_cast<uint8_t*>(part.data());
        z.avail_in = static_cast<uInt>(part.size());
        ASSERT_NE(deflate(&z, flush), Z_STREAM_ERROR);
    };
    feed(a, Z_NO_FLUSH);
    ASSERT_EQ(deflateParams(&z, 9, Z_FIXED), Z_OK);
    feed(b, Z_NO_FLUSH);
    ASSERT_EQ(deflateParams(&z, 9, Z_DEFAULT_STRATEGY), Z_OK);
    feed(c, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    ASSERT_EQ(run(with_short_header(out)), all.size());
    EXPECT_EQ(read_bytes(dst, all.size()), all);
}

TEST_F(Inflate, StoredBlockStopsShortOfSourceAndWorkArea) {
    const Bytes data = test::random_bytes(100, 5);
    const Bytes block = with_short_header(stored_block(data));
    EXPECT_EQ(run(block, dst + 101), 100u);
    EXPECT_EQ(run(block, dst + 100), 0u);
    // The work area just above the destination; the source far above.
    EXPECT_EQ(run(block, src, dst, dst + 104), 100u);
    EXPECT_EQ(run(block, src, dst, dst + 100), 0u);
}

TEST_F(Inflate, PointersBelowTheDestinationSetNoLimit) {
    const Bytes data = test::text_bytes(100000, 9);
    const vaddr high_dst = 0x80600000;
    EXPECT_EQ(run(with_short_header(test::deflate_raw(data)), 0x80100000, high_dst, 0x80200000), data.size());
    EXPECT_EQ(read_bytes(high_dst, data.size()), data);
}

// One literal and a copy of 10 at distance 1: 11 bytes, allowed only while
// the count stays below the limit.
TEST_F(Inflate, CopyMayEndJustBelowTheLimit) {
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    w.literal('a');
    w.literal(264);  // length 10
    w.distance_code(0);
    w.literal(256);
    const Bytes block = with_short_header(w.done());
    EXPECT_EQ(run(block, dst + 12), 11u);
    EXPECT_EQ(read_bytes(dst, 11), Bytes(11, 'a'));
    EXPECT_EQ(run(block, dst + 11), 0u);
}

TEST_F(Inflate, DynamicBlocksAtTheEdgesOfTheirCodes) {
    EXPECT_EQ(run(with_short_header(literals_without_distance_codes())), 4u);
    EXPECT_EQ(read_bytes(dst, 4), (Bytes{'a', 'b', 'c', 'a'}));
    write_u32(dst, 0);
    EXPECT_EQ(run(with_short_header(copy_at_the_one_distance_code(0))), 4u);
    EXPECT_EQ(read_bytes(dst, 4), Bytes(4, 'a'));
    for (const uint32_t zeros : {17u, 18u}) {
        write_u32(dst, 0);
        EXPECT_EQ(run(with_short_header(a_repeat_after_a_run_of_zeros(zeros))), 4u) << "a repeat after symbol " << zeros;
        EXPECT_EQ(read_bytes(dst, 4), (Bytes{'a', 'b', 'c', 'a'})) << "a repeat after symbol " << zeros;
    }
}

TEST_F(Inflate, FailingFixedBlockAfterGoodBlocksGivesZero) {
    BitWriter w;
    w.bits(0, 1);
    w.bits(1, 2);
    for (int i = 0; i < 40; i++) w.literal('x');
    w.literal(256);
    w.bits(1, 1);
    w.bits(1, 2);
    w.literal('y');
    w.literal(284);  // length 227 + 5 extra bits
    w.bits(31, 5);
    w.distance_code(0);
    w.literal(256);
    EXPECT_EQ(run(with_short_header(w.done()), dst + 200), 0u);
    EXPECT_EQ(read_u8(dst + 39), 'x');
}

struct BadStream {
    const char* name;
    Bytes (*make)();
};

class InflateBad : public Inflate, public ::testing::WithParamInterface<BadStream> {};

TEST_P(InflateBad, GivesZero) {
    EXPECT_EQ(run(with_short_header(GetParam().make())), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, InflateBad,
    ::testing::Values(
        BadStream{"block_type_3", [] { return Bytes{0x07, 0, 0, 0, 0}; }},
        BadStream{"wrong_nlen", [] { return Bytes{0x01, 4, 0, 0xFB, 0xFE, 1, 2, 3, 4}; }},
        BadStream{"empty_final_stored", [] { return stored_block({}); }},
        BadStream{"distance_before_output",
                  [] {
                      BitWriter w;
                      w.bits(1, 1);
                      w.bits(1, 2);
                      w.literal('a');
                      w.literal(257);
                      w.distance_code(1);  // distance 2 after one byte
                      w.literal(256);
                      return w.done();
                  }},
        BadStream{"literal_codes_287",
                  [] {
                      BitWriter w;
                      w.bits(1, 1);
                      w.bits(2, 2);
                      w.bits(30, 5);
                      w.bits(0, 5);
                      w.bits(0, 4);
                      return w.done();
                  }},
        BadStream{"distance_codes_31", [] { return literals_without_distance_codes(31); }},
        // A good block but that its last zeros run 9 past the 258 lengths.
        BadStream{"repeat_past_the_lengths",
                  [] {
                      BitWriter w;
                      std::vector<uint32_t> cl(19);
                      cl[18] = 1;
                      cl[1] = cl[17] = 2;
                      dynamic_header(w, 257, 1, cl, {{18, 86}, {1}, {18, 127}, {18, 9}, {1}, {17, 7}});
                      const PrefixCode literals(lengths_of(257, {{'a', 1}, {256, 1}}));
                      literals.put(w, 'a');
                      literals.put(w, 256);
                      return w.done();
                  }},
        BadStream{"unused_pattern_of_the_distance_code", [] { return copy_at_the_one_distance_code(1); }},
        BadStream{"no_code_length_code",
                  [] {
                      BitWriter w;
                      w.bits(1, 1);
                      w.bits(2, 2);
                      w.bits(0, 14);
                      w.bits(0, 12);
                      return w.done();
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Inflate, SourceAtTheEndOfRamIsRefusedNotOverrun) {
    // Non-final empty stored blocks up to the last byte of RAM: the decoder
    // must stop there.
    Bytes blocks;
    for (int i = 0; i < 20; i++) {
        const Bytes b = stored_block({}, false);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    const vaddr at = 0x80800000 - static_cast<vaddr>(blocks.size()) - 2;
    EXPECT_EQ(run(with_short_header(blocks), at), 0u);
}

TEST_F(Inflate, DynamicTablesMustFitTheWorkArea) {
    const Bytes data = test::text_bytes(20000, 4);
    const Bytes block = with_short_header(test::deflate_raw(data));
    EXPECT_EQ(run(block, src, dst, 0x80780000), data.size());
    // An area with room for 100 entries at the very end of RAM, where the
    // fixture's stack would lie: the stack goes below it.
    ctx.r29 = 0x80700000;
    EXPECT_EQ(run(block, src, dst, 0x80800000 - 400), 0u);
}

TEST_F(Inflate, FixedTablesLandWhereTheFixedBlockLooksForThem) {
    using namespace game::inflate_data;
    EXPECT_EQ(ctx.f19.u32l, 658u);
    // Code 0000000 is end-of-block; distance code 00000 is distance 1.
    EXPECT_EQ(read_u32(fixed_literal_root), (15u << 24) | (7u << 16) | 256u);
    EXPECT_EQ(read_u32(fixed_distance_root), (0u << 24) | (5u << 16) | 1u);
}

TEST_F(Inflate, KeepsTheCallersPreservedRegisters) {
    const Bytes data = test::text_bytes(3000, 1);
    gpr* saved[] = {&ctx.r16, &ctx.r17, &ctx.r18, &ctx.r19, &ctx.r20, &ctx.r21, &ctx.r22, &ctx.r23, &ctx.r28, &ctx.r30};
    for (size_t i = 0; i < std::size(saved); i++) *saved[i] = 0x1111 * (i + 1);
    const gpr sp = ctx.r29;
    ASSERT_EQ(run(with_word_header(test::deflate_raw(data))), data.size());
    for (size_t i = 0; i < std::size(saved); i++) EXPECT_EQ(*saved[i], 0x1111 * (i + 1)) << i;
    EXPECT_EQ(ctx.r29, sp);
}

// The inner routines pass the decoder state in registers: a stored block
// entered directly advances the source, the count and leaves the buffer.
TEST_F(Inflate, InnerRoutinesWorkOnTheStateRegisters) {
    const Bytes data = {1, 2, 3, 4, 5};
    Bytes body = stored_block(data);
    body.erase(body.begin());  // the block header is already consumed
    put_bytes(src, body);
    ctx.r23 = game::reg_of(src);
    ctx.r28 = 0;
    ctx.r30 = 0;
    ctx.f16.u32l = dst;
    ctx.f17.u32l = 3;
    ctx.f18.u32l = 0x1000;
    game::inflate_stored_block(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0u);
    EXPECT_EQ(ctx.f17.u32l, 8u);
    EXPECT_EQ(U32(ctx.r23), src + 4 + 5);
    EXPECT_EQ(read_bytes(dst + 3, 5), data);

    // And a limit in f18 it would reach is bad data.
    ctx.r23 = game::reg_of(src);
    ctx.f17.u32l = 0;
    ctx.f18.u32l = 5;
    game::inflate_stored_block(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 1u);
}

TEST_F(Inflate, TableBuilderReportsIncompleteAndOversubscribedCodes) {
    // Lengths at a console array; the table index goes to a halfword and the
    // width is passed in and out through a word.
    const vaddr lengths = 0x80200000, index_out = 0x80200100, width_out = 0x80200104;
    const auto build = [&](std::initializer_list<uint32_t> ls) {
        uint32_t i = 0;
        for (uint32_t l : ls) write_u32(lengths + 4 * i++, l);
        write_u32(width_out, 7);
        ctx.r4 = game::reg_of(lengths);
        ctx.r5 = i;
        ctx.r6 = 19;
        ctx.r24 = game::reg_of(index_out);
        ctx.r25 = game::reg_of(width_out);
        ctx.r22 = game::reg_of(test::test_work_area);
        ctx.f19.u32l = 0;
        game::inflate_table_build(rdram, &ctx);
        return static_cast<uint32_t>(ctx.r2);
    };
    EXPECT_EQ(build({1, 2, 3, 3}), 0u);
    EXPECT_EQ(read_u16(index_out), 1u);
    EXPECT_EQ(read_u32(width_out), 3u);
    EXPECT_EQ(build({2, 2, 2}), 1u);     // incomplete
    EXPECT_EQ(build({1, 2, 2, 2}), 1u);  // over-subscribed
    EXPECT_EQ(build({1}), 0u);           // a single one-bit code is allowed
    EXPECT_EQ(build({1, 1, 1}), 0u);     // so are all-one-bit codes
    EXPECT_EQ(build({0, 0, 0}), 0u);
    EXPECT_EQ(read_u32(width_out), 0u);
}

} // namespace inflate_test
