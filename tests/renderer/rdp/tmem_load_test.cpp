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
