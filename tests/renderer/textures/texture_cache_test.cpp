// The texture cache on the software device: uploads batched on its thread,
// decoded textures against the decoding rules, look-ups, the lock counter,
// refusals and shutdown; and its sizing formulas.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "library_fixture.h"
#include "prism/texture_cache.h"
#include "support/texture_decode_reference.h"
#include "texture_fixtures.h"

namespace {

using Prism::TextureCache;
using Prism::TileDescriptor;
using test::make_tile;

TEST(TextureCacheFormulas, StreamThreadsAndMemoryLimit) {
    // A quarter of the hardware threads, rounded down, but at least one: 17 gives 4, and 3 gives
    // 0, which is raised to 1. The 0 row matters because the standard library may report 0 when
    // the count is unknown.
    const struct {
        uint32_t hardware, threads;
    } threadRows[] = {{0, 1}, {2, 1}, {3, 1}, {4, 1}, {16, 4}, {17, 4}};
    for (const auto& row : threadRows) {
        EXPECT_EQ(TextureCache::streamThreadCount(row.hardware), row.threads) << row.hardware << " hardware threads";
    }
    constexpr uint64_t MiB = 1ull << 20;
    // The limit is two thirds of the video memory, but at least 512 MiB, so 600 MiB gives 512 and
    // not 400. The rows also pin the arithmetic: doubling first would overflow for UINT64_MAX,
    // while dividing first would come out one byte short for 2048 MiB, 1431655764 instead of
    // 1431655765.
    const struct {
        uint64_t memory, limit;
    } memoryRows[] = {{600 * MiB, 0x20000000}, {12 * 1024 * MiB, 8 * 1024 * MiB}, {2048 * MiB, 4096 * MiB / 3},
                      {0, 0x20000000}, {UINT64_MAX, UINT64_MAX / 3 * 2}};
    for (const auto& row : memoryRows) {
        rhi::RenderDeviceDescription device;
        device.dedicatedVideoMemory = row.memory;
        EXPECT_EQ(TextureCache::memoryLimitFor(device), row.limit) << row.memory << " bytes";
    }
}

class TextureCacheGpu : public prismtest::LibraryGpuTest {
protected:
    void SetUp() override {
        LibraryGpuTest::SetUp();
        // Without a device there is nothing to build on, and the cache and both workers stay null.
        if (!device) return;
        direct = std::make_unique<Prism::QueueWorker>(device.get(), "Texture Direct", rhi::RenderCommandListType::DIRECT);
        copy = std::make_unique<Prism::QueueWorker>(device.get(), "Texture Copy", rhi::RenderCommandListType::COPY);
        cache = std::make_unique<TextureCache>(direct.get(), copy.get(), 1, library.get());
        // The fixed seed gives the same bytes on every run, so a decoding mismatch can be
        // reproduced.
        std::mt19937 random(0x7E3);
        for (uint8_t& byte : tmem) byte = uint8_t(random());
    }
    void releaseTestObjects() override {
        // The cache holds plain pointers to both workers and runs a thread of its own, so it has
        // to go before them.
        cache.reset();
        copy.reset();
        direct.reset();
    }

    // Passes the whole texture memory whatever the tile covers. The final true asks for a decoded
    // image as well as the raw bytes.
    void queue(uint64_t hash, const TileDescriptor& loadTile, uint32_t width, uint32_t height, uint32_t tlut = 0,
               uint64_t frame = 1) {
        cache->queueGPUUploadTMEM(hash, frame, tmem.data(), TextureCache::tmemSize, width, height, tlut, loadTile, true);
    }
    // A null result covers both a hash that is not in the map and an index that has no texture.
    Prism::Texture* find(uint64_t hash, uint64_t frame = 1) {
        uint32_t index = 0;
        if (!cache->lookupTextureScaled(hash, frame, index)) return nullptr;
        return cache->getTexture(index);
    }
    // Holds the upload thread at publishing its batch, with `taken` uploads
    // taken so far, so that what is queued meanwhile forms the next batch.
    void queueWhileHeld(uint64_t taken, uint32_t count, uint64_t firstHash) {
        // The upload thread needs this mutex to publish. The first upload is taken as a batch of
        // its own and stalls there, which leaves the next `count` uploads to gather into one
        // batch. `taken` must equal the uploads taken before the call, or the wait below ends too
        // early or never ends.
        std::unique_lock hold(cache->textureMapMutex);
        queue(firstHash, make_tile(0, 2, 2, 0), 4, 4);
        while (cache->uploadCounts().uploadsTaken < taken + 1) std::this_thread::yield();
        for (uint32_t i = 1; i <= count; i++) queue(firstHash + i, make_tile(0, 2, 2, 0), 4, 4);
        // Must come before waitForUploads, which would otherwise wait for a thread that is itself
        // waiting for this lock.
        hold.unlock();
        cache->waitForUploads();
    }

    std::array<uint8_t, 4096> tmem{};
    // Declared ahead of the cache so that plain member destruction also removes the cache first.
    std::unique_ptr<Prism::QueueWorker> direct, copy;
    std::unique_ptr<TextureCache> cache;
};

TEST_F(TextureCacheGpu, QueuedUploadsAreInTheMapDecodedByTheRules) {
    const struct {
        TileDescriptor loadTile;
        uint32_t width, height, tlut;
    } rows[] = {
        {make_tile(0, 2, 2, 0), 8, 4, 0},             // RGBA16
        {make_tile(0, 3, 2, 16), 4, 5, 0},            // RGBA32 over both halves
        {make_tile(3, 1, 2, 40), 16, 3, 0},           // IA8, odd rows swapped
        {make_tile(2, 0, 1, 100, 5), 16, 6, 0x8000},  // CI4, 5551 palette 5
        {make_tile(2, 1, 3, 200), 20, 2, 0xC000},     // CI8, IA palette, 24-byte rows
    };
    // All rows are queued before the single wait, so they may share batches; each texture must
    // still be decoded with its own tile and size.
    for (size_t i = 0; i < std::size(rows); i++) queue(100 + i, rows[i].loadTile, rows[i].width, rows[i].height, rows[i].tlut);
    cache->waitForUploads();

    for (size_t i = 0; i < std::size(rows); i++) {
        SCOPED_TRACE(i);
        Prism::Texture* texture = find(100 + i);
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(texture->texture, nullptr);
        EXPECT_EQ(texture->format, rhi::RenderFormat::R8G8B8A8_UNORM);
        EXPECT_EQ(texture->tmem->getDesc().width, 4096u);
        EXPECT_EQ(texture->bytesTMEM.size(), 4096u);
        EXPECT_EQ(texture->loadTile, rows[i].loadTile);
        // Rebuilds the decoder's input from the tile, independently of the cache. Tile address and
        // line length count 8-byte words, hence the factor 8: the last row starts at byte 1600 and
        // has 24-byte rows.
        Prism::TextureDecodeCB constants;
        constants.Resolution[0] = rows[i].width;
        constants.Resolution[1] = rows[i].height;
        constants.fmt = rows[i].loadTile.fmt;
        constants.siz = rows[i].loadTile.siz;
        constants.address = rows[i].loadTile.tmem * 8u;
        constants.stride = rows[i].loadTile.line * 8u;
        constants.tlut = rows[i].tlut;
        constants.palette = rows[i].loadTile.palette;
        // Texels are appended row by row without padding, the layout that the read-back image is
        // compared in, byte for byte.
        std::vector<uint8_t> expected;
        for (uint32_t y = 0; y < rows[i].height; y++) {
            for (uint32_t x = 0; x < rows[i].width; x++) {
                const test::Texel texel = test::referenceTexel(tmem.data(), constants, x, y);
                expected.insert(expected.end(), texel.begin(), texel.end());
            }
        }
        EXPECT_EQ(readTexture(texture->texture.get()), expected);
    }
}

TEST_F(TextureCacheGpu, LookupsOfMissingAndPresentHashes) {
    queue(7, make_tile(0, 2, 2, 0), 8, 2);
    cache->waitForUploads();
    // The odd starting values show which outputs a miss overwrites. Index, scale and the mipmap
    // and half-shift flags are reset; the replaced flag and the dimensions keep whatever the
    // caller had, so they mean nothing unless the look-up returned true.
    uint32_t index = 99;
    Prism::float2 scale{5.0f, 5.0f};
    Prism::float3 dimensions{1.0f, 2.0f, 3.0f};
    bool replaced = true, mipmaps = true, halfShift = true;
    EXPECT_FALSE(cache->lookupTexture(8, 1, index, scale, dimensions, replaced, mipmaps, halfShift));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(scale, (Prism::float2{1.0f, 1.0f}));
    EXPECT_FALSE(mipmaps || halfShift);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(dimensions, (Prism::float3{1.0f, 2.0f, 3.0f}));

    EXPECT_TRUE(cache->lookupTexture(7, 1, index, scale, dimensions, replaced, mipmaps, halfShift));
    EXPECT_FALSE(replaced);
    EXPECT_EQ(dimensions, (Prism::float3{8.0f, 2.0f, 1.0f}));
    // An index past the last texture gives null instead of reading out of range.
    EXPECT_EQ(cache->getTexture(index + 1), nullptr);
    // This is false for a hash that the look-up has just found, so the two calls cannot stand in
    // for each other.
    EXPECT_FALSE(cache->hasTexture(7));

    // Reinterpretations sample the decoded image, or the raw bytes of one without.
    EXPECT_EQ(cache->textureAt(index), cache->getTexture(index)->texture.get());
    EXPECT_EQ(cache->textureAt(index + 1), nullptr);
    // No bytes and no decode request, so the entry has only its raw texture for textureAt to
    // return.
    cache->queueGPUUploadTMEM(9, 1, nullptr, 0, 4, 4, 0, make_tile(0, 2, 1, 0), false);
    cache->waitForUploads();
    ASSERT_TRUE(cache->lookupTextureScaled(9, 1, index));
    EXPECT_EQ(cache->textureAt(index), cache->getTexture(index)->tmem.get());
}

TEST_F(TextureCacheGpu, AnUploadWithoutBytesGetsOneTexelAndNoDecode) {
    // Decoding is requested but there are no bytes to decode. The entry must still appear in the
    // map, or a caller waiting for this hash would never find it.
    cache->queueGPUUploadTMEM(3, 1, nullptr, 0, 16, 16, 0, make_tile(0, 2, 4, 0), true);
    cache->waitForUploads();
    Prism::Texture* texture = find(3);
    ASSERT_NE(texture, nullptr);
    // A texture cannot have zero width, so an empty upload gets the smallest one.
    EXPECT_EQ(texture->tmem->getDesc().width, 1u);
    EXPECT_EQ(texture->texture, nullptr);
    EXPECT_EQ(texture->format, rhi::RenderFormat::R8_UINT);
    EXPECT_TRUE(texture->bytesTMEM.empty());
}

TEST_F(TextureCacheGpu, StagingGrowsOnlyForALargerBatch) {
    // Six uploads in two batches, one held and then five together. Buffers and descriptor sets are
    // reused between batches, so the larger batch sets their number at 5, not 6.
    queueWhileHeld(0, 5, 10);
    const Prism::TextureUploadCounts afterFive = cache->uploadCounts();
    EXPECT_EQ(afterFive.batches, 2u);
    EXPECT_EQ(afterFive.stagingBuffers, 5u);
    EXPECT_EQ(afterFive.descriptorSets, 5u);
    // Six uploads have been taken so far. The batch of three fits in the five buffers; the next
    // call starts from 6 + 4 = 10 and its batch of seven raises the number to 7.
    queueWhileHeld(6, 3, 20);
    EXPECT_EQ(cache->uploadCounts().stagingBuffers, 5u);
    queueWhileHeld(10, 7, 30);
    const Prism::TextureUploadCounts afterSeven = cache->uploadCounts();
    EXPECT_EQ(afterSeven.stagingBuffers, 7u);
    EXPECT_EQ(afterSeven.descriptorSets, 7u);
    EXPECT_EQ(afterSeven.batches, 6u);
    // Six batches make twelve submissions, two for each batch.
    EXPECT_EQ(afterSeven.submissions, 12u);
    for (uint64_t hash : {10u, 15u, 23u, 37u}) EXPECT_NE(find(hash), nullptr) << hash;
}

TEST_F(TextureCacheGpu, OversizedAndNegativeUploadsAreRefusedWithOneLine) {
    // Larger than the 4096 bytes of texture memory, while the buffer really is that long, so only
    // the size check can refuse it.
    std::vector<uint8_t> big(5000, 1);
    testing::internal::CaptureStderr();
    cache->queueGPUUploadTMEM(1, 1, big.data(), 5000, 4, 4, 0, make_tile(0, 2, 1, 0), true);
    cache->queueGPUUploadTMEM(2, 1, big.data(), -1, 4, 4, 0, make_tile(0, 2, 1, 0), true);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The capture ended before any wait, so the refusal has to be reported by the queuing call
    // itself, on the caller's thread.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
    cache->waitForUploads();
    EXPECT_EQ(find(1), nullptr);
    EXPECT_EQ(find(2), nullptr);
    // Refused uploads do not reach the upload thread at all, not even as an empty batch.
    EXPECT_EQ(cache->uploadCounts().batches, 0u);
}

TEST_F(TextureCacheGpu, EvictedTexturesLiveUntilTheLastReaderIsDone) {
    queue(4, make_tile(0, 2, 2, 0), 4, 4, 0, 1);
    cache->waitForUploads();
    // Two increments stand for two readers that are active at the same time.
    cache->incrementLockCounter();
    cache->incrementLockCounter();
    std::vector<uint64_t> evicted;
    // The texture was last used in frame 1, long before frame 100. Eviction removes it from
    // look-ups at once and reports its hash, but only moves the object to the deletion list while
    // readers remain.
    EXPECT_TRUE(cache->evict(100, evicted));
    EXPECT_EQ(evicted, std::vector<uint64_t>{4});
    EXPECT_EQ(find(4), nullptr);
    cache->decrementLockCounter();
    // One reader is left, so the object must still exist; the decrement that brings the counter to
    // zero frees it.
    EXPECT_EQ(cache->textureMap.deletionList.size(), 1u);
    cache->decrementLockCounter();
    EXPECT_TRUE(cache->textureMap.deletionList.empty());
}

TEST_F(TextureCacheGpu, DestroyingRightAfterQueuingFinishesAndJoins) {
    for (uint64_t hash = 1; hash <= 4; hash++) queue(hash, make_tile(0, 2, 2, 0), 8, 8);
    // There is deliberately no wait beforehand: uploads may still be queued or in progress. The
    // check is that the destructor returns, without hanging or crashing.
    cache.reset();
    SUCCEED();
}

// One thread queues, one looks up and draws under the lock counter, and a
// third evicts: run under ThreadSanitizer it must report no race.
TEST_F(TextureCacheGpu, QueuingLookingUpAndEvictingTogether) {
    std::atomic<bool> done{false};
    std::thread producer([&] {
        // Sixty uploads over twenty hashes queue each hash three times, so repeats meet textures
        // that are present, evicted or still on their way.
        for (uint64_t i = 0; i < 60; i++) queue(1 + i % 20, make_tile(0, 2, 2, uint16_t(i % 8)), 4, 4, 0, i);
        done = true;
    });
    std::thread reader([&] {
        uint64_t frame = 0;
        while (!done) {
            // Taken before the look-up and held until the last use of the pointer. Otherwise the
            // evicting thread could free the texture between getTexture and the check.
            cache->incrementLockCounter();
            Prism::TextureMapSnapshot snapshot;
            cache->snapshot(snapshot);
            uint32_t index = 0;
            if (cache->lookupTextureScaled(1 + frame % 20, frame, index)) {
                Prism::Texture* texture = cache->getTexture(index);
                if (texture != nullptr) {
                    EXPECT_NE(texture->tmem, nullptr);
                }
            }
            cache->decrementLockCounter();
            frame++;
        }
    });
    std::vector<uint64_t> evicted;
    // Frames advance by three so that eviction overtakes textures still being queued and read. The
    // loop ends with the producer's flag.
    for (uint64_t frame = 0; !done; frame += 3) cache->evict(frame, evicted);
    producer.join();
    reader.join();
    // The producer finishes once everything is queued, not uploaded, so the remaining work is
    // drained before the test ends.
    cache->waitForUploads();
}

} // namespace
