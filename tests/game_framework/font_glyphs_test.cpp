#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "framework_fixture.h"
#include "game/framework/font_glyphs.h"
#include "support/level_builder.h"

namespace {

using namespace framework_test;
using namespace game::font_glyph_data;
using test::Bytes;

// Outside the test heap, which ends at 0x80700000.
constexpr vaddr images = 0x80720000;
constexpr vaddr headers = 0x80730000;
constexpr uint32_t rom = 0x200000;
constexpr uint32_t glyph_slots = 64;

// A glyph record: size bytes, two header bytes, its length, its runs.
Bytes glyph(uint8_t w, uint8_t h, const Bytes& runs, uint32_t pad = 0, uint8_t extra = 0x0A, uint8_t offset = 0x0B) {
    Bytes r(std::max<size_t>(8 + runs.size() + pad, 16), 0);
    r[0] = static_cast<uint8_t>(w - 1);
    r[1] = static_cast<uint8_t>(h - 1);
    r[2] = extra;
    r[3] = offset;
    std::copy(runs.begin(), runs.end(), r.begin() + 8);
    const uint32_t length = static_cast<uint32_t>(r.size());
    for (int i = 0; i < 4; i++) r[4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    return r;
}

class FontGlyphs : public FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        write_u32(image_areas, images);
        write_u32(header_areas, headers);
        for (vaddr a = images - 16; a < images + image_size * glyph_slots + 16; a += 4) write_u32(a, 0xEEEEEEEE);
        for (vaddr a = headers - 16; a < headers + 4 * glyph_slots + 16; a += 4) write_u32(a, 0xEEEEEEEE);
    }

    void load(const std::vector<Bytes>& records) {
        const Bytes set = test::concat(records);
        cartridge.put(rom, set);
        write_u32(set_ranges, rom);
        write_u32(set_ranges + 4, rom + static_cast<uint32_t>(set.size()));
        call(game::font_glyphs_load, 0u);
    }

    // Row r of glyph j as the texture holds it: odd rows have their 4-byte
    // halves swapped back.
    Bytes row(uint32_t j, uint32_t r, uint32_t stride) {
        Bytes out(stride);
        const uint32_t swap = (r & 1) != 0 ? 4 : 0;
        for (uint32_t c = 0; c < stride; c++) out[c] = read_u8(images + image_size * j + r * stride + (c ^ swap));
        return out;
    }
    bool untouched(uint32_t j) { return read_u32(images + image_size * j) == 0xEEEEEEEE && read_u32(headers + 4 * j) == 0xEEEEEEEE; }
};

TEST_F(FontGlyphs, OnePixelGlyphReadsNoData) {
    load({glyph(1, 1, {0xFF})});
    EXPECT_EQ(read_u32(headers), 0x01010A0Bu);
    EXPECT_EQ(row(0, 0, 8).at(0), 0u);
    EXPECT_EQ(row(0, 1, 8), Bytes(8, 0));
    EXPECT_EQ(row(0, 2, 8), Bytes(8, 0));
    // Row 0 writes only its width; bytes past the three rows stay.
    EXPECT_EQ(read_u8(images + 1), 0xEEu);
    EXPECT_EQ(read_u8(images + 24), 0xEEu);
}

TEST_F(FontGlyphs, WideGlyphRowsWithRuns) {
    // Width 9, height 2: row 1 runs 0x70 x3, 0x20 x5; row 2 runs 0xF0 x2.
    load({glyph(9, 2, {0x72, 0x24, 0xF1})});
    EXPECT_EQ(read_u8(headers), 9u);
    EXPECT_EQ(row(0, 1, 16), (Bytes{0, 0x70, 0x70, 0x70, 0x20, 0x20, 0x20, 0x20, 0x20, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(row(0, 2, 16), (Bytes{0, 0xF0, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(row(0, 3, 16), Bytes(16, 0));
    // The odd row is stored with its halves swapped.
    EXPECT_EQ(read_u8(images + 16 + 5), 0x70u);
    // A run that ends past the width still writes its texels.
    load({glyph(3, 1, {0x14})});
    EXPECT_EQ(row(0, 1, 8), (Bytes{0, 0x10, 0x10, 0x10, 0x10, 0x10, 0, 0}));
}

TEST_F(FontGlyphs, WalkStopsWhenLessThanARecordRemains) {
    Bytes last = glyph(2, 2, {0x11, 0x11});
    last.resize(15);  // a trailing record shorter than 16 bytes
    load({glyph(2, 2, {0x31, 0x31}), glyph(2, 2, {0x51, 0x51}), last});
    EXPECT_EQ(row(1, 1, 8).at(1), 0x50u);
    EXPECT_TRUE(untouched(2));
    // The read block went back to the heap.
    EXPECT_EQ(live_blocks(), 0u);
}

TEST_F(FontGlyphs, DataTooLargeForItsBlockOrItsSlotIsRefused) {
    // A glyph of 15 x 30 needs 16 x 32 bytes: not decoded, the next one is.
    load({glyph(15, 30, Bytes(30, 0x0E)), glyph(2, 2, {0x31, 0x31})});
    EXPECT_TRUE(untouched(0));
    EXPECT_EQ(row(1, 1, 8).at(1), 0x30u);
    // A set larger than the read block is not read at all.
    const size_t transfers = fakes->transfers().size();
    std::vector<Bytes> many(700, glyph(2, 2, {0x31, 0x31}));
    load(many);
    EXPECT_EQ(fakes->transfers().size(), transfers);
    EXPECT_TRUE(untouched(2));
}

TEST_F(FontGlyphs, ARecordThatDoesNotAdvanceEndsTheWalk) {
    Bytes stuck = glyph(2, 2, {0x31, 0x31});
    for (int i = 4; i < 8; i++) stuck[i] = 0;
    load({stuck, glyph(2, 2, {0x51, 0x51})});
    EXPECT_EQ(read_u8(headers), 2u);
    EXPECT_TRUE(untouched(1));
}

TEST_F(FontGlyphs, MutatedSetsStayInsideTheirAreas) {
    std::mt19937 random(1234);
    for (int round = 0; round < 300; round++) {
        std::vector<Bytes> records;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; i++) {
            Bytes runs(random() % 60);
            for (auto& b : runs) b = static_cast<uint8_t>(random());
            records.push_back(glyph(static_cast<uint8_t>(1 + random() % 16), static_cast<uint8_t>(1 + random() % 22), runs));
        }
        // Sizes and runs are mutated; the record lengths chain the set.
        for (int flips = static_cast<int>(random() % 8); flips > 0; flips--) {
            Bytes& r = records[random() % records.size()];
            const size_t at = random() % r.size();
            if (at < 4 || at >= 8) r[at] ^= static_cast<uint8_t>(random());
        }
        load(records);
        const vaddr images_end = images + image_size * glyph_slots;
        for (vaddr a = images - 16; a < images; a += 4) ASSERT_EQ(read_u32(a), 0xEEEEEEEEu) << round;
        for (vaddr a = images_end; a < images_end + 16; a += 4) ASSERT_EQ(read_u32(a), 0xEEEEEEEEu) << round;
        for (vaddr a = headers - 16; a < headers; a += 4) ASSERT_EQ(read_u32(a), 0xEEEEEEEEu) << round;
        ASSERT_EQ(live_blocks(), 0u) << round;
    }
}

} // namespace
