// Framebuffer records without a device: byte counts, dither-mode choice,
// last-write and range tests, tile-copy keys, and console memory read,
// written and hashed within its bounds (buffers sized exactly, so that the
// sanitizer sees any access past them).
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include <xxhash.h>

#include "prism/framebuffers/console_memory.h"
#include "prism/framebuffers/framebuffer.h"

namespace {

using namespace Prism;

// siz is a power-of-two code: a pixel takes 4 << siz bits, so siz 0 packs two pixels to a byte and
// siz 3 takes four bytes a pixel.
TEST(FramebufferStorageRecords, ImageAndRowBytes) {
    const struct {
        uint32_t width, rows, siz, bytes;
    } rows[] = {
        {320, 240, 2, 153600}, {320, 240, 3, 307200}, {320, 1, 0, 160}, {321, 2, 0, 320}, {5, 3, 1, 15}, {0, 240, 2, 0},
    };
    // The 321 x 2 row at siz 0 pins down where the half byte goes: each row is cut to 160 bytes
    // before the rows are multiplied, giving 320; halving all 642 pixels at once would give 321.
    for (const auto& row : rows)
        EXPECT_EQ(FramebufferStorage::imageBytes(row.width, row.rows, row.siz), row.bytes) << row.width << " " << row.siz;
    Framebuffer fb;
    fb.siz = 2;
    EXPECT_EQ(fb.imageRowBytes(5), 10u);
    fb.siz = 0;
    EXPECT_EQ(fb.imageRowBytes(5), 2u);
    EXPECT_EQ(FramebufferStorage::slotViewFormat(0), rhi::RenderFormat::R8_UINT);
    // siz 0 and siz 1 share the one-byte format, so the view format alone does not tell 4-bit from
    // 8-bit pixels.
    EXPECT_EQ(FramebufferStorage::slotViewFormat(1), rhi::RenderFormat::R8_UINT);
    EXPECT_EQ(FramebufferStorage::slotViewFormat(2), rhi::RenderFormat::R16_UINT);
    EXPECT_EQ(FramebufferStorage::slotViewFormat(3), rhi::RenderFormat::R32_UINT);
}

// Ties go to the lowest index: {3, 7, 7, 1} gives 1, and all-equal counters give 0.
TEST(FramebufferStorageRecords, DominantDitherPatternIsTheFirstLargestCounter) {
    const struct {
        std::array<int32_t, 4> counters;
        uint32_t pattern;
    } rows[] = {
        {{3, 7, 7, 1}, 1}, {{0, 0, 0, 0}, 0}, {{2, 2, 2, 2}, 0}, {{0, 0, 0, 5}, 3}, {{1, 0, 4, 4}, 2},
        {{-1, 3, 0, 0}, 0}, // compared unsigned: a negative count is the largest
    };
    for (const auto& row : rows) {
        // A fresh record for each row, because counters add up across calls and would carry over
        // into the next row.
        Framebuffer fb;
        fb.accumulateCounters(row.counters[0], row.counters[1], row.counters[2], row.counters[3]);
        EXPECT_EQ(fb.dominantDitherPattern(), row.pattern);
    }
    Framebuffer fb;
    fb.accumulateCounters(1, 2, 3, 4);
    fb.accumulateCounters(1, 2, 3, 4);
    EXPECT_EQ(fb.ditherCounters, (std::array<int32_t, 4>{2, 4, 6, 8}));
}

TEST(FramebufferStorageRecords, LastWriteFlagsAndAddressRanges) {
    Framebuffer fb;
    EXPECT_TRUE(fb.lastWriteRect.isNull());
    // With no write recorded there is nothing to differ from, so the answer is false for a new
    // record.
    EXPECT_FALSE(fb.isLastWriteDifferent(Framebuffer::WriteColor));
    fb.lastWriteType = Framebuffer::WriteColor;
    fb.lastWriteRect = FixedRect(0, 0, 40, 40);
    EXPECT_FALSE(fb.isLastWriteDifferent(Framebuffer::WriteColor));
    EXPECT_TRUE(fb.isLastWriteDifferent(Framebuffer::WriteDepth));
    fb.lastWriteType = Framebuffer::WriteDepth;
    EXPECT_TRUE(fb.isLastWriteDifferent(Framebuffer::WriteColor));
    fb.clearLastWrite();
    EXPECT_EQ(fb.lastWriteType, Framebuffer::WriteNone);
    EXPECT_TRUE(fb.lastWriteRect.isNull());

    fb.widthChanged = fb.sizChanged = fb.rdramChanged = true;
    fb.clearModifiedFlags();
    EXPECT_FALSE(fb.widthChanged || fb.sizChanged || fb.rdramChanged);

    // The range is half-open: 0x1FFF is its last byte, so a range that starts at 0x2000 or ends at
    // 0x1000 only touches it and does not overlap.
    fb.addressStart = 0x1000;
    fb.addressEnd = 0x2000;
    EXPECT_TRUE(fb.overlapsAddressRange(0x1FFF, 0x3000));
    EXPECT_TRUE(fb.overlapsAddressRange(0x0000, 0x1001));
    EXPECT_FALSE(fb.overlapsAddressRange(0x2000, 0x3000));
    EXPECT_FALSE(fb.overlapsAddressRange(0x0000, 0x1000));
}

TEST(FramebufferStorageRecords, TileCopyKeysHashTheirBytesAndNeedArea) {
    TileCopyKey key;
    key.address = 0x100000;
    key.siz = 2;
    key.left = 8;
    key.right = 24;
    key.top = 0;
    key.bottom = 4;
    EXPECT_TRUE(key.isValid());
    // The hash runs over the key's first 32 bytes as they lie in memory, so a change to the key's
    // layout changes its hashes.
    EXPECT_EQ(key.hash(), XXH3_64bits(&key, 32));
    TileCopyKey same = key;
    EXPECT_EQ(same.hash(), key.hash());
    same.ditherPattern = 1;
    EXPECT_NE(same.hash(), key.hash());
    key.right = key.left;
    EXPECT_FALSE(key.isValid());
    // The width is restored first, so that only the empty height can make the key invalid.
    key.right = 24;
    key.bottom = 0;
    EXPECT_FALSE(key.isValid());
}

// Console bytes 0 .. 15 as the console sees them, kept in host-order words.
std::vector<uint8_t> hostWords(uint32_t size) {
    // The size must be a multiple of four: a ^ 3 mirrors a byte within its word (0 goes to 3, 5 to
    // 6), and in a partial last word it would index past the vector.
    std::vector<uint8_t> host(size);
    for (uint32_t a = 0; a < size; a++) host[a ^ 3] = uint8_t(a);
    return host;
}

TEST(FramebufferStorageConsoleMemory, ReadsInConsoleOrderAndZeroesPastTheEnd) {
    const std::vector<uint8_t> host = hostWords(16);
    const ConsoleBytes bytes{host.data(), 16};
    const struct {
        uint32_t address, length;
    } rows[] = {{0, 16}, {1, 6}, {3, 1}, {6, 8}, {12, 10}, {15, 3}, {16, 4}, {40, 4}};
    for (const auto& row : rows) {
        // The 0xAA fill shows up any byte that read leaves untouched; bytes past the end must be
        // written as zero. For {12, 10} that is 12 to 15, then six zeros.
        std::vector<uint8_t> out(row.length, 0xAA);
        bytes.read(row.address, out.data(), row.length);
        for (uint32_t i = 0; i < row.length; i++) {
            const uint32_t a = row.address + i;
            EXPECT_EQ(out[i], a < 16 ? a : 0) << row.address << " + " << i;
        }
        // The start is tested first because 16 - address is unsigned: at address 40 it would wrap
        // to a huge number and the minimum would be the full length, 4.
        EXPECT_EQ(bytes.clippedLength(row.address, row.length),
                  row.address >= 16 ? 0 : std::min(row.length, 16 - row.address));
    }
    // A size that is not whole words ends at the last whole word.
    const ConsoleBytes ragged{host.data(), 15};
    // Starts as ones, so a zero sum proves that all four bytes were written. 15 bytes hold three
    // whole words, so address 12 is already past the end.
    uint8_t out[4] = {1, 1, 1, 1};
    ragged.read(12, out, 4);
    EXPECT_EQ(out[0] + out[1] + out[2] + out[3], 0);
    EXPECT_EQ(ragged.clippedLength(8, 100), 4u);
}

TEST(FramebufferStorageConsoleMemory, WritesKeepTheOtherBytesOfPartWordsAndStopAtTheEnd) {
    const struct {
        uint32_t address, length;
    } rows[] = {{0, 16}, {2, 2}, {1, 1}, {5, 9}, {4, 4}, {10, 20}, {16, 4}, {0, 0}};
    for (const auto& row : rows) {
        std::vector<uint8_t> host(16, 0xEE);
        const ConsoleMemory memory{host.data(), 16};
        std::vector<uint8_t> in(row.length);
        std::iota(in.begin(), in.end(), uint8_t(0x40));
        memory.write(row.address, in.data(), row.length);
        for (uint32_t a = 0; a < 16; a++) {
            // For {5, 9} the written bytes are 5 to 13: the tail of one word, a whole word and the
            // head of another. For {10, 20} only the first six input bytes land.
            const bool written = a >= row.address && a < row.address + row.length;
            EXPECT_EQ(host[a ^ 3], written ? uint8_t(0x40 + a - row.address) : 0xEE) << row.address << ": console byte " << a;
        }
    }
}

TEST(FramebufferStorageConsoleMemory, HashesCoverTheBytesInsideAsTheyLie) {
    const std::vector<uint8_t> host = hostWords(64);
    const ConsoleBytes bytes{host.data(), 64};
    // Unlike read, hash does not reorder bytes: it takes the host-order memory directly, so its
    // result differs from a hash of the same range in console order.
    EXPECT_EQ(bytes.hash(8, 16), XXH3_64bits(host.data() + 8, 16));
    EXPECT_EQ(bytes.hash(48, 100), XXH3_64bits(host.data() + 48, 16));
    // A range wholly outside hashes as empty input, not as a special value.
    EXPECT_EQ(bytes.hash(64, 4), XXH3_64bits(nullptr, 0));
    Framebuffer fb;
    fb.addressStart = 32;
    fb.RAMBytes = 4096;
    // RAMBytes reaches far past the 64 bytes of memory, so the hash is clipped to the 32 bytes
    // from addressStart to the end.
    EXPECT_EQ(fb.hashRAM(bytes), XXH3_64bits(host.data() + 32, 32));
}

} // namespace
