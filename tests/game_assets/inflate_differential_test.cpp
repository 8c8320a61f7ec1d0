// The decoder against a plainly written copy of it (inflate_reference):
// two consoles start from the same memory and registers, each runs one
// decoder, and afterwards every byte of RAM and every register must agree,
// whether the stream is good, corrupt or cut short.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "inflate_reference.h"
#include "platform/memory.h"
#include "recomp/overlays.h"
#include "support/cartridge.h"
#include "support/console_fixture.h"

namespace inflate_differential_test {

using game::vaddr;
using test::Bytes;

constexpr uint64_t window_size = 1ULL << 32;
constexpr uint32_t ram_size = 8u << 20;
constexpr vaddr stack_top = 0x807F0000;
constexpr vaddr area = test::test_work_area;
constexpr uint32_t ram_start_offset = 0x80000000;

struct Console {
    uint8_t* rdram = static_cast<uint8_t*>(platform::reserve_memory(window_size));
    recomp_context ctx{};

    Console() { platform::protect_memory(rdram, ram_size, platform::Protection::read_write); }
    ~Console() { platform::release_memory(rdram, window_size); }
};

class InflateDifferential : public ::testing::Test {
protected:
    // Both consoles get the same noisy RAM, decoder data, fixed tables and
    // registers, so that stray reads see the same garbage.
    void SetUp() override {
        // inflate calls inflate_main through its declaration: the function
        // tables enter it.
        test::enter_game_routines();
        std::mt19937 rng(5);
        for (uint32_t i = 0; i < ram_size; i += 4) {
            const uint32_t word = rng();
            std::memcpy(game_.rdram + i, &word, 4);
        }
        std::memcpy(reference_.rdram, game_.rdram, ram_size);
        for (Console* c : {&game_, &reference_}) {
            test::plant_inflate_data(c->rdram, area);
            for (int r = 0; r < 32; r++) (&c->ctx.r0)[r] = game::reg_of(0x80001000 + 0x111 * r);
            c->ctx.r29 = game::reg_of(stack_top);
            game::inflate_fixed_tables_init(c->rdram, &c->ctx);
        }
    }

    // Places `block` at `at`, decodes it into `to` on both consoles and
    // compares them whole; returns the byte count the game decoder gave.
    uint32_t compare(const Bytes& block, vaddr at, vaddr to) {
        on_both([&](Console& c) {
            game::write_bytes(c.rdram, at, block.data(), block.size());
            c.ctx.r4 = game::reg_of(at);
            c.ctx.r5 = game::reg_of(to);
            c.ctx.r6 = game::reg_of(area);
            c.ctx.r29 = game::reg_of(stack_top);
        });
        run_and_compare(game::inflate, test::reference::inflate, call_scratch);
        return static_cast<uint32_t>(game_.ctx.r2);
    }
    void TearDown() override { recomp::overlays::clear_registry(); }

    template <typename F>
    void on_both(F f) {
        f(game_);
        f(reference_);
    }

    // Below inflate's frame, where its call of inflate_main through the
    // declaration opens a frame of its own (in the debug builds with the
    // poison of the words it does not pass), the decoder's scratch lies
    // where the console's would not; and the decoder's calls of its block
    // routines leave their words in a0-a3, which the reference, one routine
    // throughout, does not pass. That much of the stack and a0-a3 are left
    // out of the comparison of a whole decode.
    static constexpr uint32_t call_scratch = 0x1000;

    // Runs a routine on each console from its registers as they stand, then
    // compares every register and every byte of RAM (but for `scratch`
    // bytes below the stack top, and a0-a3, when given).
    void run_and_compare(recomp_func_t* routine, recomp_func_t* reference, uint32_t scratch = 0) {
        routine(game_.rdram, &game_.ctx);
        reference(reference_.rdram, &reference_.ctx);
        if (scratch != 0) {
            const uint32_t low = stack_top - scratch - ram_start_offset;
            std::memcpy(reference_.rdram + low, game_.rdram + low, scratch);
            reference_.ctx.r4 = game_.ctx.r4;
            reference_.ctx.r5 = game_.ctx.r5;
            reference_.ctx.r6 = game_.ctx.r6;
            reference_.ctx.r7 = game_.ctx.r7;
        }
        EXPECT_EQ(std::memcmp(&game_.ctx, &reference_.ctx, sizeof(recomp_context)), 0) << "registers differ";
        if (std::memcmp(game_.rdram, reference_.rdram, ram_size) != 0) {
            uint32_t i = 0;
            while (game_.rdram[i] == reference_.rdram[i]) i++;
            ADD_FAILURE() << "RAM differs first at console address 0x" << std::hex << (0x80000000u + (i ^ 3));
        }
    }

    Console game_, reference_;
};

Bytes with_header(const Bytes& stream) {
    Bytes out = {0x11, 0x72};
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// Text with stretches of noise, as game assets mix them.
Bytes sample(size_t size, uint32_t seed) {
    Bytes data = test::text_bytes(size, seed);
    const Bytes noise = test::random_bytes(size / 4 + 1, seed + 1);
    for (size_t i = 0; i < data.size(); i += 8192) {
        for (size_t k = 0; k < 1024 && i + k < data.size(); k++) data[i + k] = noise[(i / 8 + k) % noise.size()];
    }
    return data;
}

constexpr vaddr dst = 0x80100000;
constexpr vaddr src = 0x80500000;

TEST_F(InflateDifferential, GoodStreamsAtEveryLevelAndStrategy) {
    const Bytes data = sample(90000, 3);
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
        for (int level = 0; level <= 9; level++) {
            SCOPED_TRACE(testing::Message() << "level " << level << " strategy " << strategy);
            ASSERT_EQ(compare(with_header(test::deflate_raw(data, level, strategy)), src, dst), data.size());
        }
    }
}

// Unaligned source and destination in every combination, so that bytes and
// copies start at each position of a word.
TEST_F(InflateDifferential, EveryAlignmentOfSourceAndDestination) {
    const Bytes data = sample(20000, 4);
    const Bytes block = with_header(test::deflate_raw(data, 6));
    for (uint32_t s = 0; s < 4; s++) {
        for (uint32_t d = 0; d < 4; d++) {
            SCOPED_TRACE(testing::Message() << "source +" << s << " destination +" << d);
            ASSERT_EQ(compare(block, src + s, dst + d), data.size());
        }
    }
}

TEST_F(InflateDifferential, CorruptedStreams) {
    std::mt19937 rng(11);
    for (int level : {1, 6, 9}) {
        const Bytes clean = with_header(test::deflate_raw(sample(30000, 7 + level), level));
        for (int trial = 0; trial < 40; trial++) {
            Bytes block = clean;
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int f = 0; f < flips; f++) block[2 + rng() % (block.size() - 2)] ^= static_cast<uint8_t>(1u << (rng() % 8));
            SCOPED_TRACE(testing::Message() << "level " << level << " trial " << trial);
            compare(block, src, dst);
            if (HasFailure()) return;
        }
    }
}

// Cut streams placed against the end of RAM: the decoder runs out of source
// at every point of a block.
TEST_F(InflateDifferential, TruncatedStreamsAgainstTheEndOfRam) {
    const Bytes clean = with_header(test::deflate_raw(sample(20000, 9), 9));
    for (size_t keep = 3; keep < clean.size(); keep += 1 + keep / 9) {
        const Bytes block(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(keep));
        SCOPED_TRACE(testing::Message() << "kept " << keep);
        compare(block, game::ram_end - static_cast<uint32_t>(keep), dst);
        if (HasFailure()) return;
    }
}

// Output that runs into the end of RAM stops at the limit on both.
TEST_F(InflateDifferential, OutputAgainstTheEndOfRam) {
    const Bytes data = sample(40000, 12);
    for (int level : {0, 1, 9}) {
        const Bytes block = with_header(test::deflate_raw(data, level));
        for (uint32_t room : {39999u, 40000u, 40001u, 20000u, 300u, 1u}) {
            SCOPED_TRACE(testing::Message() << "level " << level << " room " << room);
            compare(block, src, game::ram_end - room);
        }
    }
}

// A source just below the destination: the output overwrites stream bytes
// not read yet, and both decoders must read what is there at that moment.
TEST_F(InflateDifferential, OutputOverrunningItsOwnSource) {
    const Bytes data = sample(30000, 13);
    for (int level : {1, 9}) {
        const Bytes block = with_header(test::deflate_raw(data, level));
        for (uint32_t ahead : {4u, 64u, 1000u, static_cast<uint32_t>(block.size() / 2)}) {
            SCOPED_TRACE(testing::Message() << "level " << level << " source ahead by " << ahead);
            compare(block, dst - static_cast<uint32_t>(block.size()) + ahead, dst);
        }
    }
}

// A source a few bytes below the destination: the first output lands on
// stream bytes not read yet, so nothing may be read ahead of the output.
TEST_F(InflateDifferential, SourceJustBelowItsOutput) {
    const Bytes data = sample(20000, 14);
    for (int level : {0, 1, 9}) {
        const Bytes block = with_header(test::deflate_raw(data, level));
        for (uint32_t below : {2u, 3u, 5u, 8u, 13u, 40u, 300u}) {
            SCOPED_TRACE(testing::Message() << "level " << level << " source " << below << " bytes below");
            compare(block, dst - below, dst);
        }
    }
}

// Matches of every length around the copy forms' edges (a word, a short
// match's fixed stores, longer ones) from distances around the 8 and 16
// bytes the wider copies need, at every alignment of the destination.
TEST_F(InflateDifferential, MatchLengthsAndDistancesAroundTheCopyForms) {
    std::mt19937 rng(21);
    Bytes data;
    for (uint32_t period : {7u, 8u, 9u, 15u, 16u, 17u, 33u, 40u, 300u}) {
        Bytes pattern(period);
        for (uint8_t& b : pattern) b = static_cast<uint8_t>(rng());
        for (uint32_t run = 3; run <= 45; run++) {
            // A fresh byte ends each repeat, so the match before it is `run` long.
            for (uint32_t k = 0; k < run; k++) data.push_back(pattern[(data.size() + k) % period]);
            data.push_back(static_cast<uint8_t>(rng()));
        }
        for (uint32_t k = 0; k < 600; k++) data.push_back(pattern[k % period]);
    }
    for (int level : {1, 9}) {
        const Bytes block = with_header(test::deflate_raw(data, level));
        for (uint32_t d = 0; d < 4; d++) {
            SCOPED_TRACE(testing::Message() << "level " << level << " destination +" << d);
            ASSERT_EQ(compare(block, src, dst + d), data.size());
        }
    }
}

// The block decoder with its stream right after its output limit, the limit
// at every point of the last matches: the words copies store past the
// output's end must be put back, and none may go past the limit.
TEST_F(InflateDifferential, OutputLimitRightBelowItsSource) {
    using namespace game::inflate_data;
    const Bytes data = sample(3000, 22);
    const Bytes stream = test::deflate_raw(data, 6, Z_FIXED);
    for (uint32_t limit = 2900; limit <= 3004; limit++) {
        for (uint32_t gap : {0u, 1u, 3u}) {
            SCOPED_TRACE(testing::Message() << "limit " << limit << " gap " << gap);
            const vaddr at = dst + limit + gap;
            on_both([&](Console& c) {
                game::write_bytes(c.rdram, at, stream.data(), stream.size());
                c.ctx.r4 = game::reg_of(fixed_literal_root);
                c.ctx.r5 = game::reg_of(fixed_distance_root);
                c.ctx.r6 = 7;
                c.ctx.r7 = 5;
                c.ctx.r22 = game::reg_of(fixed_tables);
                // Past the block's three header bits.
                c.ctx.r23 = game::reg_of(at + 1);
                c.ctx.r28 = stream[0] >> 3;
                c.ctx.r30 = 5;
                c.ctx.f16.u32l = dst;
                c.ctx.f17.u32l = 0;
                c.ctx.f18.u32l = limit;
            });
            run_and_compare(game::inflate_decode_block, test::reference::inflate_decode_block);
            if (HasFailure()) return;
        }
    }
}

// Output that runs over the tables being decoded with: the work area (the
// destination inside it) and the fixed tables (the destination below them).
TEST_F(InflateDifferential, OutputOverTheTables) {
    const Bytes data = sample(30000, 15);
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
        const Bytes block = with_header(test::deflate_raw(data, 6, strategy));
        for (vaddr to : {area + 0x40, area + 0x801, game::inflate_data::fixed_tables - 0x100,
                         game::inflate_data::fixed_tables - 0x2003}) {
            SCOPED_TRACE(testing::Message() << "strategy " << strategy << " destination 0x" << std::hex << to);
            compare(block, src, to);
            if (HasFailure()) return;
        }
    }
}

// The decoder's constant tables altered in RAM: bit masks that are not, and
// length and distance entries that decode as literals, block ends, links,
// invalid codes or lengths past any output.
TEST_F(InflateDifferential, AlteredDecoderTables) {
    using namespace game::inflate_data;
    struct Change {
        const char* what;
        vaddr at;
        uint32_t bytes;
        uint32_t value;
    };
    const Change changes[] = {
        {"mask 5", bit_masks + 2 * 5, 2, 0x1E},       {"mask 16", bit_masks + 2 * 16, 2, 0x7FFF},
        {"length extra 16", length_extra + 3, 1, 16}, {"length extra 15", length_extra + 9, 1, 15},
        {"length extra 20", length_extra + 12, 1, 20}, {"length extra 99", length_extra + 1, 1, 99},
        {"length base", length_bases + 2 * 4, 2, 0xFFFF}, {"distance extra 16", distance_extra + 5, 1, 16},
        {"distance extra 40", distance_extra + 2, 1, 40}, {"distance base 0", distance_bases + 2 * 3, 2, 0},
    };
    const Bytes data = sample(20000, 16);
    const Bytes dynamic = with_header(test::deflate_raw(data, 9));
    const Bytes fixed = with_header(test::deflate_raw(data, 6, Z_FIXED));
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        on_both([&](Console& c) {
            test::plant_inflate_data(c.rdram, area);
            if (change.bytes == 1) game::write_u8(c.rdram, change.at, static_cast<uint8_t>(change.value));
            else game::write_u16(c.rdram, change.at, static_cast<uint16_t>(change.value));
            c.ctx.r29 = game::reg_of(stack_top);
            game::inflate_fixed_tables_init(c.rdram, &c.ctx);
        });
        compare(dynamic, src, dst);
        compare(fixed, src, dst);
        if (HasFailure()) return;
    }
}

// The block decoder entered directly, with whatever the state registers
// hold: bit buffers with bits above the count, counts past 32, any widths,
// output positions and limits, and tables of arbitrary entries (links,
// invalid codes, widths longer than the look-up) as well as the fixed ones.
TEST_F(InflateDifferential, BlockDecoderOnAnyRegisters) {
    using namespace game::inflate_data;
    std::mt19937 rng(17);
    const Bytes stream = test::deflate_raw(sample(20000, 18), 6, Z_FIXED);
    // Entries of a made-up code in the work area: mostly plausible ones.
    constexpr uint32_t ops[] = {0, 1, 2, 3, 5, 13, 15, 16, 16, 16, 16, 17, 18, 19, 20, 24, 32, 40, 99};
    on_both([&](Console& c) {
        std::mt19937 fill(19);
        game::write_bytes(c.rdram, src, stream.data(), stream.size());
        for (uint32_t i = 0; i < work_area_entries; i++) {
            const uint32_t op = ops[fill() % std::size(ops)];
            const uint32_t bits = fill() % 11;
            const uint32_t value = op > 16 ? fill() % (work_area_entries + 8) : fill() % 300;
            game::write_u32(c.rdram, area + 4 * i, op << 24 | bits << 16 | value);
        }
    });
    for (int trial = 0; trial < 300; trial++) {
        const bool made_up = trial % 3 == 0;
        const vaddr tables = made_up ? area : fixed_tables;
        const uint32_t literal_root = made_up ? rng() % work_area_entries : (fixed_literal_root - fixed_tables) / 4;
        const uint32_t distance_root = made_up ? rng() % work_area_entries : (fixed_distance_root - fixed_tables) / 4;
        const uint32_t lw = trial % 5 == 1 ? rng() % 18 : made_up ? 1 + rng() % 10 : 7;
        const uint32_t dw = trial % 7 == 2 ? rng() % 18 : made_up ? 1 + rng() % 8 : 5;
        const uint32_t count = trial % 4 == 0 ? rng() % 41 : rng() % 24;
        const uint32_t clean = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
        const uint32_t buffer = trial % 6 == 0 ? static_cast<uint32_t>(rng()) : rng() & clean;
        const vaddr from = src + rng() % 64;
        const uint32_t written = rng() % 3 == 0 ? 0 : rng() % 200;
        const uint32_t limit = rng() % 2 == 0 ? 0x100000 : written + rng() % 3000;
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        on_both([&](Console& c) {
            c.ctx.r4 = game::reg_of(tables + 4 * literal_root);
            c.ctx.r5 = game::reg_of(tables + 4 * distance_root);
            c.ctx.r6 = lw;
            c.ctx.r7 = dw;
            c.ctx.r22 = game::reg_of(tables);
            c.ctx.r23 = game::reg_of(from);
            c.ctx.r28 = buffer;
            c.ctx.r30 = count;
            c.ctx.f16.u32l = dst + 0x40 * static_cast<uint32_t>(trial);
            c.ctx.f17.u32l = written;
            c.ctx.f18.u32l = limit;
        });
        run_and_compare(game::inflate_decode_block, test::reference::inflate_decode_block);
        if (HasFailure()) return;
    }
}

} // namespace inflate_differential_test
