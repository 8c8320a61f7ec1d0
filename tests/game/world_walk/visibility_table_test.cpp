// The visibility table: the decoding tree built from a prefix-code table and
// the index of where each row's code begins in the stream.
#include <gtest/gtest.h>

#include <bitset>
#include <map>
#include <string>

#include "game/gfx/visibility_table.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"

namespace {

using game::vaddr;

constexpr vaddr table_at = 0x80400000;
constexpr vaddr stream_at = 0x80410000;

// Each test writes a code table and a stream into game memory, runs the build over them and reads
// the tree, the row records and the stream word back.
class VisibilityTable : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
    }

    // A code table: tree bytes, then (code, length) per symbol, the codes
    // given as strings of bits.
    void table(const std::map<uint32_t, std::string>& codes, uint32_t tree_bytes = 0x1000) {
        // Zeroes the tree size and all 256 entries, 4 + 256 * 8 = 2052 bytes, so that no code of
        // an earlier case stays in the table.
        for (uint32_t i = 0; i < 4 + 256 * 8; i += 4) write_u32(table_at + i, 0);
        write_u32(table_at, tree_bytes);
        for (const auto& [s, bits] : codes) {
            // The code sits right-aligned in its word and its length in the next, which keeps "0"
            // and "000" apart; "110" is stored as 6 with length 3. std::stoul throws on an empty
            // string, so an unused symbol gets 0 directly.
            write_u32(table_at + 4 + 8 * s, bits.empty() ? 0 : static_cast<uint32_t>(std::stoul(bits, nullptr, 2)));
            write_u32(table_at + 8 + 8 * s, static_cast<uint32_t>(bits.size()));
        }
    }

    void stream(const std::vector<uint8_t>& bytes) { game::write_bytes(rdram, stream_at, bytes.data(), bytes.size()); }

    void build(uint32_t symbols, uint32_t rows) { call(game::visibility_table_build, symbols, rows, stream_at, table_at); }

    // The depth of each symbol's leaf in the tree.
    std::map<int, int> leaf_depths() {
        std::map<int, int> out;
        const vaddr tree = read_u32(game::visibility_code_tree);
        // A node starts with a signed halfword: 0 or more is a leaf's symbol, a negative value
        // marks an inner node whose two child offsets follow at 2 and 4.
        auto walk = [&](auto& self, vaddr n, int depth) -> void {
            const int16_t v = static_cast<int16_t>(read_u16(n));
            if (v >= 0) {
                out[v] = depth;
                return;
            }
            for (uint32_t b = 0; b < 2; b++) {
                // Offsets count from the start of the tree, not from the node. Offset 0 would be
                // the root, which is nobody's child, so it can mean a missing branch.
                const uint16_t child = read_u16(n + 2 + 2 * b);
                if (child != 0) self(self, tree + child, depth + 1);
            }
        };
        walk(walk, tree, 0);
        return out;
    }

    // A record (i, n) puts the row's first bit at 8 * (i + 1) - n, with i taken as signed: (1, 7)
    // is bit 9, and (0xFFFF, 0) is bit 0.
    std::pair<uint16_t, int16_t> row(uint32_t r) {
        const vaddr rec = read_u32(game::visibility_rows) + 4 * r;
        return {read_u16(rec), static_cast<int16_t>(read_u16(rec + 2))};
    }
};

TEST_F(VisibilityTable, LeavesEndAtTheirCodesDepth) {
    struct Case {
        const char* what;
        std::map<uint32_t, std::string> codes;
        std::map<int, int> depths;
    };
    const Case cases[] = {
        {"0 10 110 111", {{0, "0"}, {1, "10"}, {2, "110"}, {3, "111"}}, {{0, 1}, {1, 2}, {2, 3}, {3, 3}}},
        {"pushed twice", {{5, "000"}, {9, "001"}, {7, "01"}, {8, "1"}}, {{5, 3}, {9, 3}, {7, 2}, {8, 1}}},
        {"long codes first", {{0, "1111"}, {1, "1110"}, {2, "110"}, {3, "10"}, {4, "0"}}, {{0, 4}, {1, 4}, {2, 3}, {3, 2}, {4, 1}}},
        // A length of 0 adds nothing; a code that another one begins with
        // (the table is not prefix-free) is dropped.
        {"unused and clashing codes", {{0, "0"}, {1, ""}, {2, "01"}, {3, "1"}}, {{0, 1}, {3, 1}}},
    };
    for (const Case& c : cases) {
        table(c.codes);
        // Every case has a code made of zeros alone, so the single symbol that the build decodes
        // ends at a leaf.
        stream(std::vector<uint8_t>(4, 0));
        build(1, 1);
        EXPECT_EQ(leaf_depths(), c.depths) << c.what;
    }
}

TEST_F(VisibilityTable, RowRecordsPointIntoTheStream) {
    std::map<uint32_t, std::string> nibbles, triples;
    // All 16 codes of 4 bits are in use, as are all 8 of 3 bits below, so whatever bits the stream
    // holds decode, and a row's length depends only on its symbol count.
    for (uint32_t s = 0; s < 16; s++) nibbles[s] = std::bitset<4>(s).to_string();
    for (uint32_t s = 0; s < 8; s++) triples[s] = std::bitset<3>(s).to_string();
    struct Case {
        const char* what;
        std::map<uint32_t, std::string> codes;
        uint32_t symbols, rows;
        std::vector<std::pair<uint16_t, int16_t>> records;
    };
    const Case cases[] = {
        {"rows of 64 bits", nibbles, 16, 2, {{0xFFFF, 0}, {7, 0}}},
        {"rows of 9 bits", triples, 3, 3, {{0xFFFF, 0}, {1, 7}, {2, 6}}},
    };
    for (const Case& c : cases) {
        table(c.codes);
        stream(std::vector<uint8_t>(32, 0x5A));
        build(c.symbols, c.rows);
        ASSERT_EQ(read_u32(game::visibility_stream), stream_at) << c.what;
        for (uint32_t r = 0; r < c.rows; r++) EXPECT_EQ(row(r), c.records[r]) << c.what << " row " << r;
    }
}

TEST_F(VisibilityTable, TablesThatCannotBeUsedGiveNone) {
    struct Case {
        const char* what;
        std::map<uint32_t, std::string> codes;
        uint32_t tree_bytes, symbols, rows;
        std::vector<uint8_t> bits;
    };
    // In the fourth case 0x40 begins with the bits 0 and 1: the first symbol decodes, the second
    // finds no branch for 1.
    const Case cases[] = {
        {"no rows", {{0, "0"}, {1, "1"}}, 0x100, 4, 0, {0}},
        {"no symbols", {{0, "0"}, {1, "1"}}, 0x100, 0, 4, {0}},
        {"a tree larger than its block", {{0, "0"}, {1, "10"}, {2, "11"}}, 24, 1, 1, {0}},
        {"a stream leading off the tree", {{0, "0"}}, 0x100, 2, 1, {0x40}},
        {"no codes at all", {}, 0x100, 1, 1, {0}},
    };
    for (const Case& c : cases) {
        table(c.codes, c.tree_bytes);
        stream(c.bits);
        // A value other than 0 beforehand shows that the build itself clears the word when it
        // fails.
        write_u32(game::visibility_stream, 0x1234);
        // The early exits too must restore the stack pointer and r16, which a MIPS callee has to
        // preserve.
        const gpr sp = ctx.r29;
        ctx.r16 = 0x1616;
        build(c.symbols, c.rows);
        EXPECT_EQ(read_u32(game::visibility_stream), 0u) << c.what;
        EXPECT_EQ(ctx.r29, sp) << c.what;
        EXPECT_EQ(ctx.r16, 0x1616) << c.what;
    }
}

} // namespace
