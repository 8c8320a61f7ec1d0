// The texture pool: entries reused by kind and rounded size, created with
// the formats and descriptor sets the decoding and drawing programs need.
#include "gpu_fixture.h"
#include "prism/frame/queue_worker.h"
#include "prism/framebuffers/target_formats.h"
#include "prism/framebuffers/texture_pool.h"

namespace {

using namespace Prism;

// Checks on a real device how pool textures are handed out, given back and created. A request
// takes a free entry of the same kind and rounded size, or else makes one with the next id;
// release and releaseAll only mark entries free, so their pointers and ids stay valid for later
// requests. The fixture supplies the device and the log, and the worker made in SetUp is passed to
// each acquire.
class TexturePoolTest : public rhitest::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (device) worker = std::make_unique<QueueWorker>(device.get(), "Workload Graphics", rhi::RenderCommandListType::DIRECT);
    }
    // The pool goes before the worker its textures were created with, and both go while the
    // fixture still holds the device.
    void releaseDeviceObjects() override {
        pool.reset();
        worker.reset();
    }

    std::unique_ptr<QueueWorker> worker;
    std::unique_ptr<TexturePool> pool = std::make_unique<TexturePool>();
};

TEST(TexturePoolSizes, RoundUpToMultiplesOf32) {
    // A multiple of 32 stays as it is, 0 included; 33 goes up to 64, never down to 32.
    const uint32_t rows[][2] = {{0, 0}, {1, 32}, {32, 32}, {33, 64}, {240, 256}, {320, 320}, {321, 352}};
    for (const auto& row : rows) EXPECT_EQ(poolTextureSize(row[0]), row[1]) << row[0];
}

TEST_F(TexturePoolTest, EntriesAreReusedByKindAndRoundedSizeOnceReleased) {
    PoolTexture* first = pool->acquire(worker.get(), PoolTexture::Color, 320, 240, false);
    PoolTexture* second = pool->acquire(worker.get(), PoolTexture::Color, 320, 240, false);
    ASSERT_NE(first, second);
    EXPECT_EQ(first->id, 0u);
    EXPECT_EQ(second->id, 1u);
    EXPECT_EQ(first->width, 320u);
    EXPECT_EQ(first->height, 256u);
    EXPECT_TRUE(first->inUse && second->inUse);

    pool->releaseAll();
    // 300 rounds to 320 and 250 to 256, the size of the first entry, and the search takes the
    // earliest free match.
    EXPECT_EQ(pool->acquire(worker.get(), PoolTexture::Color, 300, 250, false), first) << "same rounded size";
    EXPECT_EQ(pool->acquire(worker.get(), PoolTexture::Color, 320, 240, false), second);

    // A free colour entry of the size never serves a depth request.
    pool->release(second->id);
    PoolTexture* depth = pool->acquire(worker.get(), PoolTexture::Depth, 320, 240, false);
    EXPECT_EQ(depth->id, 2u);
    EXPECT_FALSE(second->inUse);
    pool->release(depth->id);
    // 310 x 230 also rounds to 320 x 256, so the freed depth entry fits and no fourth one is made.
    EXPECT_EQ(pool->acquire(worker.get(), PoolTexture::Depth, 310, 230, false), depth);

    // An unknown id is ignored: no entry changes state and the id counter does not move.
    pool->release(12345); // never handed out
    EXPECT_EQ(pool->entries.size(), 3u);
    EXPECT_TRUE(first->inUse && depth->inUse);
    EXPECT_EQ(pool->nextId, 3u);
    EXPECT_TRUE(log.take().empty());
}

TEST_F(TexturePoolTest, EntriesHaveReadWriteTexturesInTheTargetFormats) {
    const struct {
        uint32_t kind;
        bool highPrecision;
        rhi::RenderFormat format;
    } rows[] = {
        {PoolTexture::Color, false, rhi::RenderFormat::R8G8B8A8_UNORM},
        {PoolTexture::Color, true, rhi::RenderFormat::R16G16B16A16_UNORM},
        {PoolTexture::Depth, false, rhi::RenderFormat::R32_FLOAT},
    };
    for (const auto& row : rows) {
        const PoolTexture* entry = pool->acquire(worker.get(), row.kind, 64, 40, row.highPrecision);
        ASSERT_TRUE(entry->texture && entry->booleanTexture && entry->uploadSet && entry->textureSet);
        const auto& desc = entry->texture->getDesc();
        EXPECT_EQ(desc.format, row.format);
        EXPECT_EQ(desc.width, 64u);
        // The requested height of 40 is rounded up to 64; the texture itself is created at the
        // rounded size.
        EXPECT_EQ(desc.height, 64u);
        EXPECT_EQ(desc.flags, rhi::RenderTextureFlag::STORAGE | rhi::RenderTextureFlag::UNORDERED_ACCESS);
        EXPECT_EQ(entry->booleanTexture->getDesc().format, rhi::RenderFormat::R8_UINT);
        EXPECT_NE(entry->uploadSet->get(), nullptr);
        EXPECT_NE(entry->textureSet->get(), nullptr);
    }
    // A high-precision request may take a free entry made without it: the
    // format is not compared.
    pool->releaseAll();
    // Entry 0 is the 8-bit colour texture from the first row. It comes before the 16-bit one in
    // the pool, so it is taken even though the caller asked for high precision.
    EXPECT_EQ(pool->acquire(worker.get(), PoolTexture::Color, 64, 64, true)->id, 0u);
    EXPECT_EQ(colorTargetFormat(true), rhi::RenderFormat::R16G16B16A16_UNORM);
    // The depth target's own format differs from the R32_FLOAT of the pool's depth entries, which
    // are created for read-write access.
    EXPECT_EQ(depthTargetFormat(), rhi::RenderFormat::D32_FLOAT);
    EXPECT_TRUE(log.take().empty());
}

} // namespace
