// Texture registration: the State's registry queues each texture once with
// the recording texture cache, again after eviction, and keys tiles that
// exceed texture memory by the streaming hash.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <filesystem>

#include "prism/texture_cache.h"
#include "support/renderer_kit.h"
#include "support/temp_folder.h"
#include "texture_fixtures.h"

namespace {

using Prism::TextureCache;
using Prism::TextureDump;
using Prism::TileDescriptor;
using Prism::TMEMHashRange;
using test::make_tile;

class TextureRegistration : public test::StateFixture {
protected:
    // The base set-up has to come first, because it prepares the state that the pattern is then
    // written into. std::copy checks no bounds, so the pattern must be no longer than texture
    // memory.
    void SetUp() override {
        StateFixture::SetUp();
        const std::vector<uint8_t> pattern = test::patterned_tmem();
        std::copy(pattern.begin(), pattern.end(), rdp().tmem.begin());
    }

    TextureDump& registry() { return state->textureDump; }
    Prism::TextureDumpSource source() const { return state->textureDumpSource(); }
    // Everything in the dump folder.
    size_t dumpedFiles() const {
        // directory_iterator throws on a folder that does not exist, so a folder nobody has
        // created yet counts as zero files. The iteration does not descend: a subfolder would
        // count as one entry.
        if (!std::filesystem::exists(state->textureDumpDirectory)) return 0;
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(state->textureDumpDirectory)) {
            count++;
        }
        return count;
    }
};

TEST_F(TextureRegistration, ATextureDrawnInManyFramesIsQueuedOnceAndAgainAfterEviction) {
    const TileDescriptor tile = make_tile(2, 0, 1, 0, 2);
    uint64_t hash = 0;
    // Memory, tile and size stay the same for ten frames, so each call arrives at the same hash.
    // Only the first may queue an upload, which is why creationFrame is expected to be 1 and not
    // 10.
    for (uint64_t frame = 1; frame <= 10; frame++) {
        hash = registry().dumpTileTexture(source(), tile, textureCache, frame, 4, 1, 0x8000);
    }
    // The returned key must be the plain hashTMEM value for the same memory, tile, size and
    // palette mode, so that other code can compute it without asking the registry.
    EXPECT_EQ(hash, TextureCache::hashTMEM(rdp().tmem.data(), tile, 4, 1, 0x8000, 5));
    ASSERT_EQ(textureCache.uploads.size(), 1u);
    const test::QueuedUpload& upload = textureCache.uploads[0];
    EXPECT_EQ(upload.hash, hash);
    EXPECT_EQ(upload.creationFrame, 1u);
    // The upload carries all 4096 bytes of texture memory, not just the few that a 4x1 tile
    // covers, because decoding happens later from this copy (decodeTMEM is set).
    EXPECT_EQ(upload.bytesCount, 4096);
    EXPECT_TRUE(std::equal(upload.bytes.begin(), upload.bytes.end(), rdp().tmem.begin(), rdp().tmem.end()));
    EXPECT_EQ(upload.width, 4u);
    EXPECT_EQ(upload.height, 1u);
    EXPECT_EQ(upload.tlut, 0x8000u);
    EXPECT_EQ(upload.loadTile, tile);
    EXPECT_TRUE(upload.decodeTMEM);

    // What submission does: evict, then forget what was evicted.
    textureCache.evictNext = {hash};
    std::vector<uint64_t> evicted;
    // evict only reports the hashes through its output list. The registry learns of them through
    // forgetHashes; without that call the dump at frame 12 would still find the hash registered
    // and queue nothing.
    ASSERT_TRUE(textureCache.evict(11, evicted));
    registry().forgetHashes(evicted);
    // Forgetting a texture does not change its identity: the inputs are the same as before, so the
    // hash is too, but it now leads to a second upload stamped with frame 12.
    EXPECT_EQ(registry().dumpTileTexture(source(), tile, textureCache, 12, 4, 1, 0x8000), hash);
    ASSERT_EQ(textureCache.uploads.size(), 2u);
    EXPECT_EQ(textureCache.uploads[1].creationFrame, 12u);
}

TEST_F(TextureRegistration, HashesGivenByTheDisplayListAreQueuedOnceWithoutBytes) {
    registry().registerTextureByHash(textureCache, 3, 64, 32, 0xABCDEF);
    // The second registration differs only in its frame, 4 instead of 3. The hash is already
    // known, so the first entry stays as it was and keeps frame 3.
    registry().registerTextureByHash(textureCache, 4, 64, 32, 0xABCDEF);
    ASSERT_EQ(textureCache.uploads.size(), 1u);
    const test::QueuedUpload& upload = textureCache.uploads[0];
    EXPECT_EQ(upload.hash, 0xABCDEFu);
    EXPECT_EQ(upload.creationFrame, 3u);
    // With a hash given from outside there is nothing to decode, so bytes, palette mode and tile
    // all keep their empty values and decodeTMEM is false.
    EXPECT_TRUE(upload.bytes.empty());
    EXPECT_EQ(upload.bytesCount, 0);
    EXPECT_EQ(upload.width, 64u);
    EXPECT_EQ(upload.height, 32u);
    EXPECT_EQ(upload.tlut, 0u);
    EXPECT_EQ(upload.loadTile, TileDescriptor{});
    EXPECT_FALSE(upload.decodeTMEM);

    // This is a copy, not a reference, so it still holds the old set after the call. None of 1, 2
    // and 3 was registered, and forgetting unknown hashes must leave 0xABCDEF in place.
    const std::set<uint64_t> before = registry().registeredHashes;
    registry().forgetHashes({1, 2, 3});
    EXPECT_EQ(registry().registeredHashes, before);
}

TEST_F(TextureRegistration, TheStreamingHashIsTheRangeThenItsOffsetAndSize) {
    // The ranges include a pair that differs only in offset, {0, 256} and {256, 256}, and pairs
    // that differ only in size, such as {0, 256} and {0, 512}.
    const TMEMHashRange ranges[] = {{0, 4096}, {0, 256}, {256, 256}, {0, 512}};
    std::set<uint64_t> hashes;
    for (const TMEMHashRange& r : ranges) {
        std::vector<uint8_t> bytes(rdp().tmem.begin() + r.offset, rdp().tmem.begin() + r.offset + r.size);
        // Offset and size follow the range's bytes as two 16-bit values, low byte first. For {256,
        // 256} the four trailing bytes are 00 01 00 01; for {0, 4096} they are 00 00 00 10.
        for (uint16_t v : {r.offset, r.size}) {
            bytes.push_back(uint8_t(v));
            bytes.push_back(uint8_t(v >> 8));
        }
        const uint64_t hash = Prism::hashTMEMRange(rdp().tmem.data(), r);
        // XXH3 gives the same result for input fed in pieces as for one contiguous buffer, so the
        // expected value can be computed in a single call over the joined bytes.
        EXPECT_EQ(hash, XXH3_64bits(bytes.data(), bytes.size()));
        hashes.insert(hash);
    }
    EXPECT_EQ(hashes.size(), 4u);
    // Over zeroed texture memory only the offset and the size tell ranges apart.
    rdp().tmem.fill(0);
    EXPECT_NE(Prism::hashTMEMRange(rdp().tmem.data(), {0, 256}), Prism::hashTMEMRange(rdp().tmem.data(), {256, 256}));
    EXPECT_NE(Prism::hashTMEMRange(rdp().tmem.data(), {0, 256}), Prism::hashTMEMRange(rdp().tmem.data(), {0, 512}));
}

TEST_F(TextureRegistration, PaletteRangesWrapAtTheEndOfTextureMemory) {
    struct Row {
        TileDescriptor tile;
        uint16_t offset, size;
    };
    // Palettes start at 2048 and lie 128 bytes apart: palette 3 gives 2048 + 3 * 128 = 2432,
    // palette 15 gives 3968, and 0x13 masked to 3 gives 2432 again. The last row changes only
    // make_tile's second argument; its range is the whole upper half, whichever palette is named.
    const Row rows[] = {
        {make_tile(2, 0, 1, 0, 3), 2432, 256},
        {make_tile(2, 0, 1, 0, 15), 3968, 256},
        {make_tile(2, 0, 1, 0, 0x13), 2432, 256}, // low 4 bits
        {make_tile(2, 1, 1, 0, 3), 2048, 2048},
    };
    for (const Row& row : rows) {
        // The range itself is not wrapped or shortened: palette 15 keeps size 256 although 3968 +
        // 256 = 4224 lies beyond 4096. The wrap happens when the range is hashed.
        const TMEMHashRange range = Prism::paletteHashRange(row.tile);
        EXPECT_EQ(range.offset, row.offset);
        EXPECT_EQ(range.size, row.size);
    }
    // Palette 15's 256 bytes: its 128 bytes, then 128 from byte 0.
    std::vector<uint8_t> bytes(rdp().tmem.begin() + 3968, rdp().tmem.end());
    bytes.insert(bytes.end(), rdp().tmem.begin(), rdp().tmem.begin() + 128);
    // The trailer holds the range as it was requested, low byte first: 3968 is 0x0F80 and 256 is
    // 0x0100. The wrapped second part adds no offset or size of its own.
    bytes.insert(bytes.end(), {0x80, 0x0F, 0x00, 0x01});
    EXPECT_EQ(Prism::hashTMEMRange(rdp().tmem.data(), {3968, 256}), XXH3_64bits(bytes.data(), bytes.size()));
}

TEST_F(TextureRegistration, StreamingHashesQueueRawBytesAndDumpOnlyDrawableSizes) {
    test::TempFolder folder;
    state->textureDumpDirectory = folder.path();
    struct Row {
        uint16_t width, height;
        bool dumped;
    };
    // Each refused row breaks one limit: a zero side, or a side above 4096. The last row shows
    // that 4096 itself is still dumped.
    const Row rows[] = {{0, 16, false}, {16, 0, false}, {5000, 16, false}, {16, 4097, false}, {4096, 1, true}};
    const TileDescriptor tile = make_tile(2, 0, 1, 0, 1);
    uint16_t offset = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
        const size_t before = dumpedFiles();
        const size_t queued = textureCache.uploads.size();
        // offset++ gives each row a range of its own, and so a new hash. With a repeated range the
        // hash would already be known and the row would queue no upload.
        const uint64_t hash = registry().dumpWithStreamingHash(source(), tile, textureCache, 7, {offset++, 256},
                                                               row.width, row.height, 0x8000);
        // The upload is queued for every row, including those whose size cannot be dumped; the
        // size decides only whether files are written.
        ASSERT_EQ(textureCache.uploads.size(), queued + 1);
        const test::QueuedUpload& upload = textureCache.uploads.back();
        EXPECT_EQ(upload.hash, hash);
        EXPECT_EQ(upload.creationFrame, 7u);
        EXPECT_EQ(upload.width, row.width);
        EXPECT_EQ(upload.height, row.height);
        // The range covers 256 bytes but serves only as the key: the upload still holds all of
        // texture memory. The 0x8000 and the tile passed in are not forwarded, as the checks below
        // show.
        EXPECT_EQ(upload.bytesCount, 4096);
        EXPECT_TRUE(std::equal(upload.bytes.begin(), upload.bytes.end(), rdp().tmem.begin(), rdp().tmem.end()));
        EXPECT_EQ(upload.tlut, 0u);
        EXPECT_EQ(upload.loadTile, TileDescriptor{});
        EXPECT_FALSE(upload.decodeTMEM);
        // Only growth is compared, so the test does not depend on how many files one dump writes.
        EXPECT_EQ(dumpedFiles() > before, row.dumped);
    }
}

// No dump folder is set here. The registry keeps registered and dumped hashes in separate sets, so
// the texture is queued once while dumpedHashes stays empty.
TEST_F(TextureRegistration, WithDumpingOffAKnownHashOnlyComesBack) {
    const TileDescriptor tile = make_tile(0, 2, 4, 0);
    const uint64_t hash = registry().dumpTileTexture(source(), tile, textureCache, 1, 16, 4, 0);
    EXPECT_EQ(registry().dumpTileTexture(source(), tile, textureCache, 2, 16, 4, 0), hash);
    EXPECT_EQ(textureCache.uploads.size(), 1u);
    EXPECT_TRUE(registry().dumpedHashes.empty());
}

} // namespace
