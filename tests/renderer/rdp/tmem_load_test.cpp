// Texture-memory loads: what is recorded, the developer warnings, loads from
// tracked framebuffers, and the bytes a replay writes, compared byte for
// byte with the 4,096 bytes each case must leave.
#include <gtest/gtest.h>

#include <xxhash.h>

#include "support/renderer_kit.h"

namespace tmem_load_test {

using Tmem = std::array<uint8_t, 4096>;

class TmemLoads : public test::StateFixture {
protected:
    static constexpr uint32_t image = 0x10000;

    void SetUp() override {
        StateFixture::SetUp();
        startColorImage();
        state->drawStatus.clearChanges();
    }
    // Replays the last recorded load into an emptied texture memory.
    const Tmem& replayLast() {
        rdp().tmem.fill(0);
        rdp().executeLoadOperation(drawData().loadOperations.back());
        return rdp().tmem;
    }
    void expectTmem(const Tmem& expected) {
        for (uint32_t i = 0; i < expected.size(); i++) {
            if (rdp().tmem[i] != expected[i]) {
                ADD_FAILURE() << "first difference at TMEM byte " << i << ": " << int(rdp().tmem[i]) << " instead of "
                              << int(expected[i]);
                return;
            }
        }
    }
};

TEST_F(TmemLoads, LoadBlockAcceptsLrsUpTo2047) {
    test::write_counting_bytes(rdram, image, 4096);
    rdp().setTextureImage(0, 2, 1, image);
    rdp().setTile(7, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadBlock(7, 0, 0, 2048, 0x100);
    EXPECT_TRUE(drawData().loadOperations.empty());
    EXPECT_EQ(state->drawStatus.changedBits, 1u << Prism::DrawAttributeTexture); // from setTile only
    EXPECT_EQ(rdp().tiles[7].lrs, 2048);
    EXPECT_EQ(rdp().tiles[7].lrt, 0x100); // dxt
    rdp().loadBlock(7, 0, 0, 2047, 0x100);
    ASSERT_EQ(drawData().loadOperations.size(), 1u);
    const Prism::LoadOperation& op = drawData().loadOperations[0];
    EXPECT_EQ(op.type, Prism::LoadOperation::Block);
    EXPECT_EQ(op.tileIndex, 7);
    EXPECT_EQ(op.lrt, 0x100);
    EXPECT_EQ(op.texture.address, image);
    rdp().loadBlock(7, 8, 0, 4, 0); // lrs below uls
    EXPECT_EQ(drawData().loadOperations.size(), 1u);
}

TEST_F(TmemLoads, BlockSwapPatternsFollowDxt) {
    test::write_counting_bytes(rdram, image, 32);
    rdp().setTextureImage(0, 2, 1, image);
    rdp().setTile(0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0);

    rdp().loadBlock(0, 0, 0, 15, 0); // four words, never swapped
    Tmem straight{};
    for (uint32_t i = 0; i < 32; i++) straight[i] = uint8_t(i);
    replayLast();
    expectTmem(straight);

    rdp().loadBlock(0, 0, 0, 15, 2048); // every word is a new row
    Tmem alternating{};
    const uint32_t at[4] = {0, 16, 32, 48}, swap[4] = {0, 4, 0, 4};
    for (uint32_t w = 0; w < 4; w++) {
        for (uint32_t k = 0; k < 8; k++) alternating[(at[w] + k) ^ swap[w]] = uint8_t(8 * w + k);
    }
    replayLast();
    expectTmem(alternating);
}

TEST_F(TmemLoads, Rgba32SplitsEveryTexelOverTheTwoHalves) {
    test::write_counting_bytes(rdram, image, 16);
    rdp().setTextureImage(0, 3, 4, image);
    rdp().setTile(0, 0, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 3 << 2, 0);
    Tmem expected{};
    const uint8_t lower[8] = {0, 1, 4, 5, 8, 9, 12, 13}, upper[8] = {2, 3, 6, 7, 10, 11, 14, 15};
    for (uint32_t i = 0; i < 8; i++) {
        expected[i] = lower[i];
        expected[0x800 + i] = upper[i];
    }
    replayLast();
    expectTmem(expected);
}

TEST_F(TmemLoads, OnlyTheRowsThatSurviveAreWritten) {
    // Rows of 128 16-bit texels (256 bytes) from an image 100 rows high.
    auto pattern = [](uint32_t row, uint32_t column) { return uint8_t(row * 7 + column); };
    for (uint32_t row = 0; row < 100; row++) {
        for (uint32_t column = 0; column < 256; column++) game::write_u8(rdram, 0x80000000u + image + row * 256 + column, pattern(row, column));
    }
    rdp().setTextureImage(0, 2, 128, image);
    struct Row {
        uint16_t line; // the TMEM stride in words
        uint32_t rows, firstKept;
    };
    // 256-byte stride: 16 rows fit and the last 16 of 100 are written from
    // base + 84 x 256; a 384-byte stride keeps 11 of 20, and the rows it
    // drops would otherwise leave bytes between the kept ones.
    const Row rows[] = {{32, 100, 84}, {48, 20, 9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "stride " << row.line * 8);
        rdp().setTile(0, 0, 2, row.line, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp().loadTile(0, 0, 0, 127 << 2, uint16_t((row.rows - 1) << 2));
        Tmem expected{};
        for (uint32_t r = row.firstKept; r < row.rows; r++) {
            const uint32_t at = (r * row.line * 8u) % 4096, swap = (r & 1) * 4;
            for (uint32_t column = 0; column < 256; column++) expected[(at + (column ^ swap)) % 4096] = pattern(r, column);
        }
        replayLast();
        expectTmem(expected);
    }
}

// Loads whose rows overlap (a line shorter than a row, or none) or whose
// rows are longer than the area leave what writing every unit of every
// row, in order, leaves: the replay writes only the units nothing later
// writes again, which keeps a damaged list's load of thousands of rows
// over one line as cheap as the area it fills.
TEST_F(TmemLoads, OverlappingRowsLeaveWhatWritingEveryRowLeaves) {
    constexpr uint32_t source_bytes = 0x30000;
    for (uint32_t i = 0; i < source_bytes; i++) {
        game::write_u8(rdram, 0x80000000u + image + i, uint8_t(i * 131 + (i >> 8) * 7 + (i >> 16)));
    }
    struct Load {
        const char* what;
        bool tlut;
        uint8_t fmt, siz;
        uint16_t width, line, tmem, lrs, lrt;
    };
    const Load loads[] = {
        {"no line: every row over the same bytes", false, 0, 2, 20, 0, 0x20, 63 << 2, 299 << 2},
        {"no line, rows of 8 KB: each longer than the area", false, 0, 0, 20, 0, 0, 0xFFFF, 1023 << 2},
        {"one word of line under rows of 128 bytes", false, 0, 2, 20, 1, 0x10, 63 << 2, 599 << 2},
        {"RGBA32, no line: rows of 20 bytes, every other one's words swapped", false, 0, 3, 20, 0, 0x8, 8 << 2, 99 << 2},
        {"RGBA32, a line of one word under rows of 20 bytes", false, 0, 3, 20, 1, 0x8, 8 << 2, 699 << 2},
        {"RGBA32, a line of one word under rows of 12 bytes", false, 0, 3, 20, 1, 0x4, 4 << 2, 699 << 2},
        {"a palette of 16,384 entries, no line", true, 0, 2, 20, 0, 0x100, 0xFFFF, 2 << 2},
        {"a palette of 600 entries, rows one line apart", true, 0, 2, 20, 1, 0x100, 599 << 2, 9 << 2},
    };
    for (const Load& l : loads) {
        SCOPED_TRACE(l.what);
        rdp().setTextureImage(l.fmt, l.siz, l.width, image);
        rdp().setTile(7, l.fmt, l.siz, l.line, l.tmem, 0, 0, 0, 0, 0, 0, 0);
        if (l.tlut) rdp().loadTLUT(7, 0, 0, l.lrs, l.lrt);
        else rdp().loadTile(7, 0, 0, l.lrs, l.lrt);
        ASSERT_FALSE(drawData().loadOperations.empty());

        // Every unit of every row, in order.
        const bool rgba32 = l.fmt == 0 && l.siz == 3;
        const uint32_t wrap = rgba32 ? 2048 : 4096, step = rgba32 ? 4 : 8;
        const uint32_t base = (rgba32 ? l.tmem & 0xFF : l.tmem & 0x1FF) * 8;
        const uint32_t stride = l.line * (l.tlut ? 32u : 8u), row_bytes = (uint32_t(l.width) << l.siz) >> 1;
        const uint32_t rows = l.lrt / 4 + 1;
        const uint32_t units = l.tlut ? l.lrs / 4 + 1 : ((l.lrs / 4) >> (4 - l.siz)) + 1;
        Tmem expected{};
        const auto src = [&](uint32_t at) { return game::read_u8(rdram, 0x80000000u + image + at); };
        const auto put = [&](uint32_t at, uint32_t swap, uint8_t value, bool upper) {
            expected[((at & (wrap - 1)) ^ swap) | (upper ? 0x800 : 0)] = value;
        };
        for (uint32_t r = 0; r < rows; r++) {
            const uint32_t swap = (r & 1) * 4;
            uint32_t at = (base + r * stride) % wrap, from = r * row_bytes;
            for (uint32_t u = 0; u < units; u++, at = (at + step) % wrap) {
                if (l.tlut) {
                    for (uint32_t k = 0; k < step; k += 2) put(at + k, swap, src(from), false), put(at + k + 1, swap, src(from + 1), false);
                    from += 2;
                } else if (!rgba32) {
                    for (uint32_t k = 0; k < 8; k++) put(at + k, swap, src(from + k), false);
                    from += 8;
                } else {
                    const uint32_t lower[4] = {0, 1, 4, 5}, upper[4] = {2, 3, 6, 7};
                    for (uint32_t k = 0; k < 4; k++) put(at + k, swap, src(from + lower[k]), false), put(at + k, swap, src(from + upper[k]), true);
                    from += 8;
                }
            }
        }
        replayLast();
        expectTmem(expected);
    }
}

TEST_F(TmemLoads, PaletteEntriesFillWholeWords) {
    for (uint32_t i = 0; i < 4; i++) game::write_u16(rdram, 0x80000000u + image + 2 * i, uint16_t(0x1100 * (i + 1) + i));
    rdp().setTextureImage(0, 2, 4, image);
    rdp().setTile(7, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTLUT(7, 0, 0, 3 << 2, 0);
    Tmem expected{};
    for (uint32_t e = 0; e < 4; e++) {
        for (uint32_t k = 0; k < 8; k += 2) {
            expected[2048 + 8 * e + k] = uint8_t(0x11 * (e + 1));
            expected[2048 + 8 * e + k + 1] = uint8_t(e);
        }
    }
    replayLast();
    expectTmem(expected);
}

// Loads of part of an image, from coordinates with fractions: a tile or
// palette load drops each coordinate's fraction before it takes their
// difference, a block load takes its coordinates whole, and a palette's rows
// lie 32 bytes a stride word apart.
TEST_F(TmemLoads, PartOfAnImageIsLoadedFromItsFirstTexel) {
    test::write_counting_bytes(rdram, image, 1024);
    const auto src = [](uint32_t offset) { return uint8_t(offset); };

    // 16-bit texels, 64-byte rows; texels 4 to 8 of rows 2 to 4, two words
    // a row, from byte 2 x 64 + 4 x 2.
    rdp().setTextureImage(0, 2, 32, image);
    rdp().setTile(0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, (4 << 2) | 3, (2 << 2) | 1, 8 << 2, 4 << 2);
    Tmem tile{};
    for (uint32_t row = 0; row < 3; row++) {
        for (uint32_t k = 0; k < 16; k++) tile[(row * 16 + k) ^ ((row & 1) * 4)] = src(136 + row * 64 + k);
    }
    replayLast();
    expectTmem(tile);

    // A block from texel 4 of row 1: four words from byte 64 + 8.
    rdp().loadBlock(0, 4, 1, 4 + 15, 0);
    Tmem block{};
    for (uint32_t k = 0; k < 32; k++) block[k] = src(72 + k);
    replayLast();
    expectTmem(block);

    // Palette entries 2-5 of rows 1 and 2 of a 32-byte-row image, each row
    // one stride word (32 bytes) after the last, the second swapped.
    rdp().setTextureImage(0, 2, 16, image);
    rdp().setTile(7, 0, 0, 1, 256, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTLUT(7, (2 << 2) | 3, (1 << 2) | 2, 5 << 2, 2 << 2);
    Tmem palette{};
    for (uint32_t row = 0; row < 2; row++) {
        for (uint32_t e = 0; e < 4; e++) {
            for (uint32_t k = 0; k < 8; k++) {
                palette[(2048 + row * 32 + e * 8 + k) ^ (row * 4)] = src(36 + row * 32 + e * 2 + (k & 1));
            }
        }
    }
    replayLast();
    expectTmem(palette);
}

TEST_F(TmemLoads, LoadsWithoutRowsOrEntriesWriteNothing) {
    test::write_counting_bytes(rdram, image, 64);
    rdp().setTextureImage(0, 2, 16, image);
    rdp().setTile(0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 8 << 2, 15 << 2, 2 << 2); // lrt above ult: no rows
    rdp().loadTLUT(0, 8 << 2, 0, 2 << 2, 0);       // lrs below uls: no entries
    ASSERT_EQ(drawData().loadOperations.size(), 2u);
    for (const Prism::LoadOperation& op : drawData().loadOperations) {
        rdp().tmem.fill(0xEE);
        rdp().executeLoadOperation(op);
        Tmem untouched;
        untouched.fill(0xEE);
        expectTmem(untouched);
    }
}

TEST_F(TmemLoads, WarningsCarryTheLoadNumberAndTheLoadGoesOn) {
    userConfig.developerMode = true;
    rdp().setTextureImage(0, 2, 16, image);
    rdp().setTile(3, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(3, 0, 0, 15 << 2, 0);
    EXPECT_TRUE(workload().debuggerWarnings.empty());
    rdp().setTile(3, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(3, 0, 0, 15 << 2, 0);
    ASSERT_EQ(workload().debuggerWarnings.size(), 1u);
    EXPECT_EQ(workload().debuggerWarnings[0].index, 1u);
    EXPECT_EQ(workload().debuggerWarnings[0].kind, 0);
    EXPECT_EQ(workload().debuggerWarnings[0].message,
              "Load Operation #1: RDP::loadTile called with texture image siz 2 and tile descriptor #3 with siz 1. "
              "Pixel size mismatch might not work correctly.");
    EXPECT_EQ(drawData().loadOperations.size(), 2u);

    rdp().setTextureImage(0, 1, 16, image); // an 8-bit palette through an 8-bit tile
    rdp().loadTLUT(3, 0, 0, 15 << 2, 0);
    ASSERT_EQ(workload().debuggerWarnings.size(), 3u);
    EXPECT_EQ(workload().debuggerWarnings[1].index, 2u);
    EXPECT_NE(workload().debuggerWarnings[1].message.find("incorrect texture image siz 1"), std::string::npos);
    EXPECT_NE(workload().debuggerWarnings[2].message.find("incorrect tile descriptor #3 with siz 1"), std::string::npos);

    userConfig.developerMode = false;
    rdp().loadTLUT(3, 0, 0, 15 << 2, 0);
    EXPECT_EQ(workload().debuggerWarnings.size(), 3u);
    EXPECT_EQ(drawData().loadOperations.size(), 4u);
}

TEST_F(TmemLoads, ASourceOutsideConsoleMemoryRecordsNothing) {
    userConfig.developerMode = true;
    rdp().setTextureImage(0, 2, 320, 0x7FFF00); // rows run past the 8 MiB
    rdp().setTile(0, 0, 2, 80, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 319 << 2, 3 << 2);
    rdp().loadBlock(0, 0, 4, 1023, 0);
    rdp().loadTLUT(0, 0, 4, 255 << 2, 0);
    EXPECT_TRUE(drawData().loadOperations.empty());
    EXPECT_EQ(state->drawStatus.changedBits, 1u << Prism::DrawAttributeTexture); // from the setters only
    ASSERT_EQ(workload().debuggerWarnings.size(), 3u);
    EXPECT_NE(workload().debuggerWarnings[0].message.find("outside console memory"), std::string::npos);
}

TEST_F(TmemLoads, LoadsFromATrackedFramebufferCreateOneTileCopy) {
    state->framebufferManager.get(0x100000, 2, 320, 240);
    rdp().setTextureImage(0, 2, 320, 0x100000);
    rdp().setTile(0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 15 << 2, 15 << 2);
    ASSERT_EQ(state->pendingFramebufferOperations.size(), 1u);
    const Prism::FramebufferOperation& op = state->pendingFramebufferOperations[0];
    EXPECT_EQ(op.type, Prism::FramebufferOperation::CreateTileCopy);
    EXPECT_EQ(op.createTileCopy.key.right, 16u);
    EXPECT_EQ(op.createTileCopy.key.bottom, 16u);
    ASSERT_FALSE(state->framebufferManager.tmemRanges.empty());
    EXPECT_EQ(state->framebufferManager.tmemRanges.back().tileCopyId, op.createTileCopy.id);

    rdp().loadTile(0, 0, 0, 15 << 2, 15 << 2);
    EXPECT_EQ(state->pendingFramebufferOperations.size(), 1u);

    emulatorConfig.framebufferCopyWithGPU = false;
    rdp().loadTile(0, 0, 16 << 2, 15 << 2, 31 << 2);
    EXPECT_EQ(state->pendingFramebufferOperations.size(), 1u);
}

TEST_F(TmemLoads, ATileIsTestedAgainstTrackedFramebuffersWithoutBeingLoaded) {
    state->framebufferManager.get(0x100000, 2, 320, 240);
    rdp().setTextureImage(0, 2, 320, 0x100000);
    rdp().setTile(0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(rdp().loadTileFromFramebuffer(0, 0, 0, 15 << 2, 15 << 2));
    EXPECT_FALSE(rdp().loadTileFromFramebuffer(0, 16 << 2, 0, 15 << 2, 15 << 2)); // lrs below uls
    EXPECT_TRUE(drawData().loadOperations.empty());
    EXPECT_TRUE(state->pendingFramebufferOperations.empty());

    rdp().setTextureImage(0, 2, 320, 0x300000); // no framebuffer there
    EXPECT_FALSE(rdp().loadTileFromFramebuffer(0, 0, 0, 15 << 2, 15 << 2));

    // Reading rows the current pair has drawn ends the pair first.
    rdp().setTextureImage(0, 2, 320, 0x100000);
    rdp().fillRect(0, 0, 63 << 2, 15 << 2);
    EXPECT_TRUE(rdp().loadTileFromFramebuffer(0, 0, 0, 15 << 2, 15 << 2));
    EXPECT_TRUE(rdp().colorImageChanged);
    EXPECT_EQ(pair().flushReason, 1u);

    emulatorConfig.framebufferCopyWithGPU = false;
    EXPECT_FALSE(rdp().loadTileFromFramebuffer(0, 0, 0, 15 << 2, 15 << 2));
}

TEST_F(TmemLoads, TextureImageHashesTheImageAsItLiesInMemory) {
    test::write_counting_bytes(rdram, image, 256);
    rdp().setTextureImage(0, 2, 8, image);
    rdp().setTile(0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0);
    uint64_t hash = 0, other = 0;
    // Texels 2 to 7 of rows 1 to 3 (each coordinate's fraction dropped):
    // from byte 16 + 2 x 2, 2 x 16 + 8 + 1 x 8 bytes.
    const uint16_t uls = (2 << 2) | 1, ult = (1 << 2) | 3, lrs = 7 << 2, lrt = 3 << 2;
    EXPECT_FALSE(rdp().hashTextureImage(0, uls, ult, lrs, lrt, 1, 2, 3, 4, hash));
    ASSERT_EQ(textureCache.asked.size(), 1u);
    EXPECT_EQ(textureCache.asked[0], hash);
    const uint8_t extras[6] = {1, 2, 3, 0, 4, 0};
    XXH3_state_t* stream = XXH3_createState();
    XXH3_64bits_reset(stream);
    XXH3_64bits_update(stream, rdram + image + 20, 48);
    XXH3_64bits_update(stream, extras, sizeof extras);
    EXPECT_EQ(hash, XXH3_64bits_digest(stream));
    XXH3_freeState(stream);

    textureCache.known.insert(hash);
    EXPECT_TRUE(rdp().hashTextureImage(0, uls, ult, lrs, lrt, 1, 2, 3, 4, other));
    EXPECT_FALSE(rdp().hashTextureImage(0, uls, ult, lrs, lrt, 9, 2, 3, 4, other));
    EXPECT_NE(other, hash);

    rdp().setTextureImage(0, 2, 8, 0x7FFFF0); // runs past console memory
    const size_t asked = textureCache.asked.size();
    EXPECT_FALSE(rdp().hashTextureImage(0, 0, 0, 7 << 2, 3 << 2, 1, 2, 3, 4, other));
    EXPECT_FALSE(rdp().hashTextureImage(0, 8, 0, 0, 0, 1, 2, 3, 4, other)); // uls above lrs
    EXPECT_EQ(textureCache.asked.size(), asked);
}

} // namespace tmem_load_test
