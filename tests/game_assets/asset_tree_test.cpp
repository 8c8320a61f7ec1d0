#include <gtest/gtest.h>

#include "game/framework/asset_tree.h"
#include "game/kernel/fatal.h"
#include "game/kernel/standard_library.h"
#include "support/cartridge_fixture.h"

namespace asset_tree_test {

using namespace game::asset_tree;
using game::vaddr;
using test::AssetNode;
using test::Bytes;

constexpr vaddr size_word = 0x80200000;
constexpr vaddr count_word = 0x80200004;
constexpr vaddr buffer = 0x80210000;

class AssetTree : public test::CartridgeFixture {
protected:
    void SetUp() override {
        CartridgeFixture::SetUp();
        text = test::text_bytes(3000, 3);
        table = test::loaded_table({Bytes{1, 2, 3, 4}, std::nullopt, Bytes{9, 9}});
        AssetNode root = AssetNode::dir({
            AssetNode::dir({AssetNode::plain(Bytes{1, 2, 3, 4, 5, 6, 7}), AssetNode::packed(text), AssetNode::empty_entry(),
                            AssetNode::dir({AssetNode::plain(Bytes(16, 0x5A))})}),
            AssetNode::empty_entry(),
            AssetNode::packed_raw(test::pack(Bytes(64, 1), 9, 0)),
            AssetNode::packed_raw(test::pack(Bytes(64, 1), 9, 1000000)),
            AssetNode::packed(Bytes(999999, 0x41), 1),
            AssetNode::plain(table),
            AssetNode::packed_raw(test::pack(Bytes(0x3FC, 7), 9, 0x400)),
            AssetNode::packed_raw(Bytes{0, 0, 0, 64, 0x07, 0x00, 0x00, 0x00, 0x00}),
            AssetNode::plain(test::loaded_table({Bytes{1, 2, 3, 4}, Bytes{5, 6}}, false)),
        });
        where = cartridge.put_tree(root);
        fakes->clear();
    }

    uint32_t find(std::initializer_list<uint32_t> path) {
        switch (path.size()) {
            case 1: return U32(call(game::asset_find, size_word, 1u, path.begin()[0]));
            case 2: return U32(call(game::asset_find, size_word, 2u, path.begin()[0], path.begin()[1]));
            default: return U32(call(game::asset_find, size_word, 3u, path.begin()[0], path.begin()[1], path.begin()[2]));
        }
    }
    size_t reads() { return fakes->transfers().size() + fakes->word_reads(); }

    Bytes text, table;
    std::map<std::vector<uint32_t>, uint32_t> where;
};

TEST_F(AssetTree, FindWalksThePathAndCachesEntries) {
    const uint32_t dir = where.at({0});
    EXPECT_EQ(find({0, 0}), where.at({0, 0}));
    EXPECT_EQ(read_u32(size_word), 7u);
    EXPECT_EQ(read_u32(asset_dir_cache_stamp), 2u);
    // A miss caches the wanted entry in slot 14 and its successor in 15.
    EXPECT_EQ(read_u32(asset_dir_cache + 16 * 14), dir | 0x80000000);
    EXPECT_EQ(read_u32(asset_dir_cache + 16 * 15), (dir + 8) | 0x80000000);
    EXPECT_EQ(read_u32(asset_dir_cache + 16 * 15 + 8), where.at({0, 1}) - dir);
    // The second lookup of the same path is served by the cache, and so is
    // the entry after the one looked up.
    const size_t before = reads();
    EXPECT_EQ(find({0, 0}), where.at({0, 0}));
    EXPECT_EQ(read_u32(asset_dir_cache + 16 * 15), dir | 0x80000000);
    EXPECT_EQ(find({0, 1}), where.at({0, 1}));
    EXPECT_EQ(reads(), before);
    EXPECT_EQ(read_u32(asset_dir_cache_stamp), 2u);
    EXPECT_EQ(read_u32(asset_dir_cache + 16 * 15), (dir + 8) | 0x80000000);
}

TEST_F(AssetTree, AnEmptyEntryStopsTheWalk) {
    EXPECT_EQ(find({0, 2, 5}), 0u);
    EXPECT_EQ(read_u32(size_word), 0u);
    // Two directory entries were looked up; the third index read nothing.
    EXPECT_EQ(read_u32(asset_dir_cache_stamp), 2u);
    EXPECT_EQ(find({1}), 0u);
}

TEST_F(AssetTree, CacheInsertDropsTheOldest) {
    for (uint32_t slot = 0; slot < 16; slot++) write_u32(asset_dir_cache + 16 * slot, 0x80000000 | (slot * 8));
    const vaddr src = 0x80220000;
    for (uint32_t w = 0; w < 4; w++) write_u32(src + 4 * w, 0xA0 + w);
    neighbours.fake(game::fn::bcopy, [](uint8_t* r, recomp_context* c) { game::bcopy(r, c); });
    call(game::asset_dir_cache_insert, 2u, src, 77u, 0x80400000u);
    // The fourteen kept entries move down by one overlap-safe copy.
    const auto moves = neighbours.calls_to(game::fn::bcopy);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].words({"source", "destination", "length"}),
              (std::vector<uint32_t>{asset_dir_cache + 32, asset_dir_cache, 224}));
    EXPECT_EQ(read_u32(asset_dir_cache), 0x80000010u);
    EXPECT_EQ(read_u32(asset_dir_cache + 16 * 13), 0x80000078u);
    EXPECT_EQ(read_u32(asset_dir_cache + 16 * 14), 0x80400000u);
    EXPECT_EQ(read_u32(asset_dir_cache + 16 * 15), 0x80400008u);
    EXPECT_EQ(read_u32(asset_dir_cache + 16 * 15 + 4), 77u);
    EXPECT_EQ(read_u32(asset_dir_cache + 16 * 15 + 8), 0xA2u);
    EXPECT_EQ(read_u32(asset_dir_cache + 16 * 15 + 12), 0xA3u);
}

TEST_F(AssetTree, LoadReadsPlainAndCompressedNodes) {
    const vaddr plain = U32(call(game::asset_load, size_word, 2u, 0u, 0u));
    ASSERT_NE(plain, 0u);
    EXPECT_EQ(read_u32(size_word), 8u);  // an odd size is raised to even
    EXPECT_EQ(read_bytes(plain, 7), (Bytes{1, 2, 3, 4, 5, 6, 7}));

    const vaddr packed = U32(call(game::asset_load, size_word, 2u, 0u, 1u));
    ASSERT_NE(packed, 0u);
    EXPECT_EQ(read_u32(size_word), text.size());
    EXPECT_EQ(read_bytes(packed, text.size()), text);
}

TEST_F(AssetTree, CompressedSizeLimit) {
    const size_t blocks = live_blocks();
    for (uint32_t index : {2u, 3u}) {
        write_u32(size_word, 0xFFFF);
        EXPECT_EQ(call(game::asset_load, size_word, 1u, index), 0u) << index;
        EXPECT_EQ(read_u32(size_word), 0u) << index;
        EXPECT_EQ(live_blocks(), blocks) << index;
    }
    const vaddr big = U32(call(game::asset_load, size_word, 1u, 4u));
    ASSERT_NE(big, 0u);
    EXPECT_EQ(read_u32(size_word), 999999u);
}

TEST_F(AssetTree, UndecodableDataIsAbsent) {
    const size_t blocks = live_blocks();
    EXPECT_EQ(call(game::asset_load, size_word, 1u, 7u), 0u);
    EXPECT_EQ(read_u32(size_word), 0u);
    EXPECT_EQ(live_blocks(), blocks);
}

TEST_F(AssetTree, DownloadRelocatesUpToTheMarkedEntry) {
    write_u32(count_word, 0xFFFF);
    const vaddr data = U32(call(game::asset_download, size_word, 0u, count_word, 1u, 5u));
    ASSERT_NE(data, 0u);
    EXPECT_EQ(read_u32(count_word), 3u);
    EXPECT_EQ(read_u32(data), data + 24);
    EXPECT_EQ(read_u32(data + 4), 4u);
    EXPECT_EQ(read_bytes(read_u32(data), 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(read_u32(data + 8), 0u);   // no item
    EXPECT_EQ(read_u32(data + 12), 0u);
    EXPECT_EQ(read_u32(data + 20), 2u);  // the mark is cleared

    // Absent: 0 and the count left alone.
    write_u32(count_word, 0xFFFF);
    EXPECT_EQ(call(game::asset_download, size_word, 0u, count_word, 1u, 1u), 0u);
    EXPECT_EQ(read_u32(count_word), 0xFFFFu);
}

// The relocation writes the words it walks: one that ran past the data would
// write into the heap header after the block.
TEST_F(AssetTree, DownloadRefusesATableThatRunsPastItsData) {
    struct Case {
        uint32_t index, relocate;
    };
    // The 30-byte table holds three whole entries; the unmarked one has no end
    // inside its 22 bytes.
    for (const Case c : {Case{5, 4}, Case{5, 9}, Case{8, 0}}) {
        const size_t blocks = live_blocks();
        write_u32(size_word, 0xFFFF);
        write_u32(count_word, 0xFFFF);
        ASSERT_EQ(call(game::asset_download, size_word, c.relocate, count_word, 1u, c.index), 0u) << c.index << " " << c.relocate;
        EXPECT_EQ(read_u32(size_word), 0u);
        EXPECT_EQ(read_u32(count_word), 0u);
        EXPECT_EQ(live_blocks(), blocks);
    }
    // Exactly the entries the data holds are relocated.
    const vaddr data = U32(call(game::asset_download, size_word, 3u, count_word, 1u, 5u));
    ASSERT_NE(data, 0u);
    EXPECT_EQ(read_u32(count_word), 3u);
    EXPECT_EQ(read_u32(data + 20), 2u);
}

TEST_F(AssetTree, RelocationClearsFlagsAndNullsEmptyItems) {
    const vaddr t = 0x80230000;
    const uint32_t words[] = {0x10, 0x30000004, 0x20, 0x00000000, 0xFFFFFFFF, 0x00000008, 0x28, 0x80000002};
    for (uint32_t i = 0; i < 8; i++) write_u32(t + 4 * i, words[i]);
    EXPECT_EQ(call(game::asset_relocate_table, t, 0u), 4u);
    const uint32_t expected[] = {t + 0x10, 4, 0, 0, 0, 8, t + 0x28, 2};
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(read_u32(t + 4 * i), expected[i]) << i;
    EXPECT_EQ(S32(call(game::asset_relocate_table, t, U32(-1))), -1);
}

// Heap requests that fail in turn: each reader gives absent data and keeps
// nothing on the heap.
TEST_F(AssetTree, AFailedAllocationGivesAbsentData) {
    int fail_at = 0;  // the request that fails, counted from 1
    int requests = 0;
    neighbours.fake(game::fn::heap_alloc, [&](uint8_t* mem, recomp_context* ctx) {
        if (++requests == fail_at) ctx->r2 = 0;
        else game::heap_alloc(mem, ctx);
    });
    const uint32_t plain = where.at({0, 0}), packed = where.at({0, 1});
    const uint32_t packed_info = 0x10000000u | U32(test::pack(text).size());
    const size_t blocks = live_blocks();
    const auto fail = [&](int n) {
        requests = 0;
        fail_at = n;
        write_u32(size_word, 0xFFFF);
        write_u32(count_word, 0xFFFF);
        fakes->clear();
    };

    // The block for the stored bytes: the size word is left as it was.
    fail(1);
    EXPECT_EQ(call(game::asset_read_entry, plain, 7u, size_word), 0u);
    EXPECT_EQ(read_u32(size_word), 0xFFFFu);
    EXPECT_EQ(reads(), 0u);
    // The block for the unpacked bytes: size 0, the stored block freed.
    fail(2);
    EXPECT_EQ(call(game::asset_read_entry, packed, packed_info, size_word), 0u);
    EXPECT_EQ(read_u32(size_word), 0u);
    EXPECT_EQ(live_blocks(), blocks);
    // A download that reads nothing relocates nothing.
    fail(1);
    EXPECT_EQ(call(game::asset_download, size_word, 0u, count_word, 1u, 5u), 0u);
    EXPECT_EQ(read_u32(count_word), 0u);
    // Reading into the caller's buffer needs a block only for packed data.
    fail(1);
    write_u32(buffer, 0x5A5A5A5A);
    EXPECT_EQ(call(game::asset_read_into, packed, buffer, packed_info, 0u), 0u);
    EXPECT_EQ(reads(), 0u);
    EXPECT_EQ(read_u32(buffer), 0x5A5A5A5Au);
    EXPECT_EQ(live_blocks(), blocks);
}

TEST_F(AssetTree, SizeOfStoredAndCompressedNodes) {
    EXPECT_EQ(call(game::asset_size, 2u, 0u, 0u), 8u);
    EXPECT_EQ(call(game::asset_size, 2u, 0u, 1u), text.size());
    EXPECT_EQ(call(game::asset_size, 1u, 3u), 1000000u);
    EXPECT_EQ(call(game::asset_size, 1u, 1u), 0u);
}

TEST_F(AssetTree, LoadIntoAndLoadTo) {
    const vaddr out = 0x80200010;
    EXPECT_EQ(call(game::asset_load_into, out, 2u, 0u, 1u), text.size());
    EXPECT_EQ(read_bytes(read_u32(out), text.size()), text);
    EXPECT_EQ(call(game::asset_load_into, out, 1u, 1u), 0u);
    EXPECT_EQ(read_u32(out), 0u);

    EXPECT_EQ(call(game::asset_load_to, buffer, 0u, 2u, 0u, 1u), text.size());
    EXPECT_EQ(read_bytes(buffer, text.size()), text);
    EXPECT_EQ(call(game::asset_load_to, buffer, 4u, 3u, 0u, 3u, 0u), 4u);
    EXPECT_EQ(read_bytes(buffer, 4), Bytes(4, 0x5A));
}

TEST_F(AssetTree, ReadIntoStopsTheGameOnASizeMismatch) {
    const auto stop = stop_of([&] { call(game::asset_load_to, buffer, 0u, 1u, 6u); });
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(read_u32(game::run_phase), 0x0C000036u);
    EXPECT_EQ(stop->caller, 0x1502B224u);
}

TEST_F(AssetTree, ReadIntoSizesTheTransfer) {
    const uint32_t rom = where.at({0, 0});
    fakes->run_on_thread(4);  // so that every read is a recorded transfer
    EXPECT_EQ(call(game::asset_read_into, rom, buffer, 0x00000123u, 0u), 0x124u);
    EXPECT_EQ(fakes->transfers().back().size, 304u);
    EXPECT_EQ(call(game::asset_read_into, rom, buffer, 0x00000123u, 100u), 100u);
    EXPECT_EQ(fakes->transfers().back().size, 112u);
}

TEST_F(AssetTree, ReadRangeMakesOffsetsAbsolute) {
    const uint32_t dir = where.at({0});
    // Entry 1 lies 8 bytes past a 16-byte boundary when the directory is aligned.
    const uint32_t first = (dir & 8) ? 0 : 1;
    // The read lands on the 16-byte boundary nearest the buffer's start:
    // down from 4 bytes past one, up from 12.
    for (const auto& [given, aligned] : {std::pair{buffer + 4, buffer}, {buffer + 12, buffer + 16}}) {
        const vaddr got = U32(call(game::asset_dir_read_range, dir, given, first, 2u));
        EXPECT_EQ(got, aligned + ((dir + 8 * first) & 0xF)) << std::hex << given;
        EXPECT_EQ(read_u32(got), where.at({0, first}));
        // An empty entry's offset 0 becomes the directory's own address.
        const auto next = where.find({0, first + 1});
        EXPECT_EQ(read_u32(got + 8), next != where.end() ? next->second : dir);
    }

    const vaddr entries = U32(call(game::asset_read_entries, 0u, 2u, buffer, 2u, 0u, 0u));
    ASSERT_NE(entries, 0u);
    EXPECT_EQ(read_u32(entries), where.at({0, 0}));
    EXPECT_EQ(read_u32(entries + 8), where.at({0, 1}));
    EXPECT_EQ(read_u32(entries + 12), 0x10000000u | (U32(test::pack(text).size())));
    // An empty entry on the path reads no range.
    EXPECT_EQ(call(game::asset_read_entries, 0u, 2u, buffer, 3u, 0u, 2u, 0u), 0u);
}

TEST_F(AssetTree, BankSizesComeFromEachEntrysHeader) {
    using namespace game::gfx_bank;
    // Entries of 5 (odd), 7 and 10 bytes, then empty ones.
    cartridge.put(rom_base, {0, 0, 0x12, 0x34, 0xAA, 0, 0, 0x56, 0x78, 0xBB, 0xCC, 0xDD, 0, 0, 0x0A, 0xBC});
    const uint16_t sizes[3] = {5, 7, 10};
    for (uint32_t i = 0; i < 3; i++) write_u16(packed_sizes + 2 * i, sizes[i]);
    const size_t blocks = live_blocks();
    call(game::gfx_bank_sizes_load);
    EXPECT_EQ(read_u16(gfx_bank_sizes), 0x1234u);
    EXPECT_EQ(read_u16(gfx_bank_sizes + 2), 0x5678u);  // from rom_base + 5, read from + 4
    EXPECT_EQ(read_u16(gfx_bank_sizes + 4), 0x0ABCu);
    EXPECT_EQ(live_blocks(), blocks);
}

} // namespace asset_tree_test
