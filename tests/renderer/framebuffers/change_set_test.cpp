// Console-memory change sets: copies kept per framebuffer pair, looked up by
// address as of a later pair, with one byte store reused across frames.
#include <gtest/gtest.h>

#include <numeric>

#include "prism/framebuffers/texture_pool.h"

namespace {

using namespace Prism;

// The braces hold two pointers, so the vector is built from the range between them and not from a
// list of two values. The result is a copy, so it stays usable when a later addChange moves the
// store.
std::vector<uint8_t> bytesOf(const RdramChangeSet& set, const RdramChange& change) {
    return {set.changeBytes(change), set.changeBytes(change) + change.length};
}

// Growth follows the bytes needed, not the old size: 100 bytes make a store of 150, the next 40
// bring the use to 140 and fit, and the last 20 need 160, so the store becomes 160 * 1.5 = 240,
// where 150 * 1.5 would give 225.
TEST(TexturePoolChangeSet, ChangesKeepTheirBytesAndGrowTheStoreByHalf) {
    std::vector<uint8_t> memory(4096);
    // The pattern wraps every 256 bytes, so the captures begin with different values (0, 1000 %
    // 256 = 232, 500 % 256 = 244) and a wrong offset shows in the bytes.
    std::iota(memory.begin(), memory.end(), uint8_t(0));
    RdramChangeSet set;
    EXPECT_EQ(set.usedBytes, 0u);
    EXPECT_TRUE(set.bytes.empty());

    set.addChange(0, 0x100000, memory.data(), 100);
    EXPECT_EQ(set.bytes.size(), 150u);
    set.addChange(0, 0x200000, memory.data() + 1000, 40); // fits
    EXPECT_EQ(set.bytes.size(), 150u);
    set.addChange(2, 0x100000, memory.data() + 7, 0); // an empty change at the current offset
    set.addChange(3, 0x100000, memory.data() + 500, 20);
    EXPECT_EQ(set.bytes.size(), 240u);
    EXPECT_EQ(set.usedBytes, 160u);

    ASSERT_EQ(set.changes.size(), 4u);
    const uint32_t offsets[] = {0, 100, 140, 140};
    for (size_t i = 0; i < 4; i++) EXPECT_EQ(set.changes[i].offset, offsets[i]) << i;
    EXPECT_EQ(set.changes[2].length, 0u);
    EXPECT_EQ(bytesOf(set, set.changes[0]), std::vector<uint8_t>(memory.begin(), memory.begin() + 100));
    EXPECT_EQ(bytesOf(set, set.changes[1]), std::vector<uint8_t>(memory.begin() + 1000, memory.begin() + 1040));
    EXPECT_EQ(bytesOf(set, set.changes[3]), std::vector<uint8_t>(memory.begin() + 500, memory.begin() + 520));
}

TEST(TexturePoolChangeSet, FindChangeTakesTheLastCaptureAtOrBeforeThePair) {
    const uint8_t data[4] = {1, 2, 3, 4};
    RdramChangeSet set;
    set.addChange(1, 0x100000, data, 1);
    set.addChange(1, 0x200000, data + 1, 1);
    set.addChange(1, 0x100000, data + 2, 1); // the same pair again: the later one counts
    set.addChange(4, 0x100000, data + 3, 1);
    // Pair 3 has no capture of its own and falls back to change 2, taken for pair 1. Pair 0 lies
    // before the first capture, and 0x300000 was never captured.
    const struct {
        uint32_t index, address;
        int expected; // change number, -1 for none
    } rows[] = {
        {0, 0x100000, -1}, {1, 0x100000, 2}, {3, 0x100000, 2}, {4, 0x100000, 3},
        {9, 0x100000, 3},  {1, 0x200000, 1}, {9, 0x300000, -1},
    };
    for (const auto& row : rows) {
        const RdramChange* found = set.findChange(row.index, row.address);
        if (row.expected < 0) {
            EXPECT_EQ(found, nullptr) << row.index << " " << std::hex << row.address;
        } else {
            EXPECT_EQ(found, &set.changes[size_t(row.expected)]) << row.index << " " << std::hex << row.address;
        }
    }
    EXPECT_EQ(*set.changeBytes(*set.findChange(3, 0x100000)), 3);
}

TEST(TexturePoolChangeSet, ResetStartsOverWithoutShrinkingTheStore) {
    std::vector<uint8_t> first(300, 0xAA), second(10, 0x55);
    RdramChangeSet set;
    set.addChange(0, 0x100000, first.data(), 300);
    const size_t stored = set.bytes.size();
    set.reset();
    EXPECT_EQ(set.usedBytes, 0u);
    EXPECT_TRUE(set.changes.empty());
    EXPECT_EQ(set.bytes.size(), stored);
    EXPECT_EQ(set.findChange(0, 0x100000), nullptr);

    set.addChange(0, 0x100000, second.data(), 10);
    EXPECT_EQ(set.changes[0].offset, 0u);
    EXPECT_EQ(set.bytes.size(), stored);
    EXPECT_EQ(bytesOf(set, set.changes[0]), second);
    // Byte 10 is the first one after the new capture, so it still holds the old 0xAA. Only the
    // bytes below usedBytes belong to a change.
    EXPECT_EQ(set.bytes[10], 0xAA) << "spare bytes keep their contents";
}

} // namespace
