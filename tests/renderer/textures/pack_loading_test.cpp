// Packs loaded into the texture cache on the software device, and the
// look-up of cached textures in them: source order, hash versions, the
// three operations, and clearing.
#include <gtest/gtest.h>

#include "pack_fixtures.h"
#include "support/zip_writer.h"

namespace {

using Prism::ReplacementSource;
using Prism::TextureCache;
using test::PackEntry;
using test::database_json;
using test::png_file;
using test::write_file;

// Tests write packs into the fixture's temporary folder, load them, and then look at the
// replacement map directly or upload a 4 x 4 texture and ask which image it got. Images are given
// different sizes so that the width alone tells them apart.
class PackLoading : public test::PackCacheGpu {};

TEST_F(PackLoading, SourcesOpenAndOnlyOneFolderIsEditable) {
    const auto a = pack("a", database_json(5, {}));
    const auto b = pack("b", database_json(5, {}));
    const std::string empty = database_json(5, {});
    // Holds the same empty database as the folders, so the archive differs from them only in its
    // kind of file system.
    write_file(folder / "p.rtz", test::zip_archive({{.name = "prism.json", .data = test::Bytes(empty.begin(), empty.end())}}));
    const struct {
        const char* name;
        std::vector<std::filesystem::path> sources;
        bool editable;
    } rows[] = {
        {"nothing", {}, false},
        {"one folder", {a}, true},
        {"one archive", {folder / "p.rtz"}, false},
        {"two folders", {a, b}, false},
    };
    // The rows load one after another into the same cache, so a count equal to the row's own also
    // shows that the sources of the row before are gone.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(load(row.sources));
        EXPECT_EQ(packs().databaseEditable, row.editable);
        EXPECT_EQ(packs().fileSystems.size(), row.sources.size());
        EXPECT_EQ(packs().sources.size(), row.sources.size());
        const Prism::ReplacementPackStatus status = cache->replacementPackStatus();
        EXPECT_EQ(status.sources.size(), row.sources.size());
        EXPECT_EQ(status.editable, row.editable);
    }
}

TEST_F(PackLoading, TheLaterSourceWinsAndTheEarlierServesTheRest) {
    // Both packs name 0x10, but only this one names 0x20. The widths 8, 16 and 12 say which file
    // was attached: 0x10 must show 12 from the later pack, 0x20 must show 16 from this one.
    const auto a = pack("a", database_json(5, {{"10", "a1.png"}, {"20", "a2.png"}}));
    write_file(a / "a1.png", png_file(8, 8, 1));
    write_file(a / "a2.png", png_file(16, 8, 2));
    const auto b = pack("b", database_json(5, {{"10", "b1.png"}}));
    write_file(b / "b1.png", png_file(12, 4, 3));
    ASSERT_TRUE(load({a, b}));
    // Known to any loaded pack, the earlier included.
    EXPECT_TRUE(cache->hasTexture(0x10));
    EXPECT_TRUE(cache->hasTexture(0x20));
    EXPECT_FALSE(cache->hasTexture(0x30));
    upload(0x10);
    upload(0x20);
    EXPECT_EQ(replacedWidth(0x10), 12.0f);
    EXPECT_EQ(replacedWidth(0x20), 16.0f);
    // Stall attaches within the upload's batch; the scale is the image's
    // size over the texture's (4 x 4).
    EXPECT_EQ(lookup(0x20).textureScale, (Prism::float2{4.0f, 2.0f}));
}

TEST_F(PackLoading, NewerHashVersionsAndMissingDatabasesReplaceNothing) {
    // Version 6 is above the newest one used, 5, so the database counts for nothing although the
    // load succeeds.
    const auto newer = pack("newer", database_json(6, {{"10", "a.png"}}));
    write_file(newer / "a.png", png_file(8, 8, 1));
    write_file(newer / "prism-low-mip-cache.bin", test::low_mip_file({test::rgba_low_mip("a.png", 2, 1)}));
    // No prism.json is written for an empty database text. The image is named after the hash,
    // which must not be enough to match it.
    const auto bare = pack("bare", "");
    write_file(bare / "10.png", png_file(8, 8, 1));
    for (const auto& source : {newer, bare}) {
        SCOPED_TRACE(source.filename().string());
        testing::internal::CaptureStderr();
        ASSERT_TRUE(load({source}));
        // Neither case is an error, so nothing may be printed.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        upload(0x10);
        EXPECT_EQ(replacedWidth(0x10), 0.0f);
        EXPECT_TRUE(packs().hashVersions.empty());
    }
    // The loop ended on the bare pack, so the newer one is loaded again. Its low-mip cache is read
    // even though its database is not used.
    ASSERT_TRUE(load({newer}));
    EXPECT_EQ(packs().lowMipCacheTextures.count("a.png"), 1u);
}

// Each source that cannot be opened is named, not only the first.
TEST_F(PackLoading, UnopenableSourcesPrintTheirLineAndUnloadEverything) {
    const auto good = pack("good", database_json(5, {{"10", "a.png"}}));
    write_file(good / "a.png", png_file(8, 8, 1));
    // Three bytes cannot be a zip archive: the file exists but does not open, which prints a
    // different line from a path that is not there.
    write_file(folder / "bad.rtz", {1, 2, 3});
    write_file(folder / "worse.rtz", {4, 5, 6});
    const std::string missing = "Failed to identify what type of filesystem the path " + (folder / "missing").string() +
                                " is.\n";
    const std::string bad = "Failed to load file system as a pack for replacements: " + (folder / "bad.rtz").string() +
                            "\n";
    const std::string worse = "Failed to load file system as a pack for replacements: " +
                              (folder / "worse.rtz").string() + "\n";
    const struct {
        std::vector<std::filesystem::path> bad_sources;
        std::vector<std::string> lines;
    } rows[] = {
        {{folder / "missing"}, {missing}},
        {{folder / "bad.rtz"}, {bad}},
        {{folder / "bad.rtz", folder / "missing", folder / "worse.rtz"}, {bad, missing, worse}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bad_sources.size());
        // Each row starts with a working pack attached, 8 wide, so that the failed load has
        // something to take away.
        ASSERT_TRUE(load({good}));
        upload(0x10);
        ASSERT_EQ(replacedWidth(0x10), 8.0f);
        // The good pack leads the failing list too. Opening it is not enough: one bad source
        // leaves the whole list unloaded.
        std::vector<std::filesystem::path> sources{good};
        sources.insert(sources.end(), row.bad_sources.begin(), row.bad_sources.end());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load(sources));
        const std::string errors = testing::internal::GetCapturedStderr();
        // Only the presence of each line is checked, not the order they come in.
        for (const std::string& line : row.lines) EXPECT_NE(errors.find(line), std::string::npos) << errors;
        EXPECT_EQ(packs().sources.size(), sources.size());
        // The inspector still names the packs it tried, and offers to unload them.
        const Prism::ReplacementPackStatus status = cache->replacementPackStatus();
        ASSERT_EQ(status.sources.size(), sources.size());
        for (size_t i = 0; i < sources.size(); i++) EXPECT_EQ(status.sources[i].path, sources[i]);
        EXPECT_FALSE(status.editable);
        // The source list keeps the paths that were tried, while what was opened or resolved from
        // them is emptied.
        EXPECT_TRUE(packs().fileSystems.empty() && packs().resolvedPathMaps.empty());
        EXPECT_FALSE(cache->hasTexture(0x10));
        // The texture itself is still looked up, only without a replacement.
        EXPECT_EQ(replacedWidth(0x10), 0.0f);
    }
}

TEST_F(PackLoading, AFolderThatCannotBeListedNamesNothingAndTheOthersLoad) {
    const auto good = pack("good", database_json(5, {{"10", "a.png"}}));
    write_file(good / "a.png", png_file(8, 8, 1));
    // Version 4 differs from the good pack's 5, so it would show up in hashVersions if this
    // database were used.
    const auto broken = pack("broken", database_json(4, {{"20", "b.png"}}));
    write_file(broken / "b.png", png_file(16, 8, 2));
    write_file(broken / "prism-low-mip-cache.bin", test::low_mip_file({test::rgba_low_mip("b.png", 2, 1)}));
    // The link's target is relative to its own folder, so it points at itself and following it
    // fails.
    std::filesystem::create_symlink("loop", broken / "loop");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(load({good, broken}));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("JSON parsing error: cannot read every file of " + broken.string() + "\n"), std::string::npos)
        << errors;
    // Index 1 is the broken pack's place in the list. It keeps its slot, empty, so the per-source
    // vectors stay in step with the sources.
    EXPECT_TRUE(packs().resolvedPathMaps.at(1).empty());
    EXPECT_TRUE(packs().requestedPaths.at(1).empty());
    // One entry for each source, with 0 for the database left out; hashVersions holds only the
    // versions in use.
    EXPECT_EQ(packs().databaseHashVersions, (std::vector<uint32_t>{5, 0}));
    EXPECT_EQ(packs().hashVersions, (std::vector<uint32_t>{5}));
    EXPECT_EQ(packs().lowMipCacheTextures.count("b.png"), 1u) << "its low-mip cache is still read";
    EXPECT_FALSE(cache->hasTexture(0x20));
    upload(0x10);
    EXPECT_EQ(replacedWidth(0x10), 8.0f);
}

TEST_F(PackLoading, HashVersionsAreSortedAndDistinct) {
    const struct {
        uint32_t first, second;
        std::vector<uint32_t> versions;
    } rows[] = {{5, 4, {4, 5}}, {5, 5, {5}}, {3, 6, {3}}};
    for (const auto& row : rows) {
        // The prefixes keep the two packs in separate folders when their versions are equal, as in
        // the 5 and 5 row.
        const auto a = pack("v" + std::to_string(row.first), database_json(row.first, {}));
        const auto b = pack("w" + std::to_string(row.second), database_json(row.second, {}));
        ASSERT_TRUE(load({a, b}));
        EXPECT_EQ(packs().hashVersions, row.versions);
        // This list stays in source order and unsorted: 5 and 4 give {5, 4} here but {4, 5} above,
        // and 3 and 6 give {3, 0} because 6 is too new.
        EXPECT_EQ(packs().databaseHashVersions, (std::vector<uint32_t>{row.first, row.second <= 5 ? row.second : 0}));
    }
}

TEST_F(PackLoading, ClearingUnloadsEverySourceAndZeroesTheCounters) {
    const auto a = pack("a", database_json(5, {{"10", "a.png", "preload"}}));
    write_file(a / "a.png", png_file(8, 8, 1));
    write_file(a / "prism-low-mip-cache.bin", test::low_mip_file({test::rgba_low_mip("b.png", 2, 1)}));
    ASSERT_TRUE(load({a}));
    upload(0x10);
    ASSERT_TRUE(cache->hasTexture(0x10));
    cache->clearReplacements();
    EXPECT_FALSE(cache->hasTexture(0x10));
    EXPECT_EQ(replacedWidth(0x10), 0.0f);
    // The values start at the opposite of what is expected, so zeros can only come from the call.
    uint64_t used = 1, cached = 1, limit = 0;
    cache->getMemoryStats(used, cached, limit);
    EXPECT_EQ(used + cached, 0u);
    EXPECT_TRUE(packs().sources.empty() && packs().lowMipCacheTextures.empty() && packs().loadedTextures.empty());
    EXPECT_FALSE(packs().databaseEditable);
}

// Low-mip textures are keyed by path alone, across packs. Both files hold x.png, 2 x 1 in the
// first and 4 x 2 in the second, so a width of 4 means the later one stayed.
TEST_F(PackLoading, ASharedLowMipPathKeepsTheLaterPacksTexture) {
    const auto a = pack("a", "");
    write_file(a / "prism-low-mip-cache.bin", test::low_mip_file({test::rgba_low_mip("x.png", 2, 1)}));
    const auto b = pack("b", "");
    write_file(b / "prism-low-mip-cache.bin", test::low_mip_file({test::rgba_low_mip("x.png", 4, 2)}));
    ASSERT_TRUE(load({a, b}));
    ASSERT_EQ(packs().lowMipCacheTextures.count("x.png"), 1u);
    EXPECT_EQ(packs().lowMipCacheTextures.at("x.png").texture->width, 4u);
    uint64_t used = 0, cached = 0, limit = 0;
    cache->getMemoryStats(used, cached, limit);
    // Only the remaining texture is counted; the memory of the one it displaced must not linger in
    // the total.
    EXPECT_EQ(used, packs().lowMipCacheTextures.at("x.png").texture->memorySize);
}

TEST_F(PackLoading, ADamagedLowMipCacheIsReportedAndTheLoadGoesOn) {
    test::LowMipRecord newer = test::rgba_low_mip("b.png", 2, 2);
    // This record is refused and stands second, after a good one. The map must still end up empty:
    // the file counts as a whole, and its first texture is not kept.
    newer.version = 4;
    const auto a = pack("a", database_json(5, {{"10", "a.png"}}));
    write_file(a / "a.png", png_file(8, 8, 1));
    write_file(a / "prism-low-mip-cache.bin", test::low_mip_file({test::rgba_low_mip("a.png", 2, 1), newer}));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(load({a}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to load low mip cache.\n");
    EXPECT_TRUE(packs().lowMipCacheTextures.empty());
    // The full image does not depend on the low-mip cache and attaches as usual.
    upload(0x10);
    EXPECT_EQ(replacedWidth(0x10), 8.0f);
}

// The fixture's two stream threads may finish in any order, so tests of streamed images hold them
// at a gate or poll with eventually() instead of counting on timing.
class ReplacementLookup : public test::PackCacheGpu {};

TEST_F(ReplacementLookup, PreloadedImagesAreInBeforeTheLoadReturns) {
    const auto a = pack("a", database_json(5, {{"10", "a.png", "preload"}, {"20", "b.png", "preload"}}));
    write_file(a / "a.png", png_file(8, 8, 1));
    write_file(a / "b.png", png_file(4, 8, 2));
    ASSERT_TRUE(load({a}));
    // Nothing has been uploaded yet, so these bytes can only come from the load itself.
    uint64_t used = 0, cached = 0, limit = 0;
    cache->getMemoryStats(used, cached, limit);
    EXPECT_EQ(used, 2 * 8 * 256u); // two images of 8 rows, staged 256 bytes apart
    // Preloaded images count as used before a texture refers to them.
    EXPECT_EQ(cached, used);
    upload(0x10);
    EXPECT_EQ(replacedWidth(0x10), 8.0f);
}

TEST_F(ReplacementLookup, StreamShowsTheLowMipThenTheFullImage) {
    // Two entries share one image and differ in shift, which lets the test tell what belongs to
    // the image from what belongs to the entry.
    const auto a = pack("a", database_json(5, {{"10", "big.png", "stream", "half"}, {"20", "big.png", "stream"}}));
    write_file(a / "big.png", png_file(32, 32, 1));
    write_file(a / "prism-low-mip-cache.bin", test::low_mip_file({test::rgba_low_mip("big.png", 2, 1)}));
    ASSERT_TRUE(load({a}));
    // The gate is closed from here on, so the stream threads stop at measuring big.png and the
    // full image cannot arrive before the low mip has been checked.
    test::GatedFileSystem& gate = gateFirstPack();
    upload(0x10);
    upload(0x20);
    EXPECT_EQ(replacedWidth(0x10), 2.0f);
    EXPECT_EQ(replacedWidth(0x20), 2.0f);
    // Taken while the low mip is showing. Swapping in the full image has to raise the slot's
    // version.
    const uint32_t lowMipVersion = slotVersion(0x10);
    gate.open();
    ASSERT_TRUE(test::eventually([&] { return replacedWidth(0x10) == 32.0f && replacedWidth(0x20) == 32.0f; }));
    EXPECT_GT(slotVersion(0x10), lowMipVersion);
    // One request for the two textures sharing the image.
    EXPECT_EQ(gate.measured(), std::vector<std::string>{"big.png"});
    Prism::TextureMapSnapshot snapshot;
    cache->snapshot(snapshot);
    // Both slots point to the same texture object, not to two copies of it.
    EXPECT_EQ(snapshot.replacements[lookup(0x10).textureIndex], snapshot.replacements[lookup(0x20).textureIndex]);
    // The shift comes from the entry, so sharing the image does not carry "half" over to 0x20.
    EXPECT_TRUE(lookup(0x10).halfShift);
    EXPECT_FALSE(lookup(0x20).halfShift);
}

// The pool is trimmed at the end of every batch: an image no slot uses any
// more goes once the pool is over its limit, one in use stays, and the next
// texture that needs the dropped image reads it again.
TEST_F(ReplacementLookup, AnUnusedImageOverTheLimitIsDroppedAfterTheNextBatch) {
    const auto a = pack("a", database_json(5, {{"10", "a.png"}, {"20", "b.png"}}));
    write_file(a / "a.png", png_file(8, 8, 1));
    write_file(a / "b.png", png_file(8, 16, 2));
    ASSERT_TRUE(load({a}));
    // With a limit of zero, an image goes as soon as a batch ends with nothing using it.
    cache->setMemoryLimit(0);
    const auto stats = [&] {
        uint64_t used = 0, cached = 0, limit = 0;
        cache->getMemoryStats(used, cached, limit);
        return std::pair{used, cached};
    };
    // 8 rows make 2048 bytes and 16 rows make 4096, whatever the width, as a row of 32 bytes is
    // padded to 256.
    constexpr uint64_t aBytes = 8 * 256, bBytes = 16 * 256; // rows staged 256 bytes apart

    upload(0x10);
    ASSERT_EQ(replacedWidth(0x10), 8.0f);
    EXPECT_EQ(stats(), (std::pair{aBytes, aBytes})) << "an image in use is never dropped";
    std::vector<uint64_t> evicted;
    // Evicting the texture ends the image's use: used drops from 2048 to 0 while cached stays at
    // 2048.
    ASSERT_TRUE(cache->evict(100, evicted));
    EXPECT_EQ(stats(), (std::pair{uint64_t(0), aBytes})) << "released, kept until a batch ends";

    // The end of this batch is what drops a.png, leaving the 4096 bytes of b.png as both figures.
    upload(0x20);
    EXPECT_EQ(replacedHeight(0x20), 16.0f);
    EXPECT_EQ(stats(), (std::pair{bBytes, bBytes}));
    EXPECT_EQ(packs().getFromRelativePath(0, "a.png"), nullptr);
    EXPECT_NE(packs().getFromRelativePath(0, "b.png"), nullptr);

    // a.png is read again, and b.png stays because 0x20 still uses it: 2048 + 4096 = 6144 bytes.
    upload(0x10);
    EXPECT_EQ(replacedWidth(0x10), 8.0f);
    EXPECT_EQ(stats(), (std::pair{aBytes + bBytes, aBytes + bBytes}));
}

TEST_F(ReplacementLookup, AnOlderVersionPackFindsTheTextureByItsOwnHash) {
    const std::vector<uint8_t> tmem = test::patterned_tmem();
    // The tile, size and palette mode must be the ones upload() passes, or the pack would name a
    // hash that the cache never computes.
    const uint64_t version3 = TextureCache::hashTMEM(tmem.data(), test::make_tile(0, 3, 2, 0), 4, 4, 0, 3);
    const std::string name = Prism::ReplacementDatabase::hashToString(version3);
    const auto old = pack("old", database_json(3, {{name, "old.png"}}));
    write_file(old / "old.png", png_file(8, 4, 1));
    ASSERT_TRUE(load({old}));
    // 0x55 is in no database. The match comes from the version 3 hash of the uploaded memory.
    upload(0x55, tmem, true);
    EXPECT_EQ(replacedWidth(0x55), 8.0f);
    upload(version3, tmem, false); // without decoding, looked up by its own hash
    EXPECT_EQ(replacedWidth(version3), 8.0f);
}

// The older version's hash is made of the texture's own tile, size and
// palette mode (width and height apart, a palette), whether the texture
// arrives after the load or was cached before it.
TEST_F(ReplacementLookup, AnOlderVersionPackHashesThePaletteTexturesOwnUploadData) {
    const std::vector<uint8_t> tmem = test::patterned_tmem();
    const Prism::TileDescriptor tile = test::make_tile(2, 1, 1, 40); // CI8 at byte 320
    // The same tile, 8 x 4 size and mode 0x8000 go into the uploads below; a change to one side
    // has to be made on both.
    const uint64_t version3 = TextureCache::hashTMEM(tmem.data(), tile, 8, 4, 0x8000, 3);
    const auto old = pack("old", database_json(3, {{Prism::ReplacementDatabase::hashToString(version3), "old.png"}}));
    write_file(old / "old.png", png_file(16, 12, 1));

    uploadDecoded(0x66, tmem, tile, 8, 4, 0x8000); // cached before the load: found when rechecked
    ASSERT_TRUE(load({old}));
    EXPECT_TRUE(test::eventually([&] { return replacedWidth(0x66) == 16.0f; }));
    uploadDecoded(0x77, tmem, tile, 8, 4, 0x8000); // uploaded after it
    EXPECT_EQ(replacedWidth(0x77), 16.0f);
    // 16 / 8 = 2 across and 12 / 4 = 3 down. The unequal factors would reveal a swapped width and
    // height.
    EXPECT_EQ(lookup(0x77).textureScale, (Prism::float2{2.0f, 3.0f}));
}

TEST_F(ReplacementLookup, LoadingAPackRechecksCachedTextures) {
    upload(0x10);
    const auto a = pack("a", database_json(5, {{"10", "a.png"}}));
    write_file(a / "a.png", png_file(8, 8, 1));
    ASSERT_TRUE(load({a}));
    // The recheck may still be running when the load returns, so the width is polled.
    EXPECT_TRUE(test::eventually([&] { return replacedWidth(0x10) == 8.0f; }));
}

// Loads and clears race the upload and stream threads; nothing of a cleared
// pack may stay attached, and a reload shows only the new pack's images.
TEST_F(ReplacementLookup, ClearingAndReloadingWhileStreaming) {
    // The same image is reached by a streamed and a stalled entry, so both ways of attaching run
    // against the clears. It is 16 wide and the other pack's is 8, which tells a leftover from a
    // new image.
    const auto a = pack("a", database_json(5, {{"10", "a.png", "stream"}, {"20", "a.png", "stall"}}));
    write_file(a / "a.png", png_file(16, 16, 1));
    write_file(a / "prism-low-mip-cache.bin", test::low_mip_file({test::rgba_low_mip("a.png", 2, 1)}));
    const auto b = pack("b", database_json(5, {{"10", "b.png", "stream"}, {"20", "b.png", "stream"}}));
    write_file(b / "b.png", png_file(8, 8, 2));
    // Uploaded once, before the first load, so each later attachment comes from rechecking cached
    // textures.
    upload(0x10);
    upload(0x20);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            // Raised before the snapshot is taken and lowered after its last pointer is read, so
            // the raw texture pointers are used only in between.
            cache->incrementLockCounter();
            Prism::TextureMapSnapshot snapshot;
            cache->snapshot(snapshot);
            for (Prism::Texture* texture : snapshot.replacements) {
                if (texture != nullptr) {
                    EXPECT_NE(texture->texture, nullptr);
                }
            }
            cache->decrementLockCounter();
        }
    });
    for (int round = 0; round < 20; round++) {
        ASSERT_TRUE(load({a}));
        // Even rounds clear the first pack; odd rounds load the second straight over it, with no
        // clear between.
        if (round % 2 == 0) cache->clearReplacements();
        else ASSERT_TRUE(load({b}));
    }
    // Round 19 is odd and leaves the second pack loaded, so it is cleared before checking that
    // nothing stays attached.
    cache->clearReplacements();
    cache->waitForStreams(false);
    // Whatever the threads still had in hand is dropped, not attached.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(replacedWidth(0x10), 0.0f);
    EXPECT_EQ(replacedWidth(0x20), 0.0f);
    ASSERT_TRUE(load({b}));
    EXPECT_TRUE(test::eventually([&] { return replacedWidth(0x10) == 8.0f && replacedWidth(0x20) == 8.0f; }));
    // The reader loops until this is set, so it has to come before the join.
    done = true;
    reader.join();
}

} // namespace
