// Texture resolution at submission: the recorded loads are replayed in draw
// order so each tile is hashed from what its draw call saw; tile copies in
// another format get one reinterpretation per key; textured rectangles are
// logged once per hash and place while dumping.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/renderer_kit.h"
#include "support/temp_folder.h"

namespace texture_resolution_test {

constexpr uint32_t TextureA = 0x180000;
constexpr uint32_t TextureB = 0x181000;

std::vector<std::string> lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class TextureResolution : public test::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        startColorImage();
        rdp().setOtherMode(2u << 20, 0); // copy mode: one tile per rectangle
        rdp().setTile(0, 0, 2, 4, 0, 0, 0, 0, 4, 4, 0, 0);
        rdp().setTileSize(0, 0, 0, 15 << 2, 15 << 2);
        for (uint32_t i = 0; i < 512; i++) {
            rdram[(TextureA + i) ^ 3] = uint8_t(i);
            rdram[(TextureB + i) ^ 3] = uint8_t(255 - i);
        }
    }
    // Loads the 16 x 16 RGBA16 texture at `address` into TMEM word 0.
    void load(uint32_t address) {
        rdp().setTextureImage(0, 2, 16, address);
        rdp().setTile(7, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp().loadBlock(7, 0, 0, 255, 0);
        rdp().setTile(0, 0, 2, 4, 0, 0, 0, 0, 4, 4, 0, 0);
    }
    void rectangle(int32_t x, int32_t y) {
        rdp().texRect(x << 2, y << 2, (x + 15) << 2, (y + 15) << 2, 0, 0, 0, 4 << 10, 1 << 10, false);
    }
    // The resolved hash of every tile of the submitted workload.
    std::vector<uint64_t> tileHashes() {
        std::vector<uint64_t> hashes;
        for (const Prism::DrawCallTile& t : workloads.workload.drawData.drawTiles) hashes.push_back(t.textureHash);
        return hashes;
    }
};

TEST_F(TextureResolution, EachTileSeesTheLoadsBeforeItsDrawCallAndNoLater) {
    load(TextureA);
    rectangle(0, 0);
    load(TextureB);
    rectangle(20, 0);
    rdp().setTileSize(0, 0, 0, 15 << 2, 15 << 2); // a new tile without a load
    rectangle(40, 0);
    state->submitWorkload();

    const std::vector<uint64_t> hashes = tileHashes();
    ASSERT_EQ(hashes.size(), 3u);
    EXPECT_NE(hashes[0], 0u);
    EXPECT_NE(hashes[0], hashes[1]) << "the first rectangle's tile was hashed after the second load";
    EXPECT_EQ(hashes[1], hashes[2]) << "a call without loads keeps TMEM as the previous replay left it";
    ASSERT_EQ(textureCache.uploads.size(), 2u);
    EXPECT_EQ(textureCache.uploads[0].hash, hashes[0]);
    EXPECT_EQ(textureCache.uploads[1].hash, hashes[1]);
    EXPECT_EQ(rdp().tmemLoadOperations[0].texture.address, TextureB) << "the replayed record keeps its TMEM slot";
}

// A call without tiles resolves none. The State's draw call outlives its
// workload: the first call of a frame that samples nothing still holds the
// tile index the last frame's textured call had, and the tiles of the
// frame's later calls (whose loads it has not replayed yet) must not be
// taken for its own. A frame of the game: its depth clear, then a textured
// floor, then a depth row drawn through a tile of its own.
TEST_F(TextureResolution, ACallWithoutTilesTakesNoneOfALaterCallsTiles) {
    const auto frame = [&] {
        rdp().setOtherMode(3u << 20, 0);
        rdp().fillRect(0, 0, 100 << 2, 10 << 2);
        rdp().setOtherMode(2u << 20, 0);
        load(TextureA);
        rectangle(0, 20);
        load(TextureB);
        rectangle(20, 20);
        state->submitWorkload();
        return tileHashes();
    };
    const std::vector<uint64_t> first = frame();
    workloads.cursor = 0;
    workloads.workload.begin(1);
    const std::vector<uint64_t> second = frame();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]);
    EXPECT_EQ(second, first) << "the floor's tile was hashed before its own load was replayed";
}

// A frame may begin with a call that changes no texture, combiner or mode:
// the range the last frame's call left indexes the workload handed on, and
// this call's tile must be found in its own.
TEST_F(TextureResolution, AFramesFirstCallWithNoStateChangeStillHasItsOwnTile) {
    load(TextureA);
    rectangle(0, 0);
    load(TextureB);
    rectangle(20, 0);
    state->submitWorkload();
    const std::vector<uint64_t> first = tileHashes();
    ASSERT_EQ(first.size(), 2u);

    workloads.cursor = 0;
    workloads.workload.begin(1);
    rectangle(40, 0);
    state->submitWorkload();
    EXPECT_EQ(tileHashes(), std::vector<uint64_t>{first[1]}) << "the rectangle drew without the tile it samples";
}

// A tile whose hash the display list gave keeps it and reaches the cache
// under it, without bytes; a tile sampling more than texture memory holds is
// hashed over the whole of it. Both are queued with their sample sizes, as
// made in this workload.
TEST_F(TextureResolution, AGivenHashAndATileBeyondTextureMemoryReachTheCacheUnderTheirOwnHashes) {
    workloads.workload.begin(23);
    Prism::FramebufferPair& p = pair();
    p.addProjection(0, Prism::ProjectionType::Rectangle);
    Prism::DrawCall call;
    call.triangleCount = 2;
    call.tileCount = 2;
    p.addDrawCall(call);
    for (uint32_t i = 0; i < 4096; i++) rdp().tmem[i] = uint8_t(i * 7 + 3);
    Prism::DrawCallTile given;
    given.valid = 1;
    given.textureHash = 0x5EED0F5EED;
    given.sampleWidth = 48;
    given.sampleHeight = 20;
    Prism::DrawCallTile beyond;
    beyond.valid = 1;
    beyond.exceedsTMEM = 1;
    beyond.sampleWidth = 96;
    beyond.sampleHeight = 40;
    drawData().drawTiles = {given, beyond};
    const Prism::DrawCall& c = p.projections[0].drawCalls[0];
    state->resolveTileTexture(0, p, c);
    state->resolveTileTexture(1, p, c);

    EXPECT_EQ(drawData().drawTiles[0].textureHash, 0x5EED0F5EEDu);
    const uint64_t whole = Prism::hashTMEMRange(rdp().tmem.data(), {0, 4096});
    EXPECT_EQ(drawData().drawTiles[1].textureHash, whole);
    ASSERT_EQ(textureCache.uploads.size(), 2u);
    const test::QueuedUpload& byHash = textureCache.uploads[0];
    EXPECT_EQ(byHash.hash, 0x5EED0F5EEDu);
    EXPECT_EQ(byHash.creationFrame, 23u);
    EXPECT_EQ(byHash.width, 48u);
    EXPECT_EQ(byHash.height, 20u);
    EXPECT_TRUE(byHash.bytes.empty());
    const test::QueuedUpload& raw = textureCache.uploads[1];
    EXPECT_EQ(raw.hash, whole);
    EXPECT_EQ(raw.creationFrame, 23u);
    EXPECT_EQ(raw.width, 96u);
    EXPECT_EQ(raw.height, 40u);
    EXPECT_EQ(raw.bytes, std::vector<uint8_t>(rdp().tmem.begin(), rdp().tmem.end()));
    EXPECT_FALSE(raw.decodeTMEM);
}

TEST_F(TextureResolution, ARectangleIsDumpedOncePerHashAndPlace) {
    test::TempFolder folder;
    state->textureDumpDirectory = folder.path();
    load(TextureA);
    // A place no other test of this process uses: the log is process-wide.
    rectangle(211, 77);
    rdp().setPrimColor(0, 0, 0x01020304);
    rectangle(211, 77);
    state->submitWorkload();
    workloads.cursor = 0;
    workloads.workload.begin(1);
    load(TextureA);
    rectangle(211, 77);
    state->submitWorkload();

    const uint64_t hash = tileHashes().at(0);
    char hashLine[17];
    std::snprintf(hashLine, sizeof hashLine, "%016llx", (unsigned long long)hash);
    const std::vector<std::string> hashes = lines(folder / "rect_hashes.txt");
    ASSERT_LE(hashes.size(), 1u) << "an earlier test may have dumped this texture already";
    if (!hashes.empty()) {
        EXPECT_EQ(hashes[0], hashLine);
    }
    const std::vector<std::string> places = lines(folder / "rect_places.txt");
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0], std::string("1 ") + hashLine + " 00100000 320 844 308 907 371");
}

TEST_F(TextureResolution, RectanglesSamplingATileCopyAreNeverDumped) {
    test::TempFolder folder;
    state->textureDumpDirectory = folder.path();
    Prism::FramebufferPair& p = pair();
    p.addProjection(0, Prism::ProjectionType::Rectangle);
    Prism::DrawCall call;
    call.triangleCount = 2;
    call.tileCount = 1;
    call.rect = {4, 4, 64, 64};
    p.addDrawCall(call);
    Prism::DrawCallTile tile;
    tile.valid = 1;
    tile.servedByTileCopy = 1;
    tile.textureHash = 0xC0FFEE;
    drawData().drawTiles.push_back(tile);
    drawData().rdpTiles.emplace_back();
    state->submitWorkload();
    EXPECT_FALSE(std::filesystem::exists(folder / "rect_hashes.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "rect_places.txt"));
}

TEST(TextureResolutionDumpLog, PlacesStopAtTheLimitWhileNewHashesStillPrint) {
    test::TempFolder folder;
    Prism::RectangleDumpLog log(2);
    for (uint32_t i = 0; i < 4; i++) log.write(folder.path(), 9, 0x100 + i, 0x100000, 320, {0, int32_t(i), 4, 4});
    EXPECT_EQ(lines(folder / "rect_hashes.txt").size(), 4u);
    const std::vector<std::string> places = lines(folder / "rect_places.txt");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[1], "9 0000000000000101 00100000 320 0 1 4 4");
}

// The reinterpretation finds its palette in the texture cache by the hash
// in its operation: the palette is queued there under that hash, once, as
// raw texture memory of no size (never dumped).
TEST_F(TextureResolution, AReinterpretedPaletteTileRegistersItsOwnPalette) {
    // A 4-bit colour-indexed tile with palette 3 reading a tile copy.
    Prism::FramebufferPair& p = pair();
    p.addProjection(0, Prism::ProjectionType::Rectangle);
    Prism::DrawCall call;
    call.triangleCount = 2;
    call.tileCount = 1;
    p.addDrawCall(call);
    Prism::DrawCallTile tile;
    tile.valid = 1;
    tile.servedByTileCopy = 1;
    tile.reinterpret = 1;
    tile.reinterpretSiz = 2;
    tile.textureHash = 0xC0;
    tile.tileCopyWidth = 16;
    tile.tileCopyHeight = 16;
    tile.tlutMode = 0x8000;
    tile.tile.fmt = 2;
    tile.tile.siz = 0;
    tile.tile.palette = 3;
    auto resolve = [&] {
        drawData().drawTiles.assign(1, tile);
        p.startFbOperations.clear();
        const Prism::DrawCall& c = p.projections[0].drawCalls[0];
        state->resolveTileTexture(0, p, c);
        return drawData().drawTiles[0].textureHash;
    };
    for (uint32_t i = 0; i < 4096; i++) rdp().tmem[i] = uint8_t(i * 7);
    const uint64_t first = resolve();
    ASSERT_EQ(p.startFbOperations.size(), 1u);
    const auto& op = p.startFbOperations[0].reinterpretTile;
    EXPECT_EQ(op.tlutHash, Prism::hashTMEMRange(rdp().tmem.data(), {2432, 256}));
    EXPECT_EQ(op.srcId, 0xC0u);
    EXPECT_EQ(op.dstId, first);
    ASSERT_EQ(textureCache.uploads.size(), 1u) << "the palette is registered with the cache";
    const test::QueuedUpload& palette = textureCache.uploads[0];
    EXPECT_EQ(palette.hash, op.tlutHash);
    EXPECT_EQ(palette.creationFrame, workloads.workload.id);
    EXPECT_EQ(palette.bytes, std::vector<uint8_t>(rdp().tmem.begin(), rdp().tmem.end()));
    EXPECT_EQ(palette.width, 0u);
    EXPECT_EQ(palette.height, 0u);
    EXPECT_FALSE(palette.decodeTMEM);

    // The same key maps to the same copy without a second operation, and the
    // palette is not queued again.
    EXPECT_EQ(resolve(), first);
    EXPECT_TRUE(p.startFbOperations.empty());
    EXPECT_EQ(textureCache.uploads.size(), 1u);
    // Bytes outside the palette do not matter; a palette byte does.
    rdp().tmem[2431] ^= 0xFF;
    rdp().tmem[2688] ^= 0xFF;
    EXPECT_EQ(resolve(), first);
    rdp().tmem[2500] ^= 0xFF;
    EXPECT_NE(resolve(), first);
    EXPECT_EQ(p.startFbOperations.size(), 1u);
    ASSERT_EQ(textureCache.uploads.size(), 2u) << "a new palette is registered anew";
    EXPECT_EQ(textureCache.uploads[1].hash, p.startFbOperations[0].reinterpretTile.tlutHash);

    // An 8-bit tile's palette is the whole upper half of texture memory.
    tile.tile.siz = 1;
    resolve();
    ASSERT_EQ(p.startFbOperations.size(), 1u);
    EXPECT_EQ(p.startFbOperations[0].reinterpretTile.tlutHash, Prism::hashTMEMRange(rdp().tmem.data(), {2048, 2048}));
    EXPECT_EQ(textureCache.uploads.back().hash, p.startFbOperations[0].reinterpretTile.tlutHash);
}

TEST_F(TextureResolution, AWholeTexelStepOverASmallerPixelReadsEveryStepsColumn) {
    // An 8-bit tile over a copy of 16-bit pixels, drawn by a rectangle.
    Prism::FramebufferPair& p = pair();
    p.addProjection(0, Prism::ProjectionType::Rectangle);
    struct Case {
        const char* name;
        int16_t dsdx;
        uint16_t uls;
        uint8_t siz;
        bool fixUls;
        int32_t mask, shift;
        bool ulsFlag;
    };
    const Case cases[] = {
        {"four texels, from pixel 3", 4 << 10, 12, 1, true, -4, 3, true},
        {"four texels, from pixel 2", 4 << 10, 8, 1, true, -4, 2, false},
        {"four texels, from pixel 6", 4 << 10, 24, 1, true, -4, 2, true},
        {"the fix off: the flag's default", 4 << 10, 8, 1, false, -4, 2, true},
        {"three texels", 3 << 10, 8, 1, true, -1, 0, true},
        {"one texel", 1 << 10, 8, 1, true, -1, 0, true},
        {"a fraction", (4 << 10) | 1, 8, 1, true, -1, 0, true},
        {"from part of a pixel", 4 << 10, 9, 1, true, -1, 0, true},
        {"the source's pixel size", 4 << 10, 8, 2, true, -1, 0, true},
    };
    uint64_t source = 0xD0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enhancementConfig.framebufferReinterpretationFixULS = c.fixUls;
        Prism::DrawCall call;
        call.rectDsdx = c.dsdx;
        Prism::DrawCallTile tile;
        tile.valid = 1;
        tile.servedByTileCopy = 1;
        tile.reinterpret = 1;
        tile.reinterpretSiz = 2;
        tile.textureHash = source++; // a key of its own
        tile.tileCopyWidth = 16;
        tile.tileCopyHeight = 16;
        tile.tile.siz = c.siz;
        tile.tile.uls = c.uls;
        drawData().drawTiles.assign(1, tile);
        p.startFbOperations.clear();
        state->resolveTileTexture(0, p, call);
        ASSERT_EQ(p.startFbOperations.size(), 1u);
        const auto& op = p.startFbOperations[0].reinterpretTile;
        EXPECT_EQ(op.texelMask[0], c.mask);
        EXPECT_EQ(op.texelShift[0], c.shift);
        EXPECT_EQ(op.texelMask[1], -1);
        EXPECT_EQ(op.ulScale[0], c.ulsFlag);
        EXPECT_TRUE(op.ulScale[1]);
    }
    enhancementConfig.framebufferReinterpretationFixULS = true;
}

} // namespace texture_resolution_test
