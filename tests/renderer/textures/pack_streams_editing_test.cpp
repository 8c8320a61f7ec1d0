// The stream threads' order and statistics, and editing the pack of one
// loaded folder: replacing textures, defaults, unused entries and saving.
#include <gtest/gtest.h>

#include "pack_fixtures.h"
#include "support/thread_limit.h"
#include "support/zip_writer.h"

namespace {

using Prism::ReplacementDatabase;
using Prism::ReplacementOperation;
using Prism::ReplacementShift;
using test::database_json;
using test::png_file;
using test::write_file;

// The single stream thread makes the order of reads a matter of the queue alone. With two or more,
// the order and the counts these tests compare would depend on scheduling.
class ReplacementStreams : public test::PackCacheGpu {
protected:
    uint32_t streamThreads() const override { return 1; }

    // A pack naming hashes 0x10 to 0x13 with streamed images s0 to s3.
    void loadFourStreamed() {
        // The hash text is built from decimal numbers but read as hex: i = 3 gives "13", which is
        // hash 0x13. This holds while 10 + i stays below 20, as the hashes would then jump from
        // 0x19 to 0x20.
        std::vector<test::PackEntry> entries;
        // The pack starts with empty database text because the entries are not known yet. The real
        // text goes into prism.json after the loop, and load has to come last to find the finished
        // file and its images.
        const auto root = pack("a", "");
        for (int i = 0; i < 4; i++) {
            entries.push_back({std::to_string(10 + i), "s" + std::to_string(i) + ".png", "stream"});
            write_file(root / ("s" + std::to_string(i) + ".png"), png_file(8, 8, uint8_t(i)));
        }
        test::write_text(root / "prism.json", database_json(5, entries));
        ASSERT_TRUE(load({root}));
    }
    // Keeps the one stream thread busy on s0 while s1, s2 and s3 are requested.
    test::GatedFileSystem& queueBehindABusyThread() {
        // The caller must open the returned gate, since the stream thread stays held on s0 until
        // then and a wait for the streams could not finish.
        test::GatedFileSystem& gate = gateFirstPack();
        upload(0x10);
        // The thread must have taken s0 off the queue before the others are requested. Otherwise
        // s0 would be the oldest of four queued requests and would be read last instead of first.
        // EXPECT is used because gtest's ASSERT macros do not compile in a function that returns a
        // value.
        EXPECT_TRUE(gate.waitForMeasures(1));
        for (uint64_t hash : {0x11, 0x12, 0x13}) upload(hash);
        return gate;
    }
};

TEST_F(ReplacementStreams, TheNewestRequestIsReadFirst) {
    loadFourStreamed();
    test::GatedFileSystem& gate = queueBehindABusyThread();
    gate.open();
    // Passing false keeps the queue, so the wait ends after all four reads. s0 leads because it
    // was already in hand; the rest come out in reverse order of their requests, 0x13, 0x12, 0x11.
    cache->waitForStreams(false);
    EXPECT_EQ(gate.measured(), (std::vector<std::string>{"s0.png", "s3.png", "s2.png", "s1.png"}));
    EXPECT_EQ(cache->streamedFileCount(), 4u);
}

TEST_F(ReplacementStreams, WaitingWithClearingDropsWhatIsQueued) {
    loadFourStreamed();
    test::GatedFileSystem& gate = queueBehindABusyThread();
    // The busy thread goes on only once the wait has dropped the queue.
    std::thread opener([&] {
        while (cache->queuedStreamRequests() != 0) std::this_thread::yield();
        gate.open();
    });
    cache->waitForStreams(true);
    // The join must come before the end of the test: the lambda uses gate by reference, and
    // destroying a std::thread that is still joinable ends the process.
    opener.join();
    EXPECT_EQ(gate.measured(), std::vector<std::string>{"s0.png"});
}

TEST_F(ReplacementStreams, AMissingFileCountsAndClearingResetsTheAverage) {
    loadFourStreamed();
    // The file goes after the load has accepted the pack, so it is the stream thread that meets
    // the missing file.
    std::filesystem::remove(folder / "a" / "s1.png");
    upload(0x11);
    cache->waitForStreams(false);
    // A request whose file cannot be read still counts as one streamed file, though the texture
    // gets no replacement, which shows as width 0. The readable s2 then brings the count to 2.
    EXPECT_EQ(cache->streamedFileCount(), 1u);
    EXPECT_EQ(replacedWidth(0x11), 0.0f);
    upload(0x12);
    cache->waitForStreams(false);
    EXPECT_EQ(cache->streamedFileCount(), 2u);
    cache->clearReplacements();
    EXPECT_EQ(cache->averageStreamTime(), 0u);
    EXPECT_EQ(cache->streamedFileCount(), 0u);
}

// A pack archive cut short by another program while it is loaded (a new
// pack copied over it, its drive gone): what it gave stays, it gives no more
// textures, and one line names it; loaded again, it gives them again.
TEST_F(ReplacementStreams, AnArchiveCutWhileLoadedGivesNoMoreTextures) {
    const std::string database =
        database_json(5, {{"10", "s0.png", "stream"}, {"11", "s1.png", "stream"}, {"12", "s2.png", "stream"}});
    // Receives the offset of each entry's local header in the order given, so local[2] below is
    // where padding.bin starts.
    std::vector<size_t> local;
    const test::Bytes zip =
        test::zip_archive({{.name = "prism.json", .data = test::Bytes(database.begin(), database.end())},
                           {.name = "s0.png", .data = png_file(8, 4, 1)},
                           {.name = "padding.bin", .data = test::random_bytes(64 * 1024, 2)},
                           {.name = "s1.png", .data = png_file(12, 4, 3)},
                           {.name = "s2.png", .data = png_file(16, 4, 4)}},
                          {.local_headers = &local});
    const auto path = folder / "pack.rtz";
    write_file(path, zip);
    ASSERT_TRUE(load({path}));
    upload(0x10);
    // s0 has to be showing before the file is cut, since the test later expects its width of 8 to
    // survive the cut.
    ASSERT_TRUE(test::eventually([&] { return replacedWidth(0x10) == 8.0f; }));

    // Cut where the padding begins: the next images lie pages past the end.
    std::filesystem::resize_file(path, local[2]);
    testing::internal::CaptureStderr();
    // Two textures are requested after the cut, yet the captured text must be exactly one line:
    // the second failure adds nothing.
    for (uint64_t hash : {0x11, 0x12}) {
        upload(hash);
        cache->waitForStreams(false);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The texture pack " + path.string() +
                  " changed while it was in use; it gives no more textures until it is loaded again.\n");
    EXPECT_EQ(replacedWidth(0x11), 0.0f);
    EXPECT_EQ(replacedWidth(0x12), 0.0f);
    EXPECT_EQ(replacedWidth(0x10), 8.0f);
    // One good read of s0 plus the two failed ones for s1 and s2 make 3.
    EXPECT_EQ(cache->streamedFileCount(), 3u);

    // Restoring the bytes is followed by a new load, which is what makes the pack give textures
    // again. 0x12, refused a moment ago, now reaches its width of 16.
    write_file(path, zip);
    ASSERT_TRUE(load({path}));
    upload(0x12);
    EXPECT_TRUE(test::eventually([&] { return replacedWidth(0x12) == 16.0f; }));
}

// Stream threads the system cannot give (at its limit on threads or on
// address space) are told, never thrown: the cache goes on with those it
// got, and its packs stream through them; with none the packs stay off, told,
// and no load waits for a thread that is not there.
TEST_F(ReplacementStreams, StreamThreadsTheSystemCannotGiveAreToldAndThePacksUseTheRest) {
    const auto root = pack("a", database_json(5, {{"10", "s0.png", "stream"}, {"11", "p.png", "preload"}}));
    write_file(root / "s0.png", png_file(8, 4, 1));
    write_file(root / "p.png", png_file(12, 4, 2));
    // The output is compared whole, so this text must come once, whether one of the stream threads
    // is missing or all of them are.
    const std::string told = "[host] The texture pack stream thread could not be started (Resource temporarily "
                             "unavailable): texture packs are read by the threads that started, or stay off "
                             "without one.\n";
    for (const uint32_t given : {2u, 0u}) {
        SCOPED_TRACE(given);
        // The previous cache is destroyed before the limit is set, so the new cache is the one
        // whose threads meet it.
        cache.reset();
        testing::internal::CaptureStdout();
        {
            // With given = 2 the limit is 3, room for the upload thread and two stream threads;
            // with given = 0 it is 1 and the upload thread takes it. The cache below asks for 3
            // stream threads, so both rounds fall short. The scope lifts the limit before the
            // load, whose result then depends on the threads the cache already has.
            test::ThreadLimit limit(1 + int(given)); // the upload thread's and the stream threads'
            cache = std::make_unique<Prism::TextureCache>(direct.get(), copy.get(), 3, library.get());
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), told);
        EXPECT_EQ(cache->threadCount(), given);
        testing::internal::CaptureStderr();
        EXPECT_EQ(load({root}), given != 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  given != 0 ? "" : "The texture packs stay off: no thread could be started to read them.\n");
        // The refused load must leave the cache usable: an upload still works and simply finds no
        // replacement. The checks below need a stream thread, so this round ends here.
        if (given == 0) {
            upload(0x10);
            EXPECT_EQ(replacedWidth(0x10), 0.0f);
            continue;
        }
        // Loading has decoded p.png, but a replacement shows on a texture that was uploaded, so
        // the width stays 0 until then.
        EXPECT_EQ(replacedWidth(0x11), 0.0f) << "not uploaded yet";
        upload(0x11);
        // The preloaded image is expected at once, without polling. The streamed one below arrives
        // later from a thread and has to be waited for.
        EXPECT_EQ(replacedWidth(0x11), 12.0f) << "preloaded by the threads given";
        upload(0x10);
        EXPECT_TRUE(test::eventually([&] { return replacedWidth(0x10) == 8.0f; }));
    }
}

// One loaded folder pack whose database names old.png alone. The other two images lie in the
// folder without an entry, ready for the edits. The widths 2, 8 and 16 differ, so replacedWidth
// tells which image a texture shows.
class ReplacementEditing : public test::PackCacheGpu {
protected:
    void SetUp() override {
        PackCacheGpu::SetUp();
        // A return from the base SetUp does not end this one. Without a device there is nothing to
        // load the pack with, so it has to stop here by itself.
        if (!device) return;
        root = pack("pack", database_json(5, {{"10", "old.png"}}));
        write_file(root / "old.png", png_file(2, 2, 1));
        write_file(root / "Sub" / "Img.PNG", png_file(8, 8, 2));
        write_file(root / "other.png", png_file(16, 16, 3));
        ASSERT_TRUE(load({root}));
    }
    const Prism::ReplacementDatabase& database() { return packs().database; }

    std::filesystem::path root;
};

TEST_F(ReplacementEditing, ReplacingStoresTheEntryAndShowsTheImage) {
    upload(0xAB);
    // The path is given with a backslash and an extension and is stored as "Sub/Img": slash
    // turned, extension dropped, letter case kept. The hash is stored as 16 hex digits, padded
    // with zeros.
    ASSERT_TRUE(cache->replaceTexture(0xAB, "Sub\\Img.PNG", ReplacementShift::None));
    const Prism::ReplacementTexture entry = database().getReplacement(0xAB);
    EXPECT_EQ(entry.path, "Sub/Img");
    EXPECT_EQ(entry.hashes.prism, "00000000000000ab");
    EXPECT_EQ(entry.operation, ReplacementOperation::Auto);
    EXPECT_EQ(entry.shift, ReplacementShift::None);
    EXPECT_TRUE(test::eventually([&] { return replacedWidth(0xAB) == 8.0f; }));
    EXPECT_FALSE(lookup(0xAB).halfShift);

    // Replacing the same hash again rewrites its entry. The database holds 2 entries, the original
    // 0x10 and this one, not 3.
    ASSERT_TRUE(cache->replaceTexture(0xAB, "other.png", ReplacementShift::Half));
    EXPECT_EQ(database().textures.size(), 2u);
    EXPECT_EQ(database().getReplacement(0xAB).path, "other");
    EXPECT_TRUE(test::eventually([&] { return replacedWidth(0xAB) == 16.0f; }));
    // The loaded image serves a second hash without a second decode.
    upload(0xCD);
    ASSERT_TRUE(cache->replaceTexture(0xCD, "other.png", ReplacementShift::Half));
    EXPECT_TRUE(test::eventually([&] { return replacedWidth(0xCD) == 16.0f; }));
    Prism::TextureMapSnapshot snapshot;
    cache->snapshot(snapshot);
    // Two textures have their own slots in the map, but both slots must hold the same replacement,
    // which shows that the image is shared.
    EXPECT_EQ(snapshot.replacements[lookup(0xAB).textureIndex], snapshot.replacements[lookup(0xCD).textureIndex]);
}

TEST_F(ReplacementEditing, UnusableImagesChangeNothing) {
    write_file(root / "empty.png", {});
    test::write_text(root / "text.png", "not an image");
    // The three ways an image can fail are no bytes, bytes that are no image, and no file. After
    // each one both the database and the resolved map must be as before, so a refused edit leaves
    // no half-made entry.
    for (const char* path : {"empty.png", "text.png", "absent.png"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(cache->replaceTexture(0xAB, path, ReplacementShift::Half));
        EXPECT_EQ(database().textures.size(), 1u);
        EXPECT_EQ(packs().resolvedPathMaps[0].count(0xAB), 0u);
    }
}

TEST_F(ReplacementEditing, SavingKeepsThePreviousDatabaseAside) {
    ASSERT_TRUE(cache->replaceTexture(0xAB, "other.png", ReplacementShift::Half));
    ASSERT_TRUE(cache->saveReplacementDatabase());
    const std::string first = test::read_text(root / "prism.json");
    EXPECT_NE(first.find("00000000000000ab"), std::string::npos);
    // A change between the saves makes the two texts differ, so the check on prism.json.old can
    // tell the earlier database from the new one.
    cache->setDefaultShift(ReplacementShift::None);
    ASSERT_TRUE(cache->saveReplacementDatabase());
    EXPECT_EQ(test::read_text(root / "prism.json.old"), first);
    const auto saved = Prism::parseReplacementDatabase(test::read_text(root / "prism.json"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->configuration.defaultShift, ReplacementShift::None);
    EXPECT_FALSE(std::filesystem::exists(root / "prism.json.new"));

    // Text that is not UTF-8 cannot be written: the file stays as it was.
    write_file(root / "bad\xff.png", png_file(2, 2, 4));
    // The byte 0xFF cannot occur in UTF-8. The edit itself is accepted, and the failure comes with
    // the save.
    ASSERT_TRUE(cache->replaceTexture(0xEF, "bad\xff.png", ReplacementShift::Half));
    const std::string before = test::read_text(root / "prism.json");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cache->saveReplacementDatabase());
    // rfind with position 0 matches at the start of the text or not at all, so this checks the
    // prefix and leaves the rest of the message open.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("JSON writing error: ", 0), 0u);
    EXPECT_EQ(test::read_text(root / "prism.json"), before);
}

TEST_F(ReplacementEditing, DefaultsChangeOnlyRecordsThatFollowThem) {
    test::write_text(root / "prism.json",
                     database_json(5, {{"1", "a.png"}, {"2", "b.png", "stall"}, {"3", "c.png"}}, "preload",
                                   R"([{"wildcard": "c*", "operation": "stall"}])"));
    for (const char* name : {"a.png", "b.png", "c.png"}) write_file(root / name, png_file(2, 2, 1));
    ASSERT_TRUE(load({root}));
    // Entry 1 names no operation and follows the default from preload to stream. Entry 2 has its
    // own stall, and entry 3 gets stall from the "c*" filter, so neither moves.
    cache->setDefaultOperation(ReplacementOperation::Stream);
    // Held by reference, so the edits further down are seen through it without another lookup.
    const auto& resolved = packs().resolvedPathMaps[0];
    EXPECT_EQ(resolved.at(1).operation, ReplacementOperation::Stream);
    EXPECT_EQ(resolved.at(2).operation, ReplacementOperation::Stall);
    EXPECT_EQ(resolved.at(3).operation, ReplacementOperation::Stall);
    EXPECT_EQ(database().configuration.defaultOperation, ReplacementOperation::Stream);

    // Auto gives up the entry's own stall, and it takes the default set above, stream.
    cache->setReplacementOperation(2, ReplacementOperation::Auto);
    EXPECT_EQ(resolved.at(2).operation, ReplacementOperation::Stream);
    cache->setReplacementShift(1, ReplacementShift::None);
    EXPECT_EQ(resolved.at(1).shift, ReplacementShift::None);
    cache->setReplacementOperation(0x99, ReplacementOperation::Stall); // no entry: nothing
    EXPECT_TRUE(database().getReplacement(0x99).hashes.prism.empty());
}

// A shift edit reaches the texture already showing the entry's image. The
// upload of another texture is the barrier: its batch takes the checks the
// edit queued.
TEST_F(ReplacementEditing, ShiftEditsReachTheTextureShowingTheEntry) {
    upload(0x10);
    ASSERT_EQ(replacedWidth(0x10), 2.0f);
    // The counter gives every barrier upload a new hash, starting well away from 0x10, the texture
    // under test.
    uint64_t barrier = 0xE0;
    const auto halfShiftAfterTheNextBatch = [&] {
        upload(barrier++);
        return lookup(0x10).halfShift;
    };
    cache->setReplacementShift(0x10, ReplacementShift::None);
    EXPECT_FALSE(halfShiftAfterTheNextBatch());
    cache->setReplacementShift(0x10, ReplacementShift::Half);
    EXPECT_TRUE(halfShiftAfterTheNextBatch());
    cache->setReplacementShift(0x10, ReplacementShift::Auto);
    cache->setDefaultShift(ReplacementShift::None);
    EXPECT_FALSE(halfShiftAfterTheNextBatch()) << "an entry on Auto follows the default";
    // No entry is edited here: the change of the default must by itself reach the texture, because
    // its entry is still on Auto.
    cache->setDefaultShift(ReplacementShift::Half);
    EXPECT_TRUE(halfShiftAfterTheNextBatch());
}

TEST_F(ReplacementEditing, UnusedEntriesGoButMissingFilesStay) {
    test::write_text(root / "prism.json",
                     database_json(5, {{"1", "missing.png"}, {"0000000000000002", ""}, {"3", ""}}));
    write_file(root / "0000000000000002.png", png_file(2, 2, 1));
    ASSERT_TRUE(load({root}));
    // Entry 1 names a path, so it stays although its file is missing. Entry 2 has no path, but a
    // file is named after its hash. Entry 3 has neither and goes.
    cache->removeUnusedEntries();
    ASSERT_EQ(database().textures.size(), 2u);
    EXPECT_EQ(database().textures[0].path, "missing.png");
    EXPECT_EQ(database().textures[1].hashes.prism, "0000000000000002");
    EXPECT_TRUE(database().getReplacement(3).hashes.prism.empty());
}

TEST_F(ReplacementEditing, TheStatusShowsTheEditableDatabaseAndItsEntriesByRange) {
    test::write_text(root / "prism.json", database_json(5, {{"1", "a"}, {"2", "b"}, {"3", "c"}}, "preload"));
    ASSERT_TRUE(load({root}));
    cache->setDefaultShift(ReplacementShift::None);
    const Prism::ReplacementPackStatus status = cache->replacementPackStatus();
    ASSERT_EQ(status.sources.size(), 1u);
    EXPECT_EQ(status.sources[0].path, root);
    EXPECT_TRUE(status.editable);
    EXPECT_EQ(status.defaultOperation, ReplacementOperation::Preload);
    EXPECT_EQ(status.defaultShift, ReplacementShift::None);
    EXPECT_EQ(status.entryCount, 3u);
    // The ranges cover a plain start, a count running past the end ({1, 9} gives b and c), a start
    // exactly at the end, a start beyond it, and the largest count, which returns everything.
    const struct {
        size_t first, count;
        std::vector<std::string> paths;
    } ranges[] = {{0, 2, {"a", "b"}}, {1, 9, {"b", "c"}}, {3, 1, {}}, {7, 2, {}}, {0, SIZE_MAX, {"a", "b", "c"}}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.first);
        std::vector<std::string> paths;
        for (const Prism::ReplacementTexture& entry : cache->replacementEntries(range.first, range.count)) {
            paths.push_back(entry.path);
        }
        EXPECT_EQ(paths, range.paths);
    }

    const auto second = pack("second", database_json(5, {}));
    ASSERT_TRUE(load({root, second}));
    // With two packs loaded there is no single database to edit, so the status reports 0 entries
    // even though the first pack still has three.
    EXPECT_FALSE(cache->replacementPackStatus().editable);
    EXPECT_EQ(cache->replacementPackStatus().entryCount, 0u);
    EXPECT_TRUE(cache->replacementEntries(0, 10).empty());
}

TEST_F(ReplacementEditing, NothingAppliesToSeveralPacks) {
    const auto second = pack("second", database_json(5, {}));
    ASSERT_TRUE(load({root, second}));
    EXPECT_FALSE(cache->replaceTexture(0xAB, "other.png", ReplacementShift::Half));
    EXPECT_FALSE(cache->saveReplacementDatabase());
    // This call returns nothing that could be checked. The missing prism.json.old shows that the
    // refused save did not touch the first pack's files.
    cache->setDefaultOperation(ReplacementOperation::Stall);
    EXPECT_FALSE(std::filesystem::exists(root / "prism.json.old"));
}

} // namespace
